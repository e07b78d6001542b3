#include "FakeSeatChannel.h"
#include "HoldGate.h"
#include "LogCapture.h"
#include "SeatLinkFixture.h"

#include "net/wire/ActivityCommands.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/StreamCommands.h"
#include "net/link/CameraReportContext.h"
#include "net/link/FlushGate.h"
#include "net/link/ISeatChannel.h"
#include "net/link/SeatHost.h"

#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <set>
#include <memory>
#include <thread>

using namespace WireConst;

namespace {

enum Setup { Plain, OccupyAll, OccupyTarget, Password, PasswordTaken, IpLimit, IpLimitBound, MacLimit, MacLimitBound, InboundFull,
             FloodWhileJudged };

// The seat key of makeLogin, as the central's store names it.
QString loginKey()
{
    QString key;
    for (int i = 0; i < SeatFileKeySize; ++i)
        key += QString::asprintf("%02x", i);
    return key;
}

// Records which channel each frame arrived on.
struct ChannelIdRecorder : ISeatHostWorker
{
    void onCommand(ISeatChannel *channel, const uint8_t *, int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ids.append(channel->channelId());
    }
    void onChannelClosed(ISeatChannel *) override {}
    QList<int> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ids;
    }
    std::mutex mutex;
    QList<int> ids;
};

// A seat-chart store whose lookup holds the admitting channel thread until released, then asks
// the store behind it (when given).
struct BlockingSeatFile : ISeatFile
{
    int fileOfIdentity(const QString &key) override
    {
        gate.hold();
        return next ? next->fileOfIdentity(key) : 0;
    }
    bool waitEntered() { return gate.waitEntered(); }
    void release() { gate.release(); }

    ISeatFile *next = nullptr;
    HoldGate gate;
};

SeatBoxes boxesOf(SeatStub &s)
{
    return SeatBoxes{&s.context, &s.direct, &s.vorelind, &s.state, &s.coopName, &s.signIn};
}

} // namespace

class tst_SeatHostWorker : public QObject
{
    Q_OBJECT

private slots:
    void admission_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("from");
        QTest::addColumn<qlonglong>("result");
        QTest::addColumn<int>("grantedRow");
        QTest::addColumn<int>("grantedColumn");

        const QString mac = QStringLiteral("00-1A-2B-3C-4D-5E");
        const QString lo = QStringLiteral("127.0.0.2");
        const qlonglong ok = 20261214150102123LL;
        QTest::newRow("version differs") << int(Plain) << 1 << 1 << "" << mac << 7 << lo << qlonglong(RefusedVersion) << 0 << 0;
        QTest::newRow("any seat, none free") << int(OccupyAll) << 0 << 0 << "" << mac << 6 << lo << qlonglong(RefusedNoFreeSeat) << 0 << 0;
        QTest::newRow("no such seat") << int(Plain) << 3 << 4 << "" << mac << 6 << lo << qlonglong(RefusedNoSuchSeat) << 0 << 0;
        QTest::newRow("row 0, column 5") << int(Plain) << 0 << 5 << "" << mac << 6 << lo << qlonglong(RefusedNoSuchSeat) << 0 << 0;
        QTest::newRow("seat linked") << int(OccupyTarget) << 1 << 2 << "" << mac << 6 << lo << qlonglong(RefusedSeatLinked) << 0 << 0;
        QTest::newRow("password differs") << int(Password) << 1 << 1 << "wrong" << mac << 6 << lo << qlonglong(RefusedPassword) << 0 << 0;
        // A wrong password learns nothing of the seat: taken or not, the password is refused.
        QTest::newRow("password differs, seat taken") << int(PasswordTaken) << 1 << 2 << "wrong" << mac << 6 << lo << qlonglong(RefusedPassword) << 0 << 0;
        QTest::newRow("password differs, no such seat") << int(Password) << 3 << 4 << "wrong" << mac << 6 << lo << qlonglong(RefusedPassword) << 0 << 0;
        QTest::newRow("address not bound") << int(IpLimit) << 1 << 1 << "" << mac << 6 << QStringLiteral("127.0.0.3") << qlonglong(RefusedAddress) << 0 << 0;
        QTest::newRow("mac not bound") << int(MacLimit) << 1 << 1 << "" << mac << 6 << lo << qlonglong(RefusedMac) << 0 << 0;
        QTest::newRow("inbound nearly full") << int(InboundFull) << 1 << 1 << "" << mac << 6 << lo << qlonglong(RefusedInboundFull) << 0 << 0;
        QTest::newRow("accepted") << int(Plain) << 1 << 2 << "any text" << mac << 6 << lo << ok << 1 << 2;
        QTest::newRow("accepted, first free seat") << int(OccupyTarget) << 0 << 0 << "" << mac << 6 << lo << ok << 1 << 1;
        QTest::newRow("accepted, password") << int(Password) << 1 << 1 << "secret" << mac << 6 << lo << ok << 1 << 1;
        QTest::newRow("accepted, bound address") << int(IpLimitBound) << 1 << 1 << "" << mac << 6 << lo << ok << 1 << 1;
        QTest::newRow("accepted, bound mac") << int(MacLimitBound) << 1 << 1 << "" << mac << 6 << lo << ok << 1 << 1;
        // The login connection is the oldest waiting one, yet while it is judged a newcomer pushes
        // out the idlest other connection instead.
        QTest::newRow("accepted, flood while judged") << int(FloodWhileJudged) << 1 << 1 << "" << mac << 6 << lo << ok << 1 << 1;
    }

    void admission()
    {
        QFETCH(int, setup);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, password);
        QFETCH(QString, mac);
        QFETCH(int, version);
        QFETCH(QString, from);
        QFETCH(qlonglong, result);
        QFETCH(int, grantedRow);
        QFETCH(int, grantedColumn);

        // Made before the session, so that it outlives the channel threads.
        BlockingSeatFile judged;
        LinkSession session(1, 2);
        session.files.knownKey = loginKey();
        judged.next = &session.files;
        const auto releaseJudged = qScopeGuard([&judged] { judged.release(); });
        SeatStub &first = session.seat(1, 1);
        switch (setup) {
        case Password:
        case PasswordTaken:
            session.worker.setPassword(QStringLiteral("secret"));
            break;
        case IpLimit:
        case IpLimitBound:
            first.limit.ipLimit = true;
            first.limit.ipBind = QStringLiteral("127.0.0.2");
            break;
        case MacLimit:
        case MacLimitBound:
            first.limit.macLimit = true;
            first.limit.macBind = setup == MacLimit ? QStringLiteral("AA-BB-CC-DD-EE-FF") : mac;
            break;
        case InboundFull:
            for (int i = 0; i < 198; ++i)
                QVERIFY(first.context.inbound().push(new BasicCommand));
            break;
        default:
            break;
        }
        QVERIFY(session.start(setup == FloodWhileJudged ? &judged : nullptr));
        const quint16 port = session.worker.seatPort();

        std::vector<std::unique_ptr<SeatClient>> holders;
        auto occupy = [&](int r, int c) {
            holders.emplace_back(new SeatClient);
            QVERIFY(logIn(*holders.back(), port, r, c));
        };
        if (setup == OccupyAll) {
            occupy(1, 1);
            occupy(1, 2);
        } else if (setup == OccupyTarget) {
            occupy(1, 2);
        } else if (setup == PasswordTaken) {
            holders.emplace_back(new SeatClient);
            QVERIFY(holders.back()->connectTo(port, QString()));
            QVERIFY(holders.back()->sendRaw(makeLogin(1, 2, QStringLiteral("secret"))));
            QVERIFY(resultOf(holders.back()->waitFor(WireConst::LoginResult)).result > 0);
        }

        const int lookupsBefore = session.files.lookupCount();
        SeatClient client;
        QVERIFY(client.connectTo(port, from));
        QVERIFY(client.sendRaw(makeLogin(row, column, password, mac, quint16(version))));
        if (setup == FloodWhileJudged) {
            // Four places wait for admission: the login's and three idle ones, then a newcomer.
            QVERIFY(judged.waitEntered());
            std::vector<std::unique_ptr<SeatClient>> idle;
            for (int i = 0; i < 4; ++i) {
                idle.emplace_back(new SeatClient);
                QVERIFY(idle.back()->connectTo(port, QStringLiteral("127.0.0.%1").arg(20 + i)));
                // Each one is entered before the next, so the first one is the idlest.
                QVERIFY(idle.back()->staysOpen(30));
            }
            QVERIFY(idle.front()->waitClosed());
            for (size_t i = 1; i < idle.size(); ++i)
                QVERIFY(idle[i]->staysOpen(5));
            judged.release();
        }
        const QByteArray frame = client.waitFor(LoginResult);
        QVERIFY(!frame.isEmpty());
        const LoginReply reply = resultOf(frame);
        QCOMPARE(reply.number, 77u);
        QCOMPARE(reply.result, result);
        if (result < 0) {
            // A refusal is answered, then the link is closed; the login cost no lookup of its
            // seat chart (nor a thread: it was judged before it would have had one).
            QVERIFY(client.waitClosed());
            QCOMPARE(session.files.lookupCount(), lookupsBefore);
            return;
        }
        QCOMPARE(int(reply.position.row), grantedRow);
        QCOMPARE(int(reply.position.column), grantedColumn);
        QCOMPARE(reply.rowCount, 1);
        QCOMPARE(reply.columnCount, 2);
        QCOMPARE(reply.seatFileKnown, 1);
        QCOMPARE(reply.seatCount, 2u);
        QCOMPARE(session.files.lastKey, loginKey());
        // The backlog (none here) is confirmed with the host clock.
        QVERIFY(!client.waitFor(LoginConfirm).isEmpty());

        SeatStub &granted = session.seat(grantedRow, grantedColumn);
        QTRY_VERIFY(granted.context.inbound().count() >= 1);
        auto queued = granted.drain();
        QCOMPARE(queued.front()->head.type, quint32(Login));
        auto *event = static_cast<LoginCmdEvent *>(queued.front().get());
        QCOMPARE(event->peerAddress, from);
        QCOMPARE(event->mac.toString(), mac);
        QVERIFY(event->time > 0);
        QVERIFY(granted.context.channelId() >= 1);
        QCOMPARE(session.worker.linkedCount(), int(holders.size()) + 1);
    }

    // Idle connections never keep real seats out: one host reopening idle connections holds at
    // most three of the places that wait for a login, and every seat still logs in.
    void hostileBesideRealLogins()
    {
        LinkSession session(2, 3);  // 12 connections may wait in all
        QVERIFY(session.start());
        const quint16 port = session.worker.seatPort();
        std::vector<std::unique_ptr<SeatClient>> idle;
        auto openIdle = [&](const QString &from) {
            idle.emplace_back(new SeatClient);
            QVERIFY(idle.back()->connectTo(port, from));
        };
        auto stillOpen = [&] {
            int open = 0;
            for (auto &c : idle)
                open += c->staysOpen(1) ? 1 : 0;
            return open;
        };

        // One host keeps reopening idle connections while six seats log in one after another.
        std::vector<std::unique_ptr<SeatClient>> seats;
        for (int s = 0; s < 6; ++s) {
            for (int i = 0; i < 8; ++i)
                openIdle(QStringLiteral("127.0.0.2"));
            seats.emplace_back(new SeatClient);
            QVERIFY2(logIn(*seats.back(), port, 1 + s / 3, 1 + s % 3, QStringLiteral("127.0.0.%1").arg(10 + s)),
                     qPrintable(QStringLiteral("seat %1 was kept out").arg(s)));
        }
        QTRY_COMPARE(stillOpen(), UnadmittedPerAddress);
        QCOMPARE(session.worker.linkedCount(), 6);
        for (auto &c : seats)
            QVERIFY(c->staysOpen(20));
    }

    // Hosts at many addresses fill the whole pool: a new connection still gets in, the oldest
    // waiting one gives way, and nothing waits longer than 10 s (on the link clock).
    void fullPoolMakesRoomForANewcomer()
    {
        LinkSession session(2, 3);
        QVERIFY(session.start());
        const quint16 port = session.worker.seatPort();
        std::vector<std::unique_ptr<SeatClient>> idle;
        for (int i = 0; i < 12; ++i) {
            idle.emplace_back(new SeatClient);
            QVERIFY(idle.back()->connectTo(port, QStringLiteral("127.0.0.%1").arg(20 + i / 3)));
            // Let each one be entered before the next, so the first one is the oldest.
            QVERIFY(idle.back()->staysOpen(30));
        }
        SeatClient real;
        QVERIFY(logIn(real, port, 1, 1, QStringLiteral("127.0.0.30")));
        QVERIFY(idle.front()->waitClosed());
        for (size_t i = 1; i < idle.size(); ++i)
            QVERIFY(idle[i]->staysOpen(5));

        session.linkNow = 10001;
        for (auto &c : idle)
            QVERIFY(c->waitClosed());
        QVERIFY(real.staysOpen(50));
    }

    // A flood of connections that never log in writes one line per address, not a few per
    // connection: while the link clock stands nothing more, once the interval passed their count.
    void unadmittedFloodLogsOneLine()
    {
        LinkSession session(1, 2);
        QVERIFY(session.start());
        LogCapture capture;
        std::vector<std::unique_ptr<SeatClient>> idle;
        for (int i = 0; i < 20; ++i) {
            idle.emplace_back(new SeatClient);
            QVERIFY(idle.back()->connectTo(session.worker.seatPort(), QStringLiteral("127.0.0.7")));
        }
        auto stillOpen = [&] {
            int open = 0;
            for (auto &c : idle)
                open += c->staysOpen(1) ? 1 : 0;
            return open;
        };
        QTRY_COMPARE_WITH_TIMEOUT(stillOpen(), UnadmittedPerAddress, 30000);
        // Every opening, and the end and finish of each one pushed out, all but the first counted.
        const quint64 pushedOut = quint64(idle.size()) - UnadmittedPerAddress;
        QTRY_COMPARE_WITH_TIMEOUT(session.worker.countedLogLines(), quint64(idle.size()) + 2 * pushedOut - 1, 30000);
        const QStringList lines = capture.linesStartingWith(QString());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QStringLiteral("unadmitted connection opened ")), qPrintable(lines[0]));
        QVERIFY2(lines[0].endsWith(QStringLiteral(" from 127.0.0.7")), qPrintable(lines[0]));

        session.linkNow = BoundedLog::SummaryEveryMs;
        QTRY_VERIFY_WITH_TIMEOUT(!capture.linesStartingWith(QStringLiteral("unadmitted connection from 127.0.0.7: ")).isEmpty(), 30000);
    }

    // A seat's receive reports, plain and asking for a key frame, write a line a kind, then a
    // count, however fast they come.
    void receiveReportsLogALineAKind()
    {
        LinkSession session(1, 1);
        QVERIFY(session.start());
        SeatClient seat;
        QVERIFY(logIn(seat, session.worker.seatPort(), 1, 1, QStringLiteral("127.0.0.6")));
        LogCapture capture;
        const quint64 counted = session.worker.countedLogLines();
        QByteArray reports;
        for (int i = 0; i < 50; ++i) {
            for (const quint32 code : {quint32(RtpReport), quint32(RtpReportKeyFrame)}) {
                RtpReportCommand report;
                report.head.type = code;
                report.expected = quint32(i);
                report.received = quint32(i);
                reports += SeatClient::framed(report);
            }
        }
        QVERIFY(seat.sendRaw(reports));
        QTRY_COMPARE_WITH_TIMEOUT(session.worker.countedLogLines(), counted + 98, 30000);
        QCOMPARE(capture.linesStartingWith(QStringLiteral("rr Rtp_Report")),
                 (QStringList{QStringLiteral("rr Rtp_Report from 127.0.0.6"),
                              QStringLiteral("rr Rtp_Report keyFrame from 127.0.0.6")}));
    }

    // A peer that sends unreadable frames writes one log line, not one per frame, and loses its
    // link: at once before a login, once they make up most of what an admitted seat sends.
    void garbageOnlyPeer_data()
    {
        QTest::addColumn<bool>("admitted");
        QTest::addColumn<int>("frames");
        QTest::newRow("before any login") << false << 1000;
        QTest::newRow("after the login") << true << 1000;
    }

    void garbageOnlyPeer()
    {
        QFETCH(bool, admitted);
        QFETCH(int, frames);

        LinkSession session(1, 1);
        QVERIFY(session.start());
        LogCapture capture;
        SeatClient peer;
        if (admitted)
            QVERIFY(logIn(peer, session.worker.seatPort(), 1, 1, QStringLiteral("127.0.0.5")));
        else
            QVERIFY(peer.connectTo(session.worker.seatPort(), QStringLiteral("127.0.0.5")));
        QByteArray garbage;
        for (int i = 0; i < frames; ++i)
            garbage += QByteArray::fromHex("0001" "ff");
        peer.sendRaw(garbage);  // the central may close while it is still being written
        QVERIFY(peer.waitClosed());
        QVERIFY(session.worker.parseErrorCount() >= (admitted ? GarbageFrameLimit : 1));
        QCOMPARE(capture.linesStartingWith(QStringLiteral("parse error")),
                 QStringList{QStringLiteral("parse error 1 from 127.0.0.5")});
        if (admitted)
            QTRY_COMPARE(session.worker.linkedCount(), 0);

        // The seat's place is free again for a seat that speaks the protocol.
        SeatClient seat;
        QVERIFY(logIn(seat, session.worker.seatPort(), 1, 1));
    }

    void concurrentVoteAnswers()
    {
        LinkSession session(2, 5);
        QVERIFY(session.start());
        std::vector<std::unique_ptr<SeatClient>> clients;
        for (int i = 0; i < 10; ++i) {
            clients.emplace_back(new SeatClient);
            QVERIFY(logIn(*clients.back(), session.worker.seatPort(), 0, 0));
            QVERIFY(!clients.back()->waitFor(LoginConfirm).isEmpty());
        }
        session.worker.beginVorelind(KindVote);
        session.worker.setVoteOptionCount(4);
        session.worker.setAnswering(true);
        const quint32 number = quint32(session.worker.vorelindNumber());

        // All ten answers are on the wire before any reply is read.
        for (auto &c : clients) {
            VoteAnswerCommand vote;
            vote.head.type = VoteAnswer;
            vote.head.number = number;
            vote.options = {1, 3};
            QVERIFY(c->send(vote));
        }
        std::set<int> ranks;
        for (auto &c : clients) {
            const QByteArray reply = c->waitFor(VoteReply);
            QVERIFY(!reply.isEmpty());
            ranks.insert(intValueOf(reply));
        }
        QCOMPARE(int(ranks.size()), 10);
        QCOMPARE(*ranks.begin(), 1);
        QCOMPARE(*ranks.rbegin(), 10);

        auto answerOf = [&](SeatClient &c, quint32 n, std::vector<quint8> options) {
            VoteAnswerCommand vote;
            vote.head.type = VoteAnswer;
            vote.head.number = n;
            vote.options = std::move(options);
            if (!c.send(vote))
                return 0x7FFFFFFF;
            return intValueOf(c.waitFor(VoteReply));
        };
        QCOMPARE(answerOf(*clients[0], number, {0}), -1);          // answered already
        QCOMPARE(answerOf(*clients[1], number + 1, {0}), -2);      // another activity number

        // Each seat's tick queue got the copy of its answer and its rank notice.
        int copies = 0;
        bool copiesIntact = true;
        std::multiset<int> noticed;
        auto collect = [&] {
            for (auto &s : session.seats) {
                for (auto &cmd : s->drain()) {
                    if (cmd->head.type == VoteAnswer) {
                        ++copies;
                        copiesIntact = copiesIntact && cmd->time > 0
                            && static_cast<VoteAnswerCommand *>(cmd.get())->options == std::vector<quint8>{1, 3};
                    } else if (cmd->head.type == VoteReply) {
                        noticed.insert(static_cast<BasicIntCommand *>(cmd.get())->value);
                    }
                }
            }
            return copies + int(noticed.size());
        };
        QTRY_COMPARE(collect(), 20);
        QVERIFY(copiesIntact);
        QCOMPARE(std::set<int>(noticed.begin(), noticed.end()), ranks);
        QCOMPARE(int(noticed.size()), 10);
    }

    // Many seats answer at the same moment, each from its own channel thread: every accepted
    // answer gets its own rank, 1 to N, none twice. Driven without sockets, so only the receive
    // step's own locking is exercised.
    void ranksFromManyThreads_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::newRow("responder") << int(KindResponder) << int(ResponderAnswer);
        QTest::newRow("vote") << int(KindVote) << int(VoteAnswer);
        QTest::newRow("true/false") << int(KindTrueOrFalse) << int(TrueOrFalseAnswer);
    }

    void ranksFromManyThreads()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        constexpr int Rows = 6, Columns = 10, Threads = 6;
        LinkSession session(Rows, Columns);
        session.registerSeats();
        std::vector<std::unique_ptr<FakeSeatChannel>> channels;
        for (auto &s : session.seats)
            channels.emplace_back(new FakeSeatChannel(boxesOf(*s), s->position));
        session.worker.beginVorelind(kind);
        session.worker.setVoteOptionCount(4);
        session.worker.setAnswering(true);
        const quint32 number = quint32(session.worker.vorelindNumber());

        std::mutex gate;
        std::condition_variable go;
        bool started = false;
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&, t] {
                {
                    std::unique_lock<std::mutex> lock(gate);
                    go.wait(lock, [&] { return started; });
                }
                for (size_t i = size_t(t); i < channels.size(); i += Threads) {
                    VoteAnswerCommand vote;
                    BasicIntCommand plainAnswer;
                    BasicCommand &a = code == VoteAnswer ? static_cast<BasicCommand &>(vote) : plainAnswer;
                    a.head.type = quint32(code);
                    a.head.number = number;
                    vote.options = {1, 2};
                    plainAnswer.value = 1;
                    channels[i]->receive(session.worker, a);
                }
            });
        }
        {
            std::lock_guard<std::mutex> lock(gate);
            started = true;
        }
        go.notify_all();
        for (auto &t : threads)
            t.join();

        std::multiset<int> ranks;
        for (auto &c : channels) {
            const auto frames = c->frames();
            QCOMPARE(int(frames.size()), 1);
            QCOMPARE(SeatClient::codeOf(frames.front()), quint32(code) + 1);
            ranks.insert(intValueOf(frames.front()));
        }
        std::multiset<int> expected;
        for (int r = 1; r <= Rows * Columns; ++r)
            expected.insert(r);
        QCOMPARE(ranks, expected);
    }

    // A reply the link could not carry is still kept: the seat gets its answer and rank, and its
    // sign-in, with the replay at its next login.
    void replyKeptWhenTheSendFails()
    {
        LinkSession session(1, 1);
        session.registerSeats();
        SeatStub &seat = session.seat(1, 1);
        FakeSeatChannel channel(boxesOf(seat), seat.position);
        channel.sendWorks = false;
        seat.vorelind.open();
        seat.signIn.open();

        session.worker.beginVorelind(KindResponder);
        session.worker.setAnswering(true);
        const quint32 number = quint32(session.worker.vorelindNumber());
        auto *open = new BasicCommand;
        open->head.type = ResponderOpen;
        open->head.number = number;
        QVERIFY(open->write());
        seat.vorelind.post(open);
        QVERIFY(seat.vorelind.take());
        BasicIntCommand responder;
        responder.head.type = ResponderAnswer;
        responder.head.number = number;
        channel.receive(session.worker, responder);

        session.worker.beginSignIn();
        auto *start = new BasicCommand;
        start->head.type = SignInStart;
        start->head.number = quint32(session.worker.signInNumber());
        QVERIFY(start->write());
        seat.signIn.post(start);
        QVERIFY(seat.signIn.take());
        BasicCommand signIn;
        signIn.head.type = SignIn;
        signIn.head.number = quint32(session.worker.signInNumber());
        channel.receive(session.worker, signIn);
        QCOMPARE(int(channel.frames().size()), 2);

        seat.vorelind.close();
        seat.signIn.close();
        seat.vorelind.open();
        seat.signIn.open();
        QStringList replayed;
        for (BasicCommand *c = seat.vorelind.take(); c; c = seat.vorelind.take())
            replayed << QStringLiteral("%1#%2").arg(c->head.type).arg(c->head.number);
        for (BasicCommand *c = seat.signIn.take(); c; c = seat.signIn.take())
            replayed << QStringLiteral("%1#%2").arg(c->head.type).arg(c->head.number);
        QCOMPARE(replayed, (QStringList{"81#1", "84#1", "85#1", "191#1", "193#1"}));
    }

    // A stop whose wait ran out leaves the session's thread alive: a new start is refused until
    // that thread has ended, so the backlog gate a channel may still hold is not replaced.
    void startAfterAStopThatCouldNotJoin()
    {
        BlockingSeatFile files;
        LinkSession session(1, 1);
        session.registerSeats();
        session.worker.setStopWait(100);
        QVERIFY(session.worker.start(QStringLiteral("127.0.0.1"), 1, 1, &session.clocker, &files));
        QTRY_VERIFY(session.worker.seatPort() != 0);
        FlushGate *gate = session.worker.flushGate();
        QVERIFY(gate);

        // The login's chart lookup holds the channel thread, and with it the session's thread.
        SeatClient client;
        QVERIFY(client.connectTo(session.worker.seatPort()));
        QVERIFY(client.sendRaw(makeLogin(1, 1)));
        QVERIFY(files.waitEntered());
        // The seats' boxes may still be reached: their owner must keep them.
        QVERIFY(!session.worker.stop());
        QVERIFY(!session.worker.isSessionRunning());
        QVERIFY(session.worker.QThread::isRunning());

        QVERIFY(!session.worker.start(QStringLiteral("127.0.0.1"), 1, 1, &session.clocker, &files));
        QVERIFY(!session.worker.isSessionRunning());
        QCOMPARE(session.worker.flushGate(), gate);

        files.release();
        QTRY_VERIFY_WITH_TIMEOUT(!session.worker.QThread::isRunning(), 15000);
        QVERIFY(session.worker.stop());
        QVERIFY(!session.worker.flushGate());
        QCOMPARE(session.worker.seatPort(), quint16(0));

        // Once it has ended, the next session starts as usual.
        QVERIFY(session.worker.start(QStringLiteral("127.0.0.1"), 1, 1, &session.clocker, &session.files));
        QTRY_VERIFY(session.worker.seatPort() != 0);
        SeatClient next;
        QVERIFY(logIn(next, session.worker.seatPort(), 1, 1));
    }

    void answerStep_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("answering");
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<int>>("values");     // per answer: int value, or vote option list size marker
        QTest::addColumn<QList<int>>("replies");
        QTest::addColumn<int>("queued");            // commands the tick receives

        // Responder: ranks from 1; 0 when not accepted.
        QTest::newRow("responder ranks") << int(KindResponder) << true << int(ResponderAnswer) << QList<int>{5, 5}
                                         << QList<int>{1, 2} << 2;
        QTest::newRow("responder, answering off") << int(KindResponder) << false << int(ResponderAnswer)
                                                  << QList<int>{5} << QList<int>{0} << 0;
        QTest::newRow("responder while a vote runs") << int(KindVote) << true << int(ResponderAnswer)
                                                     << QList<int>{5} << QList<int>{0} << 0;
        // True/false: value 1 gets rank 1, a negative value 0 without using a rank.
        QTest::newRow("true/false") << int(KindTrueOrFalse) << true << int(TrueOrFalseAnswer)
                                    << QList<int>{-1, 1, 0} << QList<int>{0, 1, 2} << 6;
        QTest::newRow("true/false, answering off") << int(KindTrueOrFalse) << false << int(TrueOrFalseAnswer)
                                                   << QList<int>{1} << QList<int>{-2} << 0;
    }

    void answerStep()
    {
        QFETCH(int, kind);
        QFETCH(bool, answering);
        QFETCH(int, code);
        QFETCH(QList<int>, values);
        QFETCH(QList<int>, replies);
        QFETCH(int, queued);

        LinkSession session(1, 3);
        QVERIFY(session.start());
        std::vector<std::unique_ptr<SeatClient>> clients;
        for (int i = 0; i < values.size(); ++i) {
            clients.emplace_back(new SeatClient);
            QVERIFY(logIn(*clients.back(), session.worker.seatPort(), 1, i + 1));
        }
        session.worker.beginVorelind(kind);
        session.worker.setAnswering(answering);
        for (int i = 0; i < values.size(); ++i) {
            BasicIntCommand a;
            a.head.type = quint32(code);
            a.head.number = quint32(session.worker.vorelindNumber());
            a.value = values[i];
            QVERIFY(clients[size_t(i)]->send(a));
            QCOMPARE(intValueOf(clients[size_t(i)]->waitFor(quint32(code) + 1)), replies[i]);
        }
        // The reply goes out before the hand-over to the tick, so the queue may trail it.
        int got = 0;
        auto collect = [&] {
            for (auto &s : session.seats)
                for (auto &cmd : s->drain())
                    if (cmd->head.type != Login)
                        ++got;
            return got;
        };
        QTRY_COMPARE(collect(), queued);
    }

    void voteAnswerForms()
    {
        LinkSession session(1, 4);
        QVERIFY(session.start());
        std::vector<std::unique_ptr<SeatClient>> clients;
        for (int i = 0; i < 4; ++i) {
            clients.emplace_back(new SeatClient);
            QVERIFY(logIn(*clients.back(), session.worker.seatPort(), 1, i + 1));
        }
        session.worker.beginVorelind(KindVote);
        session.worker.setVoteOptionCount(3);
        session.worker.setAnswering(true);
        auto answerOf = [&](int seat, std::vector<quint8> options) {
            VoteAnswerCommand vote;
            vote.head.type = VoteAnswer;
            vote.head.number = quint32(session.worker.vorelindNumber());
            vote.options = std::move(options);
            clients[size_t(seat)]->send(vote);
            return intValueOf(clients[size_t(seat)]->waitFor(VoteReply));
        };
        QCOMPARE(answerOf(0, {}), 0);          // accepted without options, no rank used
        QCOMPARE(answerOf(1, {2, 2}), -2);     // a repeated index is refused
        QCOMPARE(answerOf(2, {3}), -2);        // beyond the question's options
        QCOMPARE(answerOf(1, {0, 2}), 1);      // the refused seat may still answer
        QCOMPARE(answerOf(2, {1}), 2);
        QCOMPARE(answerOf(0, {1}), -1);
        // After the activity ends, the same seats may answer the next one.
        session.worker.endVorelind();
        QCOMPARE(session.dispatch.dispatched.load(), 1);
        session.worker.beginVorelind(KindVote);
        session.worker.setAnswering(true);
        QCOMPARE(answerOf(2, {0}), 1);
    }

    void vorelindClaim()
    {
        const auto ownedWorker = std::make_unique<SeatHostWorker>(VersionHigh, VersionLow);
        SeatHostWorker &worker = *ownedWorker;
        QSignalSpy changed(&worker, &SeatHostWorker::vorelindChanged);
        worker.beginVorelind(KindVote);
        worker.beginVorelind(KindVote);
        worker.beginVorelind(KindResponder);
        QCOMPARE(worker.vorelindNumber(), 1);
        QCOMPARE(worker.vorelindKind(), int(KindVote));
        QCOMPARE(changed.count(), 3);
        worker.endVorelind();
        QCOMPARE(worker.vorelindKind(), 0);
        worker.beginVorelind(KindResponder);
        QCOMPARE(worker.vorelindNumber(), 2);
    }

    void signInOrders()
    {
        LinkSession session(1, 3);
        QVERIFY(session.start());
        std::vector<std::unique_ptr<SeatClient>> clients;
        for (int i = 0; i < 3; ++i) {
            clients.emplace_back(new SeatClient);
            QVERIFY(logIn(*clients.back(), session.worker.seatPort(), 1, i + 1));
        }
        auto signIn = [&](int seat, quint32 n) {
            BasicCommand s;
            s.head.type = SignIn;
            s.head.number = n;
            clients[size_t(seat)]->send(s);
            return intValueOf(clients[size_t(seat)]->waitFor(SignInReply));
        };
        QCOMPARE(signIn(0, 0), 0);   // no sign-in has opened
        QCOMPARE(signIn(0, 1), 0);   // not open yet
        session.worker.beginSignIn();
        QCOMPARE(session.worker.signInNumber(), 1);
        QCOMPARE(signIn(1, 1), 1);
        QCOMPARE(signIn(0, 1), 2);
        QCOMPARE(signIn(1, 1), -1);
        QCOMPARE(signIn(2, 2), 0);   // another round's number
        session.worker.endSignIn();
        QCOMPARE(signIn(2, 1), 0);   // closed: refused even with the right number
        session.worker.beginSignIn();
        QCOMPARE(signIn(2, 2), 1);   // a new round counts from 1
        int notices = 0;
        auto collect = [&] {
            for (auto &s : session.seats)
                for (auto &cmd : s->drain())
                    if (cmd->head.type == SignInReply)
                        ++notices;
            return notices;
        };
        QTRY_COMPARE(collect(), 3);
    }

    // What the sign-in and name boxes hold reaches a seat again after it lost its link and
    // logged in anew: the sign-in round started while it was away, and a name changed meanwhile.
    void signInAndNameReplayedAfterRelogin()
    {
        LinkSession session(1, 1);
        QVERIFY(session.start());
        SeatStub &seat = session.seat(1, 1);
        auto signInStart = [](quint32 number) {
            auto *start = new BasicCommand;
            start->head.type = SignInStart;
            start->head.number = number;
            start->write();
            return start;
        };
        auto name = [](const QString &text, int revision) {
            auto *n = new CoopNameCommand;
            n->head.type = CoopName;
            n->position = SeatPosition{1, 1};
            n->name.setText(text);
            n->revision = revision;
            n->write();
            return n;
        };
        {
            SeatClient first;
            QVERIFY(logIn(first, session.worker.seatPort(), 1, 1));
            seat.signIn.post(signInStart(1));
            QCOMPARE(numberOf(first.waitFor(SignInStart)), quint32(1));
        }
        QTRY_VERIFY(!seat.signIn.isOpen());
        QTRY_VERIFY(!seat.coopName.isOpen());
        seat.signIn.post(signInStart(2));
        seat.coopName.post(name(QStringLiteral("Lin"), 5));

        SeatClient second;
        QVERIFY(logIn(second, session.worker.seatPort(), 1, 1));
        QCOMPARE(numberOf(second.waitFor(SignInStart)), quint32(2));
        QVERIFY(!second.waitFor(CoopName).isEmpty());
    }

    void keepAliveAndDrop()
    {
        LinkSession session(1, 1);
        QVERIFY(session.start());
        SeatClient client;
        QVERIFY(logIn(client, session.worker.seatPort(), 1, 1));
        QVERIFY(!client.waitFor(LoginConfirm).isEmpty());

        // Quiet for more than 12 s: the central sends a header-only code 0. The channel may note
        // the time of its last write a moment after the seat already read it, so if the first
        // step finds that note at 12001, a second one still stays short of the 25 s drop.
        session.linkNow = 12001;
        QByteArray keepAlive = client.waitFor(KeepAlive, 2000);
        if (keepAlive.isEmpty()) {
            session.linkNow = 24002;
            keepAlive = client.waitFor(KeepAlive);
        }
        QCOMPARE(keepAlive.toHex(), QByteArray("0000000000000000"));

        // A seat that sends only keep-alives stays connected. Each step moves the link clock past
        // the central's own keep-alive time, so the central's next keep-alive shows that the link
        // was checked at the new time and kept; four steps span far more than the 25 s of silence
        // a link may have.
        BasicCommand ping;
        ping.head.type = KeepAlive;
        const qint64 base = session.linkNow.load();
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(client.send(ping));
            session.linkNow = base + i * 12001;
            QVERIFY2(!client.waitFor(KeepAlive).isEmpty(), qPrintable(QStringLiteral("step %1").arg(i)));
        }
        SeatStub &seat = session.seat(1, 1);
        seat.drain();
        // Silent for more than 25 s: dropped, and the tick hears the seat went offline.
        session.linkNow = session.linkNow.load() + 25001;
        QVERIFY(client.waitClosed());
        QTRY_VERIFY(!seat.context.inbound().isEmpty());
        auto queued = seat.drain();
        QCOMPARE(queued.back()->head.type, quint32(LoggedOut));
        QTRY_COMPARE(session.worker.linkedCount(), 0);
        QCOMPARE(seat.context.channelId(), 0);
    }

    void framing()
    {
        LinkSession session(1, 1);
        QVERIFY(session.start());
        SeatClient client;
        QVERIFY(logIn(client, session.worker.seatPort(), 1, 1));
        SeatStub &seat = session.seat(1, 1);
        QTRY_VERIFY(!seat.context.inbound().isEmpty());
        seat.drain();

        // An empty payload and one shorter than HeadData are dropped; the link stays up.
        QVERIFY(client.sendRaw(QByteArray::fromHex("0000" "0003" "000000")));
        BasicCommand hands;
        hands.head.type = HandsUp;
        hands.head.number = 4;
        // A frame split across two reads.
        const QByteArray whole = SeatClient::framed(hands);
        QVERIFY(client.sendRaw(whole.left(5)));
        QTest::qWait(50);
        QVERIFY(client.sendRaw(whole.mid(5)));
        QTRY_COMPARE(seat.context.inbound().count(), 1);
        QCOMPARE(session.worker.parseErrorCount(), 1);
        auto queued = seat.drain();
        QCOMPARE(queued.front()->head.number, 4u);
        QCOMPARE(queued.front()->linkNumber, 1);

        // A length prefix of the framer's limit ends the link.
        QVERIFY(client.sendRaw(QByteArray::fromHex("EA5E")));
        QVERIFY(client.waitClosed());
    }

    // What a seat sends carries the number the central's questions to that seat went out with
    // (its direct queue's): every seat's, not only the first one's, and a new one after a
    // re-login, so an answer left over from the old link is not taken for one on the new link.
    void commandsCarryTheirSeatsLinkNumber()
    {
        LinkSession session(1, 3);
        QVERIFY(session.start());
        BasicCommand hands;
        hands.head.type = HandsUp;
        QList<int> numbers;
        auto sendFrom = [&](SeatClient &client, int column) {
            QVERIFY(logIn(client, session.worker.seatPort(), 1, column));
            SeatStub &seat = session.seat(1, column);
            QTRY_VERIFY(!seat.context.inbound().isEmpty());
            seat.drain();
            QVERIFY(client.send(hands));
            QTRY_VERIFY(!seat.context.inbound().isEmpty());
            const auto queued = seat.drain();
            QCOMPARE(queued.front()->head.type, quint32(HandsUp));
            QCOMPARE(queued.front()->linkNumber, seat.direct.linkNumber());
            numbers << seat.direct.linkNumber();
        };
        SeatClient first, second;
        sendFrom(first, 1);
        sendFrom(second, 2);
        {
            SeatClient third;
            sendFrom(third, 3);
        }
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(!session.seat(1, 3).direct.isOpen());
        session.seat(1, 3).drain();
        SeatClient again;
        sendFrom(again, 3);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(QSet<int>(numbers.begin(), numbers.end()).size(), 4);
    }

    void flushLimit()
    {
        LinkSession session(1, 7);
        QVERIFY(session.start());
        // Each seat has a backlog of names kept while it was away.
        for (auto &s : session.seats) {
            for (int i = 1; i <= 60; ++i) {
                auto *name = new CoopNameCommand;
                name->head.type = CoopName;
                name->head.number = quint32(i);
                name->position = SeatPosition(1, quint8(i));
                name->name.setText(QStringLiteral("seat %1").arg(i));
                name->write();
                s->coopName.post(name);
            }
        }
        FlushGate *gate = session.worker.flushGate();
        QVERIFY(gate);
        // Hold every token: seven seats log in at once, none may flush yet. Each seat has its own
        // address, as in a classroom: seven logins from one address would meet that address's bound
        // on connections waiting for admission, which refuses a newcomer while the others are judged.
        for (int i = 0; i < 5; ++i)
            QVERIFY(gate->tryAcquire());
        std::vector<std::unique_ptr<SeatClient>> clients;
        for (int i = 0; i < 7; ++i) {
            clients.emplace_back(new SeatClient);
            QVERIFY(clients.back()->connectTo(session.worker.seatPort(), QStringLiteral("127.0.0.%1").arg(30 + i)));
            QVERIFY(clients.back()->sendRaw(makeLogin(1, i + 1)));
        }
        for (auto &c : clients)
            QVERIFY(resultOf(c->waitFor(LoginResult)).result > 0);
        // Every sender reached the gate and waits at it; none wrote a name or its confirmation.
        QTRY_COMPARE(gate->waitingCount(), 7);
        for (auto &c : clients) {
            QVERIFY(c->waitFor(LoginConfirm, 0).isEmpty());
            QVERIFY(c->waitFor(CoopName, 0).isEmpty());
        }
        for (int i = 0; i < 5; ++i)
            gate->release();
        for (auto &c : clients) {
            QVERIFY(!c->waitFor(LoginConfirm).isEmpty());
            // The confirmation comes after the whole backlog.
            int names = 0;
            for (quint32 code : c->received)
                names += code == CoopName ? 1 : 0;
            QCOMPARE(names, 60);
            QCOMPARE(c->received.back(), quint32(LoginConfirm));
        }
        QVERIFY(gate->peak() <= 5);
        QCOMPARE(gate->inUse(), 0);
        QCOMPARE(gate->waitingCount(), 0);
    }

    void logoutReachesSeat()
    {
        LinkSession session(1, 1);
        QVERIFY(session.start());
        SeatClient client;
        QVERIFY(logIn(client, session.worker.seatPort(), 1, 1));
        QVERIFY(!client.waitFor(LoginConfirm).isEmpty());
        SeatStub &seat = session.seat(1, 1);
        const int channel = seat.context.channelId();
        auto *logout = new BasicCommand;
        logout->head.type = LoggedOut;
        logout->write();
        QVERIFY(seat.direct.post(logout));
        emit session.worker.toDisconnect(channel);
        QVERIFY(!client.waitFor(LoggedOut).isEmpty());
        QVERIFY(client.waitClosed());
    }

    void cameraReportTurns()
    {
        LinkSession session(1, 7);
        QVERIFY(session.start());
        std::vector<std::unique_ptr<SeatClient>> clients;
        for (int i = 0; i < 7; ++i) {
            clients.emplace_back(new SeatClient);
            QVERIFY(logIn(*clients.back(), session.worker.seatPort(), 1, i + 1));
            QVERIFY(!clients.back()->waitFor(LoginConfirm).isEmpty());
        }
        BasicCommand pending;
        pending.head.type = CameraPending;
        // A sign-in outside any round is answered at once on the same channel, after anything the
        // frames before it brought: a seat that has that answer and no grant was not granted.
        auto notGranted = [](SeatClient &c) {
            BasicCommand signIn;
            signIn.head.type = SignIn;
            return c.send(signIn) && !c.waitFor(SignInReply).isEmpty() && c.waitFor(CameraReportGrant, 0).isEmpty();
        };
        CameraReportContext *turns = session.worker.cameraReports();
        // Five report at a time; the other two wait their turn, in the order they asked.
        for (int i = 0; i < 5; ++i) {
            QVERIFY(clients[size_t(i)]->send(pending));
            QVERIFY(!clients[size_t(i)]->waitFor(CameraReportGrant).isEmpty());
        }
        QVERIFY(clients[5]->send(pending));
        QVERIFY(notGranted(*clients[5]));
        QVERIFY(clients[6]->send(pending));
        QVERIFY(notGranted(*clients[6]));
        QCOMPARE(turns->waitingCount(), 2);
        // A finished report hands the turn to the longest waiting seat...
        CameraReportCommand report;
        report.head.type = CameraReport;
        QVERIFY(clients[0]->send(report));
        QVERIFY(!clients[5]->waitFor(CameraReportGrant).isEmpty());
        QCOMPARE(turns->waitingCount(), 1);
        QCOMPARE(turns->admittedCount(), 5);
        QVERIFY(notGranted(*clients[6]));
        // ...and so does a seat that goes offline while reporting.
        clients[1]->socket.disconnectFromHost();
        QVERIFY(!clients[6]->waitFor(CameraReportGrant).isEmpty());
        QTRY_VERIFY(session.seat(1, 1).context.inbound().count() >= 2);
    }

    void channelIds()
    {
        ChannelIdRecorder recorder;
        SeatHost host(&recorder);
        QVERIFY(host.listen(QStringLiteral("127.0.0.1"), 0));
        BasicCommand hands;
        hands.head.type = HandsUp;
        auto connectOne = [&](SeatClient &c) {
            const int before = recorder.taken().size();
            if (!c.connectTo(host.port()) || !c.send(hands))
                return -1;
            QDeadlineTimer deadline(5000);
            while (recorder.taken().size() == before && !deadline.hasExpired())
                QTest::qWait(5);
            return recorder.taken().size() > before ? recorder.taken().last() : -1;
        };
        host.setNextId(INT_MAX);
        SeatClient a, b, c;
        QCOMPARE(connectOne(a), INT_MAX);
        QCOMPARE(connectOne(b), 1);          // after the largest int the ids start at 1 again
        host.setNextId(1);
        QCOMPARE(connectOne(c), 2);          // skipping an id still in use
        QCOMPARE(host.channelCount(), 3);
        host.close();
        QVERIFY(a.waitClosed());
    }

    void stopWithFullInbound()
    {
        LinkSession session(1, 1);
        QVERIFY(session.start());
        SeatClient client;
        QVERIFY(logIn(client, session.worker.seatPort(), 1, 1));
        // Nobody drains the ring: the channel thread ends up waiting for room.
        QByteArray burst;
        for (int i = 0; i < 300; ++i) {
            BasicCommand hands;
            hands.head.type = HandsUp;
            hands.head.number = quint32(i);
            burst += SeatClient::framed(hands);
        }
        QVERIFY(client.sendRaw(burst));
        SeatStub &seat = session.seat(1, 1);
        QTRY_COMPARE(seat.context.inbound().freeSpace(), 0);
        QTRY_VERIFY(session.dispatch.instructed.load() > 0);
        session.worker.stop();
        QVERIFY(!session.worker.isSessionRunning());
        QVERIFY(!session.worker.QThread::isRunning());
        QCOMPARE(session.worker.seatPort(), quint16(0));
        QVERIFY(client.waitClosed());
    }
};

QTEST_GUILESS_MAIN(tst_SeatHostWorker)
#include "tst_SeatHostWorker.moc"
