#include "SeatLinkFixture.h"

#include "net/wire/ActivityCommands.h"
#include "net/wire/BasicCommand.h"
#include "net/link/AdmissionPool.h"
#include "net/link/FlushGate.h"
#include "net/link/ISeatHostWorker.h"
#include "net/framing/ParseUshort.h"
#include "net/link/SeatChannel.h"
#include "net/wire/WireConst.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>

#include <sys/ioctl.h>

using namespace WireConst;

namespace {
struct FrameRecorder : ISeatHostWorker
{
    void onCommand(ISeatChannel *, const uint8_t *frame, int length) override
    {
        frames.append(QByteArray(reinterpret_cast<const char *>(frame), length).toHex());
    }
    void onChannelClosed(ISeatChannel *) override { ++closed; }
    QList<QByteArray> frames;
    int closed = 0;
};

BasicCommand *written(BasicCommand *command, quint32 code, quint32 number = 0)
{
    command->head.type = code;
    command->head.number = number;
    command->write();
    return command;
}

// An admitted channel on a real loopback connection; the test thread is the channel thread.
struct AdmittedChannel
{
    AdmittedChannel()
    {
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")));
        seat.connectTo(server.serverPort());
        server.waitForNewConnection(3000);
        central = server.nextPendingConnection();
        channel.reset(new SeatChannel(central, &framer, 1, &recorder));
        stub.state.open();
        stub.direct.open(1);
        stub.vorelind.open();
        stub.coopName.open(0);
        stub.signIn.open();
        channel->attachSeat(SeatBoxes{&stub.context, &stub.direct, &stub.vorelind, &stub.state,
                                      &stub.coopName, &stub.signIn},
                            stub.position);
    }
    ~AdmittedChannel() { channel->stop(); }

    // Frames of code reach the seat; the channel thread's queued writes run meanwhile.
    bool receives(quint32 code, int count = 1, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        int got = 0;
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
            while (!seat.waitFor(code, 5).isEmpty())
                ++got;
            if (got >= count)
                return true;
        }
        return false;
    }

    QTcpServer server;
    SeatClient seat;
    QTcpSocket *central = nullptr;
    FrameRecorder recorder;
    ParseUshort framer;
    FakeClocker clocker;
    SeatStub stub{SeatPosition(1, 1)};
    std::unique_ptr<SeatChannel> channel;
};

enum WakeSource { DirectPost, StatePost, VorelindPost, NamePost, SignInPost, FullFrameRing, FlushToken };
} // namespace

class tst_SeatChannel : public QObject
{
    Q_OBJECT

private slots:
    // What reaches the receive step: every whole frame once, however the reads cut it; not the
    // keep-alive, not an empty payload.
    void receivePath_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("readSize");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<bool>("refused");

        const QByteArray hands = QByteArray::fromHex("0008" "0000001f00000004");
        const QByteArray keepAlive = QByteArray::fromHex("0008" "0000000000000000");
        const QByteArray empty = QByteArray::fromHex("0000");
        const QByteArray shortPayload = QByteArray::fromHex("0003" "000000");
        QTest::newRow("one read") << hands + hands << 100 << QStringList{"0000001f00000004", "0000001f00000004"} << false;
        QTest::newRow("byte by byte") << hands + keepAlive + hands << 1
                                      << QStringList{"0000001f00000004", "0000001f00000004"} << false;
        QTest::newRow("empty payload skipped") << empty + hands << 3 << QStringList{"0000001f00000004"} << false;
        // Too short for HeadData: still handed on (the receive step counts it as a parse error).
        QTest::newRow("short payload") << shortPayload << 100 << QStringList{"000000"} << false;
        QTest::newRow("limit refused") << QByteArray::fromHex("EA5E") + hands << 100 << QStringList{} << true;
        QTest::newRow("below limit waits") << QByteArray::fromHex("EA5D0000") << 100 << QStringList{} << false;
    }

    void receivePath()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, readSize);
        QFETCH(QStringList, frames);
        QFETCH(bool, refused);

        FrameRecorder recorder;
        ParseUshort framer;
        QTcpSocket socket;
        SeatChannel channel(&socket, &framer, 1, &recorder, [] { return qint64(0); });
        for (int pos = 0; pos < stream.size(); pos += readSize) {
            const QByteArray part = stream.mid(pos, readSize);
            channel.receiveBytes(reinterpret_cast<const uint8_t *>(part.constData()), part.size());
        }
        QStringList got;
        for (const QByteArray &f : recorder.frames)
            got << QString::fromLatin1(f);
        QCOMPARE(got, frames);
        // A refused prefix ends the link at the next check; an unconnected socket ends it anyway,
        // so the refusal is told apart by the parse flag's log line.
        if (refused)
            QTest::ignoreMessage(QtDebugMsg, "parsedError 1");
        QVERIFY(!channel.check());
    }

    // A write that the socket refuses breaks the link: nothing more is written after it.
    void failedWriteBreaksLink()
    {
        FrameRecorder recorder;
        ParseUshort framer;
        QTcpSocket socket;  // never connected: every write fails
        std::atomic<qint64> now{0};
        SeatChannel channel(&socket, &framer, 1, &recorder, [&now] { return now.load(); });
        BasicCommand hands;
        hands.head.type = HandsUp;
        QVERIFY(hands.write());
        QVERIFY(!channel.sendNow(&hands));
        QTest::ignoreMessage(QtDebugMsg, "link broken 1");
        QVERIFY(!channel.check());
        QVERIFY(!channel.sendNow(&hands));
        QCOMPARE(recorder.closed, 0);  // never admitted: the worker is not told
    }

    // The idle sender sleeps until something rings it. With its fallback wake-up an hour away,
    // every source of work must ring it, or the seat never gets its command.
    void idleSenderWakesForWork_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("direct post") << int(DirectPost);
        QTest::newRow("state post") << int(StatePost);
        QTest::newRow("activity post") << int(VorelindPost);
        QTest::newRow("name post") << int(NamePost);
        QTest::newRow("sign-in post") << int(SignInPost);
        QTest::newRow("room in a full frame ring") << int(FullFrameRing);
        QTest::newRow("flush token freed") << int(FlushToken);
    }

    void idleSenderWakesForWork()
    {
        QFETCH(int, source);
        AdmittedChannel a;
        QVERIFY(a.central);
        FlushGate gate(1);
        if (source == FlushToken)
            QVERIFY(gate.tryAcquire());
        a.channel->setIdleWait(std::chrono::hours(1));
        a.channel->start(&gate, &a.clocker);
        if (source == FlushToken) {
            QVERIFY(!a.receives(LoginConfirm, 1, 200));
            gate.release();
            QVERIFY(a.receives(LoginConfirm));
            return;
        }
        QVERIFY(a.receives(LoginConfirm));
        QThread::msleep(20);  // let the sender fall asleep

        switch (source) {
        case DirectPost:
            QVERIFY(a.stub.direct.post(written(new BasicCommand, LoggedOut)));
            QVERIFY(a.receives(LoggedOut));
            break;
        case StatePost:
            a.stub.state.post(written(new BasicIntCommand, BlackScreen));
            QVERIFY(a.receives(BlackScreen));
            break;
        case VorelindPost:
            a.stub.vorelind.post(written(new BasicCommand, VoteOpen, 1));
            QVERIFY(a.receives(VoteOpen));
            break;
        case NamePost: {
            auto *name = new CoopNameCommand;
            name->position = SeatPosition(1, 2);
            a.stub.coopName.post(static_cast<CoopNameCommand *>(written(name, CoopName, 1)));
            QVERIFY(a.receives(CoopName));
            break;
        }
        case SignInPost:
            a.stub.signIn.post(written(new BasicCommand, SignInStart, 1));
            QVERIFY(a.receives(SignInStart));
            break;
        case FullFrameRing:
            // Far more than the ring holds: the sender waits on a full ring many times over.
            for (int i = 0; i < 60; ++i)
                QVERIFY(a.stub.direct.post(written(new BasicIntCommand, HandsUp, quint32(i))));
            QVERIFY(a.receives(HandsUp, 60));
            break;
        }
    }

    // A stopping channel rings its own sender; a sender still waiting for a token leaves the
    // gate's queue, and the token it would have had goes to the next channel.
    void stopWakesSenderAndPassesTurn()
    {
        AdmittedChannel first;
        AdmittedChannel second;
        QVERIFY(first.central && second.central);
        FlushGate gate(1);
        QVERIFY(gate.tryAcquire());
        for (AdmittedChannel *a : {&first, &second}) {
            a->channel->setIdleWait(std::chrono::hours(1));
            a->channel->start(&gate, &a->clocker);
        }
        QVERIFY(!first.receives(LoginConfirm, 1, 100));
        gate.release();
        first.channel->stop();
        QVERIFY(second.receives(LoginConfirm));
        QCOMPARE(gate.inUse(), 0);
    }

    // A connection waiting for admission is pushed out by a newcomer before its thread read
    // what the peer sent: a seat's login already on its way is still judged at the check that
    // notices the push-out; anything else ends the link there.
    void pushedOutBeforeItsFrameWasRead_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("admitted");
        QTest::addColumn<qlonglong>("result");

        const QByteArray keepAlive = QByteArray::fromHex("0008" "0000000000000000");
        QTest::newRow("nothing") << QByteArray() << false << 0LL;
        QTest::newRow("a keep-alive") << keepAlive << false << 0LL;
        QTest::newRow("a login") << makeLogin(1, 1, QStringLiteral("secret")) << true << 1LL;
        QTest::newRow("a login with a wrong password") << makeLogin(1, 1, QStringLiteral("wrong")) << false
                                                       << qlonglong(RefusedPassword);
    }

    void pushedOutBeforeItsFrameWasRead()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, admitted);
        QFETCH(qlonglong, result);

        // The link worker judges the login here, in the test thread (its session is not started).
        LinkSession session(1, 1);
        session.registerSeats();
        session.worker.setPassword(QStringLiteral("secret"));
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        SeatClient seat;
        QVERIFY(seat.connectTo(server.serverPort()));
        QVERIFY(server.waitForNewConnection(3000));
        QTcpSocket *central = server.nextPendingConnection();
        ParseUshort framer;
        AdmissionPool pool(1, 1);
        // Its lobby kept the connection in the pool until it was handed on.
        QVERIFY(pool.enter(1, QStringLiteral("127.0.0.1"), nullptr));
        auto channel = std::make_unique<SeatChannel>(central, &framer, 1, &session.worker,
                                                     [] { return qint64(0); }, &pool);
        std::atomic<bool> newcomerOut{false};
        QVERIFY(pool.enter(2, QStringLiteral("127.0.0.9"), &newcomerOut));
        QCOMPARE(pool.count(), 1);

        // The bytes reach the central's socket; no event is processed meanwhile.
        QVERIFY(sent.isEmpty() || seat.sendRaw(sent));
        QDeadlineTimer deadline(5000);
        int waiting = 0;
        while (!sent.isEmpty() && waiting < sent.size() && !deadline.hasExpired()) {
            ::ioctl(int(central->socketDescriptor()), FIONREAD, &waiting);
            QThread::msleep(1);
        }
        QCOMPARE(channel->check(), admitted);
        QCOMPARE(channel->isStarted(), admitted);
        if (result != 0)
            QCOMPARE(resultOf(seat.waitFor(LoginResult)).result, result);
        channel.reset();
        QVERIFY(!newcomerOut.load());
    }
};

QTEST_GUILESS_MAIN(tst_SeatChannel)
#include "tst_SeatChannel.moc"
