#include "net/wire/ActivityCommands.h"
#include "net/link/ISeatAgent.h"
#include "net/wire/LoginCommand.h"
#include "net/base/BoundedLog.h"
#include "net/link/LoginResultCmdEvent.h"
#include "net/wire/MonitorCommands.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/StreamCommands.h"
#include "RecordingInputInjector.h"

#include "FakeCentral.h"
#include "RouteWalk.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace {

// The link's clock, stepped by the test. It counts how often the link looked at it, so that a
// check of "nothing happened yet" waits until the link has seen the new time, not a fixed while.
class ManualClock
{
public:
    qint64 nowMs() const
    {
        reads.fetch_add(1);
        return now.load();
    }
    void advance(qint64 ms) { now.fetch_add(ms); }
    // Waits until the link has read the clock `times` more times (each slice of the link reads
    // it at least once, so two reads cover one whole decision at the current time).
    bool seenBy(int times = 3) const
    {
        const int target = reads.load() + times;
        QDeadlineTimer deadline(10000);
        while (reads.load() < target && !deadline.hasExpired())
            QTest::qWait(1);
        return reads.load() >= target;
    }
    std::atomic<qint64> now{1000};
    mutable std::atomic<int> reads{0};
};

// A seat session whose tick routes what the program's seat tick routes.
class FakeAgent : public ISeatAgent
{
public:
    FakeAgent()
    {
        for (quint32 code = 0; code < 256; ++code) {
            if (ProtocolCodes::seatReads(code) && !SeatLinkWorker::servesItself(code))
                routes.on<BasicCommand>(code, [](BasicCommand *) {});
        }
    }
    const RoutedCodes &tickRoutes() const override { return routes; }
    int refreshSeatKey() override
    {
        ++refreshes;
        if (worker)
            worker->updateHostPort(port);
        return port;
    }
    quint16 fileReceivePort() override { return filePort.load(); }
    bool ready() override
    {
        readyAsked.fetch_add(1);
        return isReady.load();
    }

    SeatLinkWorker *worker = nullptr;
    quint16 port = 0;
    int refreshes = 0;
    std::atomic<quint16> filePort{4321};
    std::atomic<bool> isReady{true};
    std::atomic<int> readyAsked{0};
    CommandRoutes<> routes;
};

} // namespace

class tst_SeatLinkWorker : public QObject
{
    Q_OBJECT

    std::shared_ptr<ManualClock> clock;
    SeatLinkTiming timing;
    std::unique_ptr<SeatLinkWorker> worker;
    std::unique_ptr<FakeAgent> agent;
    std::unique_ptr<FakeCentral> central;
    RecordingInputInjector injector;
    QList<int> statuses;
    QList<quint32> codes;
    QList<int> numbers;

    void drain()
    {
        while (BasicCommand *c = worker->takeEvent()) {
            codes << c->head.type;
            numbers << int(c->head.number);
            if (c->head.type == WireConst::LoginResult)
                statuses << static_cast<LoginResultCmdEvent *>(c)->status;
            delete c;
        }
    }
    bool waitStatuses(const QList<int> &expected)
    {
        for (int i = 0; i < 400 && statuses != expected; ++i) {
            QTest::qWait(10);
            drain();
        }
        return statuses == expected;
    }
    void begin(quint16 port, bool anySeat = false, int row = 2, int column = 3)
    {
        agent->port = port;
        worker->begin(agent.get(), QStringLiteral("127.0.0.1"), port, row, column, anySeat, QStringLiteral("  pw9 "));
    }
    void loginAndGrant(quint8 row = 2, quint8 column = 3)
    {
        QTRY_COMPARE(central->framesOfCode(WireConst::Login).size(), 1);
        central->grant(77, row, column);
        QVERIFY(waitStatuses({2, 5, 1}));
    }

    // The link as the program runs it: it looks at its clock only after an event or when the next
    // time limit it knows of falls due.
    void sleepUntilDue()
    {
        timing.recheckMs = 0;
        worker->setTiming(timing);
    }

    // A listener whose accept queue is full drops further handshakes: a connect to it hangs.
    // Returns its port; `fd` and `filler` hold it.
    quint16 hangingListener(int &fd, QTcpSocket &filler)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 0) != 0)
            return 0;
        socklen_t len = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &len);
        const quint16 port = ntohs(address.sin_port);
        filler.connectToHost(QHostAddress::LocalHost, port);
        return filler.waitForConnected(2000) ? port : 0;
    }

    // After linkFinished the link is over for good: its thread is joined and its retry timer
    // stopped, so every connection it ever opened has reached the central by now.
    void expectNoFurtherConnection(int expected)
    {
        QVERIFY(!worker->isLinkRunning());
        QVERIFY(!worker->isRunning());
        QCoreApplication::processEvents();
        QCOMPARE(central->connections, expected);
    }

private slots:
    void init()
    {
        clock = std::make_shared<ManualClock>();
        worker = std::make_unique<SeatLinkWorker>((3u << 16) | 7u, 0);
        timing = SeatLinkTiming();
        timing.clock = [c = clock] { return c->nowMs(); };
        timing.realDivisor = 20;
        // Nothing wakes the link when the test steps its clock: it looks every 5 ms as well.
        timing.recheckMs = timing.real(WireConst::WorkerSliceMs);
        worker->setTiming(timing);
        worker->setInputInjector(&injector);
        agent = std::make_unique<FakeAgent>();
        agent->worker = worker.get();
        central = std::make_unique<FakeCentral>();
        statuses.clear();
        codes.clear();
        numbers.clear();
        injector.clear();
    }
    void cleanup()
    {
        worker.reset();
        central.reset();
        agent.reset();
    }

    void connectTimesOutAfter3000ms()
    {
        int fd = -1;
        QTcpSocket filler;
        const quint16 port = hangingListener(fd, filler);
        QVERIFY(port != 0);

        QSignalSpy finished(worker.get(), &SeatLinkWorker::linkFinished);
        begin(port);
        QVERIFY(waitStatuses({2}));
        clock->advance(2999);
        QVERIFY(clock->seenBy());
        drain();
        QCOMPARE(statuses, QList<int>({2}));
        clock->advance(2);
        QVERIFY(waitStatuses({2, 3}));
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!worker->isLinkRunning());
        ::close(fd);
    }

    // A seat with several adapters names the one to connect from; the central sees that address.
    void connectsFromTheNamedAddress()
    {
        worker->setLocalAddress(QStringLiteral("127.0.0.44"));
        begin(central->port());
        QTRY_COMPARE(central->framesOfCode(WireConst::Login).size(), 1);
        QCOMPARE(central->peer->peerAddress().toString(), QStringLiteral("127.0.0.44"));
        QCOMPARE(worker->localAddress(), QStringLiteral("127.0.0.44"));
    }

    // A connect that hangs: the link sleeps until the connect's limit, and end() wakes it.
    void sleepsUntilTheConnectLimit()
    {
        sleepUntilDue();
        int fd = -1;
        QTcpSocket filler;
        const quint16 port = hangingListener(fd, filler);
        QVERIFY(port != 0);
        QSignalSpy finished(worker.get(), &SeatLinkWorker::linkFinished);
        begin(port);
        QVERIFY(waitStatuses({2}));
        QTRY_COMPARE(worker->plannedWaitMs(), WireConst::ConnectTimeoutMs + 1);
        worker->end();
        QVERIFY(!worker->isRunning());
        QCOMPARE(finished.count(), 1);
        drain();
        QCOMPARE(statuses, QList<int>({2, 3}));
        ::close(fd);
    }

    // From the login on, the link sleeps until the next of its time limits: the login's answer,
    // the summary of what the peer log counted, the keep-alive, the central's silence. Each step
    // moves the clock, then lets an event (a frame either way) make the link look at it.
    void sleepsUntilTheNextTimeLimit()
    {
        using namespace WireConst;
        sleepUntilDue();
        const QByteArray keepAlive = QByteArray::fromHex("0008" "0000000000000000");
        const QByteArray malformed = QByteArray::fromHex("0009" "0000000e0000000001");
        auto postReport = [this] {
            auto *report = new BasicIntCommand;
            report->head.type = AllowUpload;
            QVERIFY(report->write());
            QVERIFY(worker->outbox().post(report));
        };
        begin(central->port());
        QTRY_COMPARE(central->framesOfCode(Login).size(), 1);
        QTRY_COMPARE(worker->plannedWaitMs(), LoginAnswerTimeoutMs);
        clock->advance(4000);
        central->sendRaw(keepAlive);
        QTRY_COMPARE(worker->plannedWaitMs(), LoginAnswerTimeoutMs - 4000);

        // Logged in at 4000: the keep-alive is due one past 12000 after the login went out.
        central->grant(77, 2, 3);
        QVERIFY(waitStatuses({2, 5, 1}));
        QTRY_COMPARE(worker->plannedWaitMs(), KeepAliveAfterMs - 4000 + 1);
        // A second unreadable frame is counted: its summary falls due 5000 after the first line.
        central->sendRaw(malformed + malformed);
        QTRY_COMPARE(worker->plannedWaitMs(), int(BoundedLog::SummaryEveryMs));
        clock->advance(BoundedLog::SummaryEveryMs);
        central->sendRaw(keepAlive);
        QTRY_COMPARE(worker->plannedWaitMs(), KeepAliveAfterMs - 9000 + 1);
        clock->advance(3000);
        central->sendRaw(keepAlive);
        QTRY_COMPARE(worker->plannedWaitMs(), 1);
        QCOMPARE(central->framesOfCode(KeepAlive).size(), 0);
        // Due: the link wakes by itself, sends the keep-alive and sleeps a whole interval.
        clock->advance(1);
        QTRY_COMPARE(central->framesOfCode(KeepAlive).size(), 1);
        QTRY_COMPARE(worker->plannedWaitMs(), KeepAliveAfterMs + 1);

        // The seat's own sending puts the keep-alive off; the central's silence ends the link
        // 25000 after its last frame (at 12000), whatever the seat sends.
        clock->advance(20000);
        postReport();
        QTRY_COMPARE(central->framesOfCode(AllowUpload).size(), 1);
        QTRY_COMPARE(worker->plannedWaitMs(), LinkSilentMs - 20001 + 1);
        clock->advance(LinkSilentMs - 20001);
        postReport();
        QTRY_COMPARE(central->framesOfCode(AllowUpload).size(), 2);
        QCOMPARE(worker->loginStatus(), int(SeatLinkWorker::LoggedIn));
        clock->advance(1);
        QVERIFY(waitStatuses({2, 5, 1, 4}));
    }

    void refusedConnectionFailsAtOnce()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        QSignalSpy finished(worker.get(), &SeatLinkWorker::linkFinished);
        begin(port);
        QVERIFY(waitStatuses({2, 3}));
        QTRY_COMPARE(finished.count(), 1);
    }

    void waitsUntilAgentReady()
    {
        agent->isReady = false;
        begin(central->port());
        // Asked twice and still not ready: the link has not started an attempt.
        QTRY_VERIFY(agent->readyAsked.load() >= 2);
        drain();
        QVERIFY(statuses.isEmpty());
        agent->isReady = true;
        QVERIFY(waitStatuses({2, 5}));
    }

    void loginFrameCarriesRequest_data()
    {
        QTest::addColumn<bool>("anySeat");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("chosen seat 2,3") << false << 2 << 3;
        QTest::newRow("any seat asks 0,0") << true << 0 << 0;
    }
    void loginFrameCarriesRequest()
    {
        QFETCH(bool, anySeat);
        QFETCH(int, row);
        QFETCH(int, column);
        QByteArray key(48, 0);
        for (int i = 0; i < 48; ++i)
            key[i] = char(i + 1);
        worker->setSeatFileKey(key);
        begin(central->port(), anySeat);
        QTRY_COMPARE(central->framesOfCode(WireConst::Login).size(), 1);
        const QByteArray frame = central->framesOfCode(WireConst::Login).first();
        LoginCommand login;
        login.assign(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size());
        QVERIFY(login.read());
        QCOMPARE(int(login.position.row), row);
        QCOMPARE(int(login.position.column), column);
        QCOMPARE(login.password.toString(), QStringLiteral("pw9"));
        QCOMPARE(login.peerFilePort, quint16(4321));
        QCOMPARE(login.version, quint16(7));
        QCOMPARE(login.systemType, quint8(1));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(login.seatFileKey.data()), 48), key);
        QVERIFY(waitStatuses({2, 5}));
    }

    void noAnswerAfter10000ms()
    {
        QSignalSpy finished(worker.get(), &SeatLinkWorker::linkFinished);
        begin(central->port());
        QVERIFY(waitStatuses({2, 5}));
        clock->advance(9999);
        QVERIFY(clock->seenBy(4));
        drain();
        QCOMPARE(statuses, QList<int>({2, 5}));
        clock->advance(2);
        QVERIFY(waitStatuses({2, 5, 6}));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(central->connections, 1);
    }

    // A refusal ends the worker after the first attempt; its code reaches the tick as the status,
    // and a code outside the central's table is a refusal of its own kind, never cut into
    // another status.
    void refusalEndsTheWorker_data()
    {
        QTest::addColumn<qlonglong>("result");
        QTest::addColumn<int>("status");
        QTest::newRow("-2 password") << qlonglong(WireConst::RefusedPassword) << -2;
        QTest::newRow("-1 seat linked") << qlonglong(WireConst::RefusedSeatLinked) << -1;
        QTest::newRow("-8 no free seat") << qlonglong(WireConst::RefusedNoFreeSeat) << -8;
        QTest::newRow("-9 unknown") << qlonglong(-9) << int(SeatLinkWorker::RefusedUnknown);
        QTest::newRow("0") << qlonglong(0) << int(SeatLinkWorker::RefusedUnknown);
        QTest::newRow("-(2^40)+7, 7 in its low word") << qlonglong(-(1LL << 40) + 7) << int(SeatLinkWorker::RefusedUnknown);
        QTest::newRow("-(2^32)-2, -2 in its low word") << qlonglong(-(1LL << 32) - 2) << int(SeatLinkWorker::RefusedUnknown);
    }

    void refusalEndsTheWorker()
    {
        QFETCH(qlonglong, result);
        QFETCH(int, status);
        QSignalSpy finished(worker.get(), &SeatLinkWorker::linkFinished);
        begin(central->port());
        QTRY_COMPARE(central->framesOfCode(WireConst::Login).size(), 1);
        central->grant(result, 0, 0);
        QVERIFY(waitStatuses({2, 5, status}));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(worker->loginStatus(), int(SeatLinkWorker::Refused));
        expectNoFurtherConnection(1);
    }

    void keepAliveAfter12000msSilence()
    {
        begin(central->port());
        loginAndGrant();
        const int before = central->framesOfCode(0).size();
        clock->advance(12001);
        QTRY_COMPARE(central->framesOfCode(0).size(), before + 1);
        QCOMPARE(hex(central->framesOfCode(0).last()), QByteArray("00 00 00 00 00 00 00 00"));
        // The central's frames keep it alive; the seat's own sending does not.
        central->sendRaw(QByteArray::fromHex("0008" "0000000000000000"));
        QTest::qWait(50);
        drain();
        QCOMPARE(statuses, QList<int>({2, 5, 1}));
    }

    void silenceDropsThenReconnectsToGrantedSeat()
    {
        QSignalSpy finished(worker.get(), &SeatLinkWorker::linkFinished);
        begin(central->port(), true);
        loginAndGrant(4, 1);
        QCOMPARE(worker->seatRow(), 4);
        QCOMPARE(worker->seatColumn(), 1);
        clock->advance(25001);
        QVERIFY(waitStatuses({2, 5, 1, 4}));
        QCOMPARE(finished.count(), 0);
        QTRY_VERIFY(agent->refreshes >= 1);
        QCOMPARE(worker->agentTimerInterval(), WireConst::SeatRetryMs);
        QTRY_COMPARE(central->connections, 2);
        QTRY_COMPARE(central->framesOfCode(WireConst::Login).size(), 2);
        LoginCommand second;
        const QByteArray frame = central->framesOfCode(WireConst::Login).last();
        second.assign(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size());
        QVERIFY(second.read());
        QCOMPARE(int(second.position.row), 4);
        QCOMPARE(int(second.position.column), 1);
        central->grant(78, 4, 1);
        QVERIFY(waitStatuses({2, 5, 1, 4, 2, 5, 1}));
        QCOMPARE(worker->attempt(), 2);

        BasicCommand logout;
        logout.head.type = WireConst::LoggedOut;
        central->send(logout);
        QVERIFY(waitStatuses({2, 5, 1, 4, 2, 5, 1, 7}));
        QTRY_COMPARE(finished.count(), 1);
        expectNoFurtherConnection(2);
    }

    // After a logout the seat ignores the link: a login result right behind the logout, in the
    // same read, does not log it in again, and nothing reconnects.
    void logoutIgnoresTheRestOfTheLink()
    {
        QSignalSpy finished(worker.get(), &SeatLinkWorker::linkFinished);
        begin(central->port());
        loginAndGrant();
        BasicCommand logout;
        logout.head.type = WireConst::LoggedOut;
        QVERIFY(logout.write());
        LoginResultCommand again;
        again.head.type = WireConst::LoginResult;
        again.result = 78;
        again.position = SeatPosition(2, 3);
        QVERIFY(again.write());
        BasicCommand allowExit;
        allowExit.head.type = WireConst::AllowExit;
        QVERIFY(allowExit.write());
        QByteArray burst;
        for (BasicCommand *c : {static_cast<BasicCommand *>(&logout), static_cast<BasicCommand *>(&again), &allowExit}) {
            burst += char(c->length >> 8);
            burst += char(c->length & 0xFF);
            burst += QByteArray(reinterpret_cast<const char *>(c->data), c->length);
        }
        central->sendRaw(burst);
        QTRY_COMPARE(finished.count(), 1);
        drain();
        QCOMPARE(statuses, QList<int>({2, 5, 1, 7}));
        QVERIFY(!codes.contains(WireConst::AllowExit));
        QCOMPARE(worker->loginStatus(), int(SeatLinkWorker::LoggedOut));
        QVERIFY(!worker->outbox().isOpen());
        expectNoFurtherConnection(1);
    }

    void socketCloseDropsAtOnce()
    {
        begin(central->port());
        loginAndGrant();
        central->peer->close();
        QVERIFY(waitStatuses({2, 5, 1, 4}));
    }

    void framingErrorDropsTheLink()
    {
        begin(central->port());
        loginAndGrant();
        central->sendRaw(QByteArray::fromHex("ffff00"));
        QVERIFY(waitStatuses({2, 5, 1, 4}));
    }

    void receiveStepFiltersFrames()
    {
        begin(central->port());
        loginAndGrant();
        central->sendRaw(QByteArray::fromHex("0004" "0000000f"));              // 4 bytes: not handed on
        central->sendRaw(QByteArray::fromHex("0008" "0000000000000000"));      // keep-alive
        central->sendRaw(QByteArray::fromHex("0009" "0000000e0000000001"));    // code 14, body short: parse error
        central->sendRaw(QByteArray::fromHex("000c" "000000c800000000" "00000001")); // code 200: not for a seat
        central->sendRaw(QByteArray::fromHex("000c" "0000000f00000000" "00000001")); // code 15, allow exit
        QTRY_VERIFY(codes.contains(WireConst::AllowExit) || (drain(), codes.contains(WireConst::AllowExit)));
        QCOMPARE(codes, QList<quint32>({2, 2, 2, WireConst::AllowExit}));
        QCOMPARE(worker->loginStatus(), int(SeatLinkWorker::LoggedIn));
    }

    void outboxOpenOnlyWhileLoggedIn()
    {
        auto *early = new BasicIntCommand;
        QVERIFY(early->write());
        QVERIFY(!worker->outbox().post(early));
        delete early;
        begin(central->port());
        loginAndGrant();
        auto *report = new BasicIntCommand;
        report->head.type = WireConst::AllowUpload;
        report->value = 9;
        QVERIFY(report->write());
        QVERIFY(worker->outbox().post(report));
        QTRY_COMPARE(central->framesOfCode(WireConst::AllowUpload).size(), 1);
        QCOMPARE(hex(central->framesOfCode(WireConst::AllowUpload).first()),
                 QByteArray("00 00 00 16 00 00 00 00 00 00 00 09"));
        central->peer->close();
        QVERIFY(waitStatuses({2, 5, 1, 4}));
        auto *late = new BasicIntCommand;
        QVERIFY(late->write());
        QVERIFY(!worker->outbox().post(late));
        delete late;
    }

    void remoteInputOnlyForTheMonitorRun()
    {
        begin(central->port());
        loginAndGrant();
        MonitorMouseMoveCommand move;
        move.head.type = WireConst::MonitorMouseMove;
        move.head.number = 5;
        move.xRate = 0.5f;
        move.yRate = 0.25f;
        central->send(move);                 // no monitor runs: dropped
        BasicIntCommand marker;
        marker.head.type = WireConst::AllowExit;
        central->send(marker);
        QTRY_VERIFY((drain(), codes.contains(WireConst::AllowExit)));
        worker->allowRemoteInput(5);
        central->send(move);
        MonitorKeyboardCommand key;
        key.head.type = WireConst::MonitorKeyboard;
        key.head.number = 6;                 // another run: dropped
        key.key = 65;
        key.isDown = true;
        central->send(key);
        key.head.number = 5;
        central->send(key);
        MonitorMouseClickCommand click;
        click.head.type = WireConst::MonitorMouseClick;
        click.head.number = 5;
        click.isLeft = false;
        click.isDown = false;
        click.xRate = 1.0f;
        click.yRate = 0.0f;
        central->send(click);
        QTRY_COMPARE(injector.calls().size(), 3);
        QCOMPARE(injector.calls(), QStringList({"move 0.5 0.25", "key 65 down", "click 1 0 right up"}));
        worker->denyRemoteInput();
        central->send(move);
        // A frame sent after it is handled after it: once that one is in, the move was dropped.
        codes.clear();
        central->send(marker);
        QTRY_VERIFY((drain(), codes.contains(WireConst::AllowExit)));
        QCOMPARE(injector.calls().size(), 3);
        drain();
        QVERIFY(!codes.contains(WireConst::MonitorMouseMove));
    }

    // The repair peer of a playing stream is taken on the link's thread while the seat tick is
    // busy (nothing drains the ring here); a peer the handler leaves goes to the tick.
    // Two modules that play streams (the share presenter and the live video) each add a handler:
    // 103 goes on the link's thread to the one whose stream plays, and to the tick when none does.
    void peerTakenWithoutTheTick()
    {
        std::atomic<int> taken{0};
        std::atomic<int> declined{0};
        std::atomic<bool> offThread{false};
        QThread *const mainThread = QThread::currentThread();
        int idle = 0;
        int playing = 0;
        worker->addPeerHandler(&idle, [&](const RtpPeerCommand &) {
            declined.fetch_add(1);
            return false;
        });
        worker->addPeerHandler(&playing, [&](const RtpPeerCommand &peer) {
            if (peer.port != 4000)
                return false;
            offThread = QThread::currentThread() != mainThread;
            taken.fetch_add(1);
            return true;
        });
        begin(central->port());
        loginAndGrant();
        RtpPeerCommand peer;
        peer.head.type = WireConst::RtpPeer;
        peer.port = 4000;
        peer.address.setText(QStringLiteral("10.9.0.1"));
        central->send(peer);
        QDeadlineTimer deadline(10000);
        while (taken.load() == 0 && !deadline.hasExpired())
            QThread::msleep(1);
        QCOMPARE(taken.load(), 1);
        QVERIFY(offThread.load());
        QCOMPARE(declined.load(), 1);

        peer.port = 0;
        peer.address.setText(QString());
        central->send(peer);
        BasicIntCommand marker;
        marker.head.type = WireConst::AllowExit;
        central->send(marker);
        QTRY_VERIFY((drain(), codes.contains(WireConst::AllowExit)));
        QCOMPARE(codes.count(WireConst::RtpPeer), 1);
        QCOMPARE(taken.load(), 1);
        QCOMPARE(declined.load(), 2);

        // A removed handler is asked no more; the other one still is.
        worker->removePeerHandler(&playing);
        peer.port = 4000;
        central->send(peer);
        central->send(marker);
        QTRY_COMPARE((drain(), codes.count(WireConst::AllowExit)), 2);
        QCOMPARE(codes.count(WireConst::RtpPeer), 2);
        QCOMPARE(taken.load(), 1);
        QCOMPARE(declined.load(), 3);
        worker->removePeerHandler(&idle);
    }

    void peerWaitsBehindAStreamOrder_data()
    {
        QTest::addColumn<int>("order");
        QTest::newRow("live session") << int(WireConst::VideoLiveSession);
        QTest::newRow("share start") << int(WireConst::ScreenShare);
        QTest::newRow("activity end") << int(WireConst::VorelindFinish);
    }

    // An order that ends the playing stream (or starts another) and the next stream's peer behind
    // it: the peer must not reach the stream the order ends, so it goes to the tick in its turn.
    // Once the tick took the order, a peer goes to the handler again.
    void peerWaitsBehindAStreamOrder()
    {
        QFETCH(int, order);
        std::atomic<int> taken{0};
        worker->addPeerHandler(this, [&](const RtpPeerCommand &) {
            taken.fetch_add(1);
            return true;
        });
        begin(central->port());
        loginAndGrant();
        codes.clear();
        if (order == WireConst::VideoLiveSession) {
            VideoLiveSessionCommand session;
            session.head.type = WireConst::VideoLiveSession;
            central->send(session);
        } else if (order == WireConst::ScreenShare) {
            ScreenShareCommand share;
            share.head.type = WireConst::ScreenShare;
            central->send(share);
        } else {
            BasicIntCommand finish;
            finish.head.type = quint32(order);
            central->send(finish);
        }
        RtpPeerCommand peer;
        peer.head.type = WireConst::RtpPeer;
        peer.port = 4000;
        peer.address.setText(QStringLiteral("10.9.0.1"));
        central->send(peer);
        BasicIntCommand marker;
        marker.head.type = WireConst::AllowExit;
        central->send(marker);
        // Nothing is taken from the tick's queue until all three are there.
        QTRY_VERIFY(worker->queuedEvents() >= 3);
        QCOMPARE(taken.load(), 0);
        QTRY_VERIFY((drain(), codes.contains(WireConst::AllowExit)));
        QCOMPARE(codes.count(WireConst::RtpPeer), 1);
        QVERIFY(codes.indexOf(quint32(order)) >= 0);
        QVERIFY(codes.indexOf(quint32(order)) < codes.indexOf(WireConst::RtpPeer));

        central->send(peer);
        QTRY_COMPARE(taken.load(), 1);
        worker->removePeerHandler(this);
    }

    void endDuringFullQueueReturns()
    {
        begin(central->port());
        loginAndGrant();
        BasicIntCommand allow;
        allow.head.type = WireConst::AllowExit;
        for (int i = 0; i < 600; ++i)
            central->send(allow);
        QTest::qWait(200);
        worker->end();
        QVERIFY(!worker->isRunning());
        drain();
        QVERIFY(codes.size() >= 499);
    }
};

QTEST_GUILESS_MAIN(tst_SeatLinkWorker)
#include "tst_SeatLinkWorker.moc"
