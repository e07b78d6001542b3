#include "net/wire/BasicCommand.h"
#include "net/link/ISeatLinkWorker.h"
#include "net/framing/ParseUshort.h"
#include "net/link/SeatChannel.h"
#include "net/link/SeatLink.h"
#include "net/link/SeatOutbox.h"

#include "SeatLinkFixture.h"

#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace WireConst;

// Keep-alive and silence timing of both ends of the control link, stepped on the link's clock:
// a keep-alive goes out after more than 12 s without sending, and the link ends after more than
// 25 s without receiving, however much was sent meanwhile.
namespace {

// A connected pair of loopback sockets: `near` for the end under test, `far` read by the test.
struct SocketPair
{
    bool open()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        far.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!far.waitForConnected(3000) || !server.waitForNewConnection(3000))
            return false;
        near.reset(server.nextPendingConnection());
        return near && near->state() == QAbstractSocket::ConnectedState;
    }

    // The frames that reach the far end up to and including the first one of `marker`.
    QList<QByteArray> framesUntil(quint32 marker)
    {
        QList<QByteArray> got;
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            while (buffer.size() >= 2) {
                const int n = (uchar(buffer[0]) << 8) | uchar(buffer[1]);
                if (buffer.size() < 2 + n)
                    break;
                const QByteArray frame = buffer.mid(2, n);
                buffer.remove(0, 2 + n);
                got << frame;
                if (SeatClient::codeOf(frame) == marker)
                    return got;
            }
            // The end under test lives in this thread: its queued writes need the event loop.
            QCoreApplication::processEvents();
            if (far.bytesAvailable() == 0)
                far.waitForReadyRead(20);
            buffer += far.readAll();
        }
        return got;
    }

    static int keepAlives(const QList<QByteArray> &frames)
    {
        int n = 0;
        for (const QByteArray &f : frames)
            n += f == QByteArray(HeadDataSize, '\0') ? 1 : 0;
        return n;
    }

    QTcpServer server;
    QTcpSocket far;
    std::unique_ptr<QTcpSocket> near;
    QByteArray buffer;
};

QByteArray framed(BasicCommand &command)
{
    return SeatClient::framed(command);
}

struct NoSeatWorker : ISeatLinkWorker
{
    void onCommand(const uint8_t *, int) override { ++commands; }
    std::atomic<int> commands{0};
};

struct ClosedRecorder : ISeatHostWorker
{
    void onCommand(ISeatChannel *, const uint8_t *, int) override {}
    void onChannelClosed(ISeatChannel *) override {}
};

} // namespace

class tst_LinkTiming : public QObject
{
    Q_OBJECT

private slots:
    void timing_data()
    {
        QTest::addColumn<bool>("central");
        QTest::addColumn<qint64>("receivedAt");      // -1: nothing received after the start
        QTest::addColumn<QList<qint64>>("checks");   // clock values of successive health checks
        QTest::addColumn<int>("keepAlives");
        QTest::addColumn<bool>("alive");             // the last check's answer

        for (bool central : {true, false}) {
            const char *end = central ? "central" : "seat";
            QTest::addRow("%s: quiet 12000 ms, no keep-alive", end)
                << central << qint64(-1) << QList<qint64>{12000} << 0 << true;
            QTest::addRow("%s: quiet 12001 ms, one keep-alive", end)
                << central << qint64(-1) << QList<qint64>{12001} << 1 << true;
            QTest::addRow("%s: the next keep-alive 12 s after the last", end)
                << central << qint64(-1) << QList<qint64>{12001, 24001, 24002} << 2 << true;
            QTest::addRow("%s: sending keeps nothing alive, 25000 ms still up", end)
                << central << qint64(-1) << QList<qint64>{12001, 24002, 25000} << 2 << true;
            QTest::addRow("%s: 25001 ms after the start, dropped", end)
                << central << qint64(-1) << QList<qint64>{12001, 24002, 25001} << 2 << false;
            QTest::addRow("%s: received at 10000, up at 35000", end)
                << central << qint64(10000) << QList<qint64>{35000} << 1 << true;
            QTest::addRow("%s: received at 10000, dropped at 35001", end)
                << central << qint64(10000) << QList<qint64>{35001} << 0 << false;
        }
    }

    void timing()
    {
        QFETCH(bool, central);
        QFETCH(qint64, receivedAt);
        QFETCH(QList<qint64>, checks);
        QFETCH(int, keepAlives);
        QFETCH(bool, alive);

        std::atomic<qint64> now{0};
        BasicCommand marker;
        marker.head.type = HandsUp;
        QVERIFY(marker.write());
        BasicCommand fromPeer;
        fromPeer.head.type = AllowExit;
        fromPeer.head.number = 1;

        QList<bool> answers;
        if (central) {
            // An admitted channel: the admission limit is behind it.
            SocketPair pair;
            QVERIFY(pair.open());
            ClosedRecorder recorder;
            ParseUshort framer;
            SeatStub seat(SeatPosition(1, 1));
            SeatChannel channel(pair.near.get(), &framer, 1, &recorder, [&now] { return now.load(); });
            channel.attachSeat(SeatBoxes{&seat.context, &seat.direct, &seat.vorelind, &seat.state,
                                         &seat.coopName, &seat.signIn},
                               SeatPosition(1, 1));
            seat.direct.open(1);
            seat.vorelind.open();
            seat.state.open();
            seat.coopName.open(0);
            seat.signIn.open();
            channel.start(nullptr, nullptr);
            // The login confirmation goes out at 0 ms.
            QVERIFY(!pair.framesUntil(LoginConfirm).isEmpty());
            if (receivedAt >= 0) {
                now = receivedAt;
                const QByteArray bytes = framed(fromPeer);
                channel.receiveBytes(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
            }
            for (qint64 t : checks) {
                now = t;
                answers << channel.check();
            }
            QVERIFY(channel.sendNow(&marker));
            channel.stop();
            QCOMPARE(SocketPair::keepAlives(pair.framesUntil(HandsUp)), keepAlives);
            QCOMPARE(answers.last(), alive);
            return;
        }
        {
            NoSeatWorker worker;
            SeatOutbox outbox;
            SeatLink link(&worker, &outbox, [&now] { return now.load(); });
            QTcpServer server;
            QVERIFY(server.listen(QHostAddress::LocalHost, 0));
            QTcpSocket *socket = link.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
            QVERIFY(socket->waitForConnected(3000));
            QVERIFY(server.waitForNewConnection(3000));
            std::unique_ptr<QTcpSocket> centralEnd(server.nextPendingConnection());
            if (receivedAt >= 0) {
                now = receivedAt;
                centralEnd->write(framed(fromPeer));
                centralEnd->flush();
                QTRY_COMPARE(worker.commands.load(), 1);
            }
            for (qint64 t : checks) {
                now = t;
                answers << link.check();
            }
            QCOMPARE(link.sendNow(marker.data, marker.length), 2 + marker.length);
            // The test reads what the central end received.
            QByteArray received;
            QList<QByteArray> frames;
            QDeadlineTimer deadline(5000);
            while (!deadline.hasExpired() && (frames.isEmpty() || SeatClient::codeOf(frames.last()) != HandsUp)) {
                if (centralEnd->bytesAvailable() == 0)
                    centralEnd->waitForReadyRead(50);
                received += centralEnd->readAll();
                while (received.size() >= 2) {
                    const int n = (uchar(received[0]) << 8) | uchar(received[1]);
                    if (received.size() < 2 + n)
                        break;
                    frames << received.mid(2, n);
                    received.remove(0, 2 + n);
                }
            }
            QCOMPARE(SocketPair::keepAlives(frames), keepAlives);
            QCOMPARE(answers.last(), alive);
        }
    }
};

QTEST_GUILESS_MAIN(tst_LinkTiming)
#include "tst_LinkTiming.moc"
