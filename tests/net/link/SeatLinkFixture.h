#pragma once

// Loopback fixtures of the central control link: fake neighbours of the link worker (tick,
// seat-chart store, host clock, seat limits), a registered seat with its six boxes, and a seat
// client speaking the framed protocol over a real QTcpSocket.

#include "RawSeatLink.h"

#include "net/wire/BasicCommand.h"
#include "net/boxes/CallbackCoopName.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/CallbackSignIn.h"
#include "net/boxes/CallbackState.h"
#include "net/boxes/CallbackVorelind.h"
#include "net/wire/CommandFactory.h"
#include "net/boxes/ContextChannel.h"
#include "net/link/ISeatClocker.h"
#include "net/link/ISeatDispatch.h"
#include "net/link/ISeatFile.h"
#include "net/link/ISeatLimit.h"
#include "net/wire/LoginCommand.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// A tick that routes what the program's central tick routes, and does nothing else.
struct FakeDispatch : ISeatDispatch
{
    FakeDispatch()
    {
        using namespace WireConst;
        for (const quint32 code : {Login, LoggedOut, HandsUp, HandsDown, NameEditRequest, NameEditCancel, ScreenReport,
                                   PowerReport, DistributeReport, ResponderReply, VoteAnswer, VoteReply,
                                   TrueOrFalseAnswer, TrueOrFalseReply, MonitorRequest, CameraReport, CameraRequest,
                                   SignInReply})
            routes.on<BasicCommand>(code, [](BasicCommand *) {});
    }
    void dispatch() override { ++dispatched; }
    void instruct() override { ++instructed; }
    void commandQueued() override { ++queued; }
    const RoutedCodes &tickRoutes() const override { return routes; }
    std::atomic<int> dispatched{0};
    std::atomic<int> instructed{0};
    std::atomic<int> queued{0};
    CommandRoutes<> routes;
};

struct FakeSeatFile : ISeatFile
{
    int fileOfIdentity(const QString &key) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A copy of its own: the caller's string is freed in its thread, and Qt counts the
        // references of a shared one where ThreadSanitizer cannot see it.
        lastKey = QString(key.constData(), key.size());
        ++lookups;
        return key == knownKey ? 7 : 0;
    }
    int lookupCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lookups;
    }
    std::mutex mutex;
    QString knownKey;
    QString lastKey;
    int lookups = 0;
};

struct FakeClocker : ISeatClocker
{
    qint64 identity() override { return 20261214150102123LL; }
    qint64 clockMSecs() override { return 1700000000000LL + ++ticks; }
    std::atomic<qint64> ticks{0};
};

struct FakeSeatLimit : ISeatLimit
{
    bool isIpLimited() override { return ipLimit; }
    bool matchIp(const QString &address) override { return address == ipBind; }
    bool isMacLimited() override { return macLimit; }
    bool matchMac(const QString &mac) override { return mac == macBind; }
    bool ipLimit = false;
    QString ipBind;
    bool macLimit = false;
    QString macBind;
};

// One seat of the loaded team as the seat tile would hold it.
struct SeatStub
{
    explicit SeatStub(SeatPosition p) : position(p) {}
    SeatPosition position;
    FakeSeatLimit limit;
    ContextChannel context;
    CallbackDirect direct;
    CallbackVorelind vorelind;
    CallbackState state;
    CallbackCoopName coopName;
    CallbackSignIn signIn;

    // The tick's side: everything queued for the GUI thread so far.
    std::vector<std::unique_ptr<BasicCommand>> drain()
    {
        std::vector<std::unique_ptr<BasicCommand>> out;
        while (BasicCommand *c = context.inbound().pop())
            out.emplace_back(c);
        return out;
    }
};

// The version of the central in these tests: 1.6.2.0.
constexpr quint32 VersionHigh = (1u << 16) | 6u;
constexpr quint32 VersionLow = 2u << 16;

struct LinkSession
{
    explicit LinkSession(int rows = 2, int columns = 5)
        : worker(VersionHigh, VersionLow)
    {
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c)
                seats.emplace_back(new SeatStub(SeatPosition(quint8(r), quint8(c))));
        rowCount = quint8(rows);
        columnCount = quint8(columns);
        worker.setDispatch(&dispatch);
        worker.setLinkClock([this] { return linkNow.load(); });
        // The tests move linkNow by hand: the channels look at it every 50 ms, not only after up
        // to a second, so that each move is seen soon.
        worker.setChannelCheckWait(50);
    }
    ~LinkSession()
    {
        worker.stop();
        worker.clearSeats();
    }

    void registerSeats()
    {
        for (auto &s : seats)
            worker.addSeat(s->position, &s->limit, &s->context, &s->direct, &s->vorelind, &s->state,
                           &s->coopName, &s->signIn);
    }

    // With the given chart store instead of the session's own one.
    bool start(ISeatFile *seatFile = nullptr)
    {
        registerSeats();
        worker.start(QStringLiteral("127.0.0.1"), rowCount, columnCount, &clocker, seatFile ? seatFile : &files);
        QDeadlineTimer deadline(5000);
        while (worker.seatPort() == 0 && !deadline.hasExpired())
            QThread::msleep(5);
        return worker.seatPort() != 0;
    }

    SeatStub &seat(int row, int column)
    {
        for (auto &s : seats)
            if (s->position == SeatPosition(quint8(row), quint8(column)))
                return *s;
        return *seats.front();
    }

    FakeDispatch dispatch;
    FakeSeatFile files;
    FakeClocker clocker;
    std::atomic<qint64> linkNow{0};
    std::vector<std::unique_ptr<SeatStub>> seats;
    quint8 rowCount = 0;
    quint8 columnCount = 0;
    SeatHostWorker worker;
};

// A seat's end of the link, driven from the test thread with blocking waits.
class SeatClient
{
public:
    bool connectTo(quint16 port, const QString &localAddress = QString())
    {
        if (!localAddress.isEmpty() && !socket.bind(QHostAddress(localAddress), 0))
            return false;
        socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        return socket.waitForConnected(3000);
    }

    bool sendRaw(const QByteArray &bytes)
    {
        if (socket.write(bytes) != bytes.size())
            return false;
        return socket.waitForBytesWritten(3000) || socket.bytesToWrite() == 0;
    }

    static QByteArray framed(BasicCommand &command) { return RawSeatLink::framed(command); }

    bool send(BasicCommand &command) { return sendRaw(framed(command)); }

    // The next frame of the given code (frames of other codes are kept in `seen`); empty when
    // none came within the time.
    QByteArray waitFor(quint32 code, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (true) {
            for (size_t i = 0; i < pending.size(); ++i) {
                if (codeOf(pending[i]) == code) {
                    QByteArray f = pending[i];
                    pending.erase(pending.begin() + long(i));
                    return f;
                }
            }
            if (deadline.hasExpired())
                return QByteArray();
            if (!readSome(int(qMax<qint64>(1, deadline.remainingTime()))))
                if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
                    return QByteArray();
        }
    }

    // Waits until the central closes the link.
    bool waitClosed(int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
            readSome(50);
        return socket.state() != QAbstractSocket::ConnectedState;
    }

    // Reads for a while and reports whether the link is still open.
    bool staysOpen(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            readSome(20);
            if (socket.state() != QAbstractSocket::ConnectedState)
                return false;
        }
        return true;
    }

    static quint32 codeOf(const QByteArray &frame)
    {
        if (frame.size() < 4)
            return 0xFFFFFFFFu;
        const auto *b = reinterpret_cast<const uchar *>(frame.constData());
        return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    }

    std::vector<QByteArray> pending;
    std::vector<quint32> received;  // codes in arrival order
    QTcpSocket socket;

private:
    bool readSome(int ms)
    {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(ms))
            return false;
        buffer.append(socket.readAll());
        while (buffer.size() >= 2) {
            const int n = (uchar(buffer[0]) << 8) | uchar(buffer[1]);
            if (buffer.size() < 2 + n)
                break;
            QByteArray f = buffer.mid(2, n);
            buffer.remove(0, 2 + n);
            received.push_back(codeOf(f));
            pending.push_back(f);
        }
        return true;
    }

    QByteArray buffer;
};

// A framed login as a seat sends it.
inline QByteArray makeLogin(int row, int column, const QString &password = QString(),
                            const QString &mac = QStringLiteral("00-1A-2B-3C-4D-5E"), quint16 version = 6)
{
    LoginCommand login;
    login.head.type = WireConst::Login;
    login.head.number = 77;
    login.position = SeatPosition(quint8(row), quint8(column));
    login.password.setText(password);
    login.mac.setText(mac);
    login.peerFilePort = 40001;
    login.version = version;
    login.systemType = 1;
    for (int i = 0; i < WireConst::SeatFileKeySize; ++i)
        login.seatFileKey[size_t(i)] = uint8_t(i);
    return SeatClient::framed(login);
}

struct LoginReply
{
    quint32 number = 0;
    // 0 when no reply came: neither an admission (> 0) nor a refusal (< 0).
    qint64 result = 0;
    SeatPosition position;
    int rowCount = 0;
    int columnCount = 0;
    int seatFileKnown = 0;
    quint32 seatCount = 0;
};

inline LoginReply resultOf(const QByteArray &frame)
{
    LoginResultCommand result;
    LoginReply out;
    if (!CommandFactory::readFrame(result, reinterpret_cast<const uint8_t *>(frame.constData()), frame.size()))
        return out;
    out.number = result.head.number;
    out.result = result.result;
    out.position = result.position;
    out.rowCount = result.rowCount;
    out.columnCount = result.columnCount;
    out.seatFileKnown = result.seatFileKnown;
    out.seatCount = result.seatCount;
    return out;
}

// Connects a fake seat (from localAddress when given) and logs it in to (row, column); true when
// the central admitted it.
inline bool logIn(SeatClient &client, quint16 port, int row, int column, const QString &localAddress = QString())
{
    return client.connectTo(port, localAddress) && client.sendRaw(makeLogin(row, column))
        && resultOf(client.waitFor(WireConst::LoginResult)).result > 0;
}

inline qint32 intValueOf(const QByteArray &frame)
{
    BasicIntCommand reply;
    reply.value = 0x7FFFFFFF;
    CommandFactory::readFrame(reply, reinterpret_cast<const uint8_t *>(frame.constData()), frame.size());
    return reply.value;
}

// The activity number of a received frame (the second word of its header).
inline quint32 numberOf(const QByteArray &frame)
{
    if (frame.size() < 8)
        return 0;
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(frame.constData()) + 4);
}
