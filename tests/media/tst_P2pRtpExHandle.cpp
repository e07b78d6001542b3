// The central's relay planner on a stepped clock: who repairs from the sender and who from a
// peer, re-planning on a 3-point change, a seat that leaves, the central's own budget, merged
// key-frame wishes, seats that have not announced their relay, a seat switched to another
// stream, and a seat whose announcement came before the planner took it.
#include "media/nack/NackCallback.h"
#include "media/nack/RtpNackLinkWorker.h"
#include "media/relay/P2pRtpExHandle.h"
#include "media/rtp/RtpConst.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/ContextChannel.h"
#include "net/base/DispatchCounter.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"

#include <QtTest>

#include <memory>
#include <vector>

class tst_P2pRtpExHandle : public QObject
{
    Q_OBJECT

private slots:
    void twelveSeatsTenDirect();
    void replanOnThreePoints_data();
    void replanOnThreePoints();
    void placedSeatLeaves();
    void rootTakesNoChildWithoutBudget_data();
    void rootTakesNoChildWithoutBudget();
    void keyFrameWishesMerged_data();
    void keyFrameWishesMerged();
    void reportWithoutRelayValueIgnored();
    void seatSwitchedToAnotherStream();
    void seatAnnouncedBeforeItWasAdded_data();
    void seatAnnouncedBeforeItWasAdded();
    void runningPlannerSleepsUntilReportsOrWish_data();
    void runningPlannerSleepsUntilReportsOrWish();
};

namespace {

constexpr quint32 Activity = 7;
constexpr quint16 SenderPort = 5000;
const QString Central = QStringLiteral("10.9.0.1");

struct Seat
{
    Seat(int index, const QString &local)
        : key(quint16((1 << 8) | index))
    {
        channel.localAddress = local;
        channel.peerAddress = QStringLiteral("10.9.0.%1").arg(index + 10);
        channel.reportPort = quint16(6000 + index);
        direct.open(1);
    }
    ~Seat() { direct.close(); }

    void report(int percent, bool extended = true, quint32 type = WireConst::RtpReport, quint32 activity = Activity)
    {
        auto *r = new RtpReportCommand;
        r->head.type = type;
        r->head.number = activity;
        r->expected = 100;
        r->received = quint32(percent);
        r->hasExtra = extended;
        r->port = channel.reportPort;
        r->extra = extended ? 0xAB : 0;
        channel.postRtpReport(r);
    }
    // The peers the planner told this seat, oldest first, as "address:port".
    QStringList told()
    {
        QStringList out;
        while (BasicCommand *c = direct.take()) {
            if (c->head.type == WireConst::RtpPeer) {
                auto *peer = static_cast<RtpPeerCommand *>(c);
                out << QStringLiteral("%1:%2").arg(peer->address.toString()).arg(peer->port);
            } else {
                out << QStringLiteral("code %1").arg(c->head.type);
            }
            delete c;
        }
        return out;
    }

    quint16 key;
    ContextChannel channel;
    CallbackDirect direct;
};

struct Clock
{
    qint64 ms = 50000;
    RtpStockClock fn() { return [this] { return ms; }; }
};

struct Class
{
    explicit Class(int count, ContextChannel *senderChannel = nullptr, CallbackDirect *senderDirect = nullptr)
        : planner(&budget, clock.fn())
    {
        planner.reset(Activity, senderChannel, senderDirect, SenderPort);
        for (int i = 1; i <= count; ++i)
            add(Central);
    }
    ~Class() { planner.reset(0, nullptr, nullptr, 0); }

    // A seat linked to the central that this planner does not plan yet.
    Seat &make(const QString &local)
    {
        seats.push_back(std::make_unique<Seat>(int(seats.size()) + 1, local));
        return *seats.back();
    }
    Seat &add(const QString &local)
    {
        Seat &s = make(local);
        planner.addSeat(s.key, &s.channel, &s.direct);
        return s;
    }
    Seat &seat(int i) { return *seats[size_t(i - 1)]; }

    DispatchCounter budget;
    Clock clock;
    P2pRtpExHandle planner;
    std::vector<std::unique_ptr<Seat>> seats;
};

QString fromSender() { return QStringLiteral("%1:%2").arg(Central).arg(SenderPort); }
QString relay(const Seat &s) { return QStringLiteral("%1:%2").arg(s.channel.peerAddress).arg(s.channel.reportPort); }

} // namespace

void tst_P2pRtpExHandle::twelveSeatsTenDirect()
{
    Class c(12);
    // A thirteenth seat reaches the central over another of its addresses and reports worst.
    Seat &elsewhere = c.add(QStringLiteral("192.168.5.1"));
    for (int i = 1; i <= 12; ++i)
        c.seat(i).report(101 - i); // 100, 99, ..., 89
    elsewhere.report(50);
    QVERIFY(c.planner.pass());

    QCOMPARE(c.planner.directKeys().size(), 10);
    for (int i = 1; i <= 10; ++i) {
        QCOMPARE(c.seat(i).told(), QStringList{fromSender()});
        QCOMPARE(c.planner.entry(c.seat(i).key)->state, int(P2pRtpExHandle::Placed));
        QCOMPARE(c.seat(i).channel.rtpStatistics().assignedPercent, 101 - i);
    }
    // The two below the ten hang below the direct seats with the fewest children, one each.
    QCOMPARE(c.seat(11).told(), QStringList{relay(c.seat(1))});
    QCOMPARE(c.seat(12).told(), QStringList{relay(c.seat(2))});
    QCOMPARE(c.planner.entry(c.seat(11).key)->parent->key, c.seat(1).key);
    // No relay shares the other seat's address: it stays a candidate without a peer.
    QVERIFY(c.planner.isCandidate(elsewhere.key));
    QVERIFY(elsewhere.told().isEmpty());
    QCOMPARE(c.budget.count(), 0);
    // Nothing new: nothing planned.
    QVERIFY(!c.planner.pass());
}

void tst_P2pRtpExHandle::replanOnThreePoints_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("replanned");
    QTest::newRow("97 -> 95: no new plan") << 95 << false;
    QTest::newRow("97 -> 99: no new plan") << 99 << false;
    QTest::newRow("97 -> 94: new plan") << 94 << true;
    QTest::newRow("97 -> 100: new plan") << 100 << true;
}

void tst_P2pRtpExHandle::replanOnThreePoints()
{
    QFETCH(int, percent);
    QFETCH(bool, replanned);
    Class c(3);
    c.seat(1).report(98);
    c.seat(2).report(97);
    c.seat(3).report(96);
    QVERIFY(c.planner.pass());
    QCOMPARE(c.planner.plans(), 1);
    c.seat(2).report(percent);
    QCOMPARE(c.planner.pass(), replanned);
    QCOMPARE(c.planner.plans(), replanned ? 2 : 1);
    QCOMPARE(c.seat(2).channel.rtpStatistics().percent, percent);
}

void tst_P2pRtpExHandle::placedSeatLeaves()
{
    Class c(12);
    for (int i = 1; i <= 12; ++i)
        c.seat(i).report(101 - i);
    QVERIFY(c.planner.pass());
    for (int i = 1; i <= 12; ++i)
        c.seat(i).told();
    QCOMPARE(c.planner.entry(c.seat(11).key)->parent->key, c.seat(1).key);

    // The relay's link closes: its child is placed again (seat 11 is now among the ten best).
    c.seat(1).channel.close();
    QVERIFY(c.planner.pass());
    QCOMPARE(c.planner.entry(c.seat(1).key)->state, int(P2pRtpExHandle::Candidate));
    QVERIFY(!c.planner.isCandidate(c.seat(1).key));
    QCOMPARE(c.seat(1).channel.rtpStatistics().percent, 0);
    QCOMPARE(c.seat(11).told(), QStringList{fromSender()});
    QVERIFY(c.planner.directKeys().contains(c.seat(11).key));
    QCOMPARE(c.planner.directKeys().size(), 10);

    // Removing a relay tells its child it has no peer until the next plan.
    QVERIFY(c.planner.entry(c.seat(12).key)->parent);
    const quint16 parent = c.planner.entry(c.seat(12).key)->parent->key;
    QVERIFY(c.planner.removeSeat(parent));
    QCOMPARE(c.seat(12).told(), QStringList{QStringLiteral(":0")});
    QVERIFY(c.planner.isCandidate(c.seat(12).key));
    QVERIFY(!c.planner.entry(parent));
    QVERIFY(c.planner.pass());
    QCOMPARE(c.seat(12).told(), QStringList{fromSender()});
}

void tst_P2pRtpExHandle::rootTakesNoChildWithoutBudget_data()
{
    QTest::addColumn<int>("held"); // units of the central's budget already in use
    QTest::addColumn<bool>("belowRoot");
    QTest::newRow("9 units in use: the root takes the seat left over") << 9 << true;
    QTest::newRow("10 units in use: a seat relay takes it") << 10 << false;
}

void tst_P2pRtpExHandle::rootTakesNoChildWithoutBudget()
{
    QFETCH(int, held);
    QFETCH(bool, belowRoot);
    // A seat sends; the central receives it too and leads the plan as its root.
    Seat sending(40, Central);
    Class c(10, &sending.channel, &sending.direct);
    NackCallback book;
    RtpNackLinkWorker upstream(RtpConst::PayloadSize, &book);
    QVERIFY(c.planner.setUpstream(&upstream, 7000));
    QVERIFY(c.budget.tryAcquire(held));
    for (int i = 1; i <= 10; ++i)
        c.seat(i).report(100 - i);
    auto *own = new RtpReportCommand;
    own->head.type = WireConst::RtpReport;
    own->expected = 100;
    own->received = 100;
    own->hasExtra = true;
    own->extra = 1;
    QVERIFY(c.planner.rootReports().push(own));
    QVERIFY(c.planner.pass());

    QVERIFY(c.planner.directKeys().contains(0));
    QCOMPARE(c.planner.directKeys().size(), 10);
    const QString fromSeat = QStringLiteral("%1:%2").arg(sending.channel.peerAddress).arg(SenderPort);
    QCOMPARE(c.seat(1).told(), QStringList{fromSeat});
    Seat &last = c.seat(10);
    if (belowRoot) {
        QCOMPARE(last.told(), QStringList{QStringLiteral("%1:7000").arg(Central)});
        QCOMPARE(c.planner.entry(last.key)->parent->key, quint16(0));
        QCOMPARE(c.budget.count(), 10);
    } else {
        QCOMPARE(last.told(), QStringList{relay(c.seat(1))});
        QCOMPARE(c.budget.count(), 10);
    }
    // Dropping the central's own link gives its units back and leaves its child without a peer.
    QVERIFY(c.planner.clearUpstream());
    QCOMPARE(c.budget.count(), held);
    if (belowRoot)
        QCOMPARE(last.told(), QStringList{QStringLiteral(":0")});
}

void tst_P2pRtpExHandle::keyFrameWishesMerged_data()
{
    QTest::addColumn<QList<int>>("wishes"); // ms after the first
    QTest::addColumn<QList<int>>("sent");   // ms at which a 104 goes out
    QTest::newRow("0, 500, 900 -> one, after 1900") << QList<int>{0, 500, 900} << QList<int>{1901};
    QList<int> steady;
    for (int t = 0; t <= 6500; t += 500)
        steady << t;
    QTest::newRow("every 500 ms -> after 3000, then 3000 after the next wish") << steady << QList<int>{3001, 6501};
}

void tst_P2pRtpExHandle::keyFrameWishesMerged()
{
    QFETCH(QList<int>, wishes);
    QFETCH(QList<int>, sent);
    Seat sending(40, QStringLiteral("10.9.0.1"));
    Class c(3, &sending.channel, &sending.direct);
    for (int i = 1; i <= 3; ++i)
        c.seat(i).report(100);
    c.planner.pass();
    sending.told();

    const qint64 start = c.clock.ms;
    QList<int> at;
    for (int t = 0; t <= 8000; ++t) {
        c.clock.ms = start + t;
        if (wishes.contains(t))
            c.seat(1 + t % 3).report(100, true, WireConst::RtpReportKeyFrame);
        c.planner.pass();
        for (const QString &line : sending.told()) {
            QCOMPARE(line, QStringLiteral("code %1").arg(WireConst::KeyFrameRequest));
            at << t;
        }
    }
    QCOMPARE(at, sent);
}

void tst_P2pRtpExHandle::reportWithoutRelayValueIgnored()
{
    Class c(2);
    c.seat(1).report(90, false);
    QVERIFY(!c.planner.pass());
    QVERIFY(!c.planner.isCandidate(c.seat(1).key));
    QCOMPARE(c.seat(1).channel.rtpStatistics().percent, 0);
    c.seat(1).report(90, true);
    c.seat(1).report(80, false); // the value once announced stays
    QVERIFY(c.planner.pass());
    QCOMPARE(c.seat(1).channel.rtpStatistics().percent, 80);
    QCOMPARE(c.planner.directKeys(), QVector<quint16>{c.seat(1).key});
}

void tst_P2pRtpExHandle::seatSwitchedToAnotherStream()
{
    Class a(12);
    for (int i = 1; i <= 12; ++i)
        a.seat(i).report(101 - i);
    QVERIFY(a.planner.pass());
    for (int i = 1; i <= 12; ++i)
        a.seat(i).told();

    // Seat 1 (a relay for seat 11) now receives another stream, planned by another planner.
    DispatchCounter budget;
    P2pRtpExHandle other(&budget);
    other.reset(Activity + 1, nullptr, nullptr, 5100);
    Seat &moved = a.seat(1);
    QVERIFY(other.addSeat(moved.key, &moved.channel, &moved.direct));

    // The old planner lets it go and places its child anew.
    QVERIFY(a.planner.pass());
    QVERIFY(!a.planner.entry(moved.key));
    QCOMPARE(a.planner.seatCount(), 11);
    QCOMPARE(a.seat(11).told(), (QStringList{QStringLiteral(":0"), fromSender()}));
    // Ending the old stream leaves the seat's new exchange alone.
    a.planner.reset(0, nullptr, nullptr, 0);
    QVERIFY(moved.channel.isRtpExchangeOf(&other));
    moved.report(95, true, WireConst::RtpReport, Activity + 1);
    QVERIFY(other.pass());
    QCOMPARE(moved.told(), QStringList{QStringLiteral("%1:5100").arg(Central)});
    other.reset(0, nullptr, nullptr, 0);
}

void tst_P2pRtpExHandle::seatAnnouncedBeforeItWasAdded_data()
{
    // What reached the seat's link before the planner took the seat; after it, the seat sends
    // plain reports only (it announces its relay once per stream).
    QTest::addColumn<quint32>("earlyActivity");
    QTest::addColumn<bool>("earlyExtended");
    QTest::addColumn<bool>("closedBefore");
    QTest::addColumn<bool>("planned");
    QTest::newRow("announced before it was added: planned") << Activity << true << false << true;
    QTest::newRow("plain report before, never announced: not planned") << Activity << false << false << false;
    QTest::newRow("announced for another stream: not planned") << Activity + 1 << true << false << false;
    QTest::newRow("announced, then the link closed: not planned") << Activity << true << true << false;
}

void tst_P2pRtpExHandle::seatAnnouncedBeforeItWasAdded()
{
    QFETCH(quint32, earlyActivity);
    QFETCH(bool, earlyExtended);
    QFETCH(bool, closedBefore);
    QFETCH(bool, planned);

    // The central tells a seat of the stream before its own repair server listens; the seat may
    // announce its relay before the planner is set up.
    Class c(0);
    Seat &s = c.make(Central);
    s.report(90, earlyExtended, WireConst::RtpReport, earlyActivity);
    if (closedBefore)
        s.channel.close();
    QVERIFY(c.planner.addSeat(s.key, &s.channel, &s.direct));
    s.report(92, false);
    c.planner.pass();
    QCOMPARE(c.planner.directKeys(), planned ? QVector<quint16>{s.key} : QVector<quint16>{});
    QCOMPARE(s.told(), planned ? QStringList{fromSender()} : QStringList{});
}

void tst_P2pRtpExHandle::runningPlannerSleepsUntilReportsOrWish_data()
{
    QTest::addColumn<bool>("wish");

    QTest::newRow("a seat's report") << false;
    QTest::newRow("a key-frame wish falls due") << true;
}

// The planning thread sleeps (its idle bound here is an hour) until a seat's report comes or a
// merged key-frame wish falls due on its own clock, and stop ends the sleep at once.
void tst_P2pRtpExHandle::runningPlannerSleepsUntilReportsOrWish()
{
    QFETCH(bool, wish);

    Seat sending(40, Central);
    Seat seat(1, Central);
    DispatchCounter budget;
    P2pRtpExHandle planner(&budget);
    planner.reset(Activity, &sending.channel, &sending.direct, SenderPort);
    QVERIFY(planner.addSeat(seat.key, &seat.channel, &seat.direct));
    planner.setIdleBound(std::chrono::hours(1));
    QVERIFY(planner.start());
    QTest::qWait(20);

    seat.report(100);
    // A seat sends this stream: the planned seat fetches from it.
    const QString fromSendingSeat = QStringLiteral("%1:%2").arg(sending.channel.peerAddress).arg(SenderPort);
    QStringList toSeat;
    QTRY_COMPARE(toSeat += seat.told(), QStringList{fromSendingSeat});
    if (wish) {
        // Nothing comes after the wish: only the planner's own deadline sends the request.
        seat.report(100, true, WireConst::RtpReportKeyFrame);
        QStringList toSender;
        QTRY_VERIFY_WITH_TIMEOUT((toSender += sending.told()).contains(QStringLiteral("code %1").arg(WireConst::KeyFrameRequest)),
                                 10000);
    }

    QElapsedTimer stopping;
    stopping.start();
    planner.stop();
    QVERIFY2(stopping.elapsed() < 10000, "stop waited for the idle bound");
    planner.reset(0, nullptr, nullptr, 0);
}

QTEST_GUILESS_MAIN(tst_P2pRtpExHandle)
#include "tst_P2pRtpExHandle.moc"
