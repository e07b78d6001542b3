#include "TestDatabase.h"

#include "history/ILogClock.h"
#include "history/LogGlobal.h"
#include "history/LogItem.h"
#include "history/LogVoteActivity.h"
#include "history/LogVoteActivityOption.h"
#include "history/LogVoteActivitySubmit.h"
#include "net/wire/SeatComData.h"
#include "history/SessionTeam.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

class FakeClock : public ILogClock
{
public:
    qint64 wall = 0;
    qint64 mono = 0;
    qint64 wallMSecs() override { return wall; }
    qint64 monotonicMSecs() override { return mono; }
};

const QString announcementKey = QStringLiteral("0123456789abcdef0123456789abcdef"
                                               "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

qint64 wallAt(int msec)
{
    return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, msec)).toMSecsSinceEpoch();
}

qint64 identityOf(qint64 wall)
{
    return QDateTime::fromMSecsSinceEpoch(wall).toString(QStringLiteral("yyyyMMddhhmmsszzz")).toLongLong();
}

SessionTeam classTeam()
{
    SessionTeam team;
    team.name = QStringLiteral("Class 3");
    team.userName = QStringLiteral("Teacher");
    team.rowCount = 2;
    team.columnCount = 2;
    // Out of order on purpose: the session keeps its members by row, then column.
    team.seats = {{2, 1, QStringLiteral("Carol")}, {1, 2, QStringLiteral("Bob")}, {1, 1, QStringLiteral("Alice")}};
    return team;
}

// A session writer on a fresh database with a clock the test moves.
struct Writer
{
    Writer()
    {
        auto owned = std::make_unique<FakeClock>();
        clock = owned.get();
        clock->wall = wallAt(500);
        clock->mono = 10000;
        log.setClock(std::move(owned));
        log.setDatabase(db.db);
    }
    void beginCentral()
    {
        log.loadTeam(classTeam());
        log.beginSession(0, 0, 0);
    }

    TestDatabase db;
    LogGlobal log;
    FakeClock *clock = nullptr;
};

} // namespace

class tst_LogGlobal : public QObject
{
    Q_OBJECT

private slots:
    void firstSessionInEmptyDatabase();
    void identityCollisionMovesOn_data();
    void identityCollisionMovesOn();
    void batchesCountSessionsThatWrote();
    void resetForgetsPreviousSession();
    void sessionWithoutActivity_data();
    void sessionWithoutActivity();
    void oneActivitySessionInOrder();
    void seatNumbersFollowCentral();
    void seatAnnouncementWritesBeginOnce();
    void announcementKeyChecked_data();
    void announcementKeyChecked();
    void memberAndTeamChanges();
    void forcedFailureLeavesNoRows_data();
    void forcedFailureLeavesNoRows();
    void failedDetailsLeaveNoRows();
    void clockFollowsInjectedClock();
    void seatChartMatchesTeam();
};

void tst_LogGlobal::firstSessionInEmptyDatabase()
{
    Writer w;
    w.beginCentral();
    QCOMPARE(w.log.batch(), 1);
    QCOMPARE(w.log.identity(), identityOf(w.clock->wall));
    const auto entry = w.log.createLogItem(LogGlobal::SignInActivty, QString(), 0);
    QVERIFY(entry);
    QCOMPARE(entry->number(), 2);
    QCOMPARE(w.db.column("LogItem", "number"), QVariantList({1, 2}));
    QCOMPARE(w.db.column("LogItem", "logType"), QVariantList({1, 3}));
    QCOMPARE(w.db.column("LogItem", "logTime").first().toLongLong(), w.clock->wall);
    QCOMPARE(w.db.column("LogItem", "cooperation"), QVariantList({false, false}));
}

void tst_LogGlobal::identityCollisionMovesOn_data()
{
    QTest::addColumn<int>("msec");
    QTest::newRow("ms 500 -> identity + 1") << 500;
    QTest::newRow("ms 999 -> next second's digits") << 999;
}

void tst_LogGlobal::identityCollisionMovesOn()
{
    QFETCH(int, msec);
    Writer w;
    w.clock->wall = wallAt(msec);
    w.beginCentral();
    const qint64 first = w.log.identity();
    QVERIFY(w.log.createLogItem(LogGlobal::VoteActivty, QString(), 0));
    QVERIFY(w.log.endSession(0));

    // Same millisecond again: the start moves on until no entry carries the identity.
    w.beginCentral();
    QCOMPARE(w.log.identity(), identityOf(w.clock->wall + 1));
    if (msec < 999)
        QCOMPARE(w.log.identity(), first + 1);
    QCOMPARE(w.log.startTime().toMSecsSinceEpoch(), w.clock->wall + 1);
    QVERIFY(w.log.createLogItem(LogGlobal::VoteActivty, QString(), 0));

    w.beginCentral();
    QCOMPARE(w.log.identity(), identityOf(w.clock->wall + 2));
}

void tst_LogGlobal::batchesCountSessionsThatWrote()
{
    Writer w;
    w.beginCentral();
    QCOMPARE(w.log.batch(), 1);
    QVERIFY(w.log.createLogItem(LogGlobal::ResponderActivty, QString(), 0));
    QVERIFY(w.log.endSession(0));

    w.clock->wall += 60000;
    w.beginCentral();
    QCOMPARE(w.log.batch(), 2);
    QVERIFY(w.log.endSession(0));

    // The empty session left nothing behind, so its batch number is used again.
    w.clock->wall += 60000;
    w.beginCentral();
    QCOMPARE(w.log.batch(), 2);
    QVERIFY(w.log.createLogItem(LogGlobal::ResponderActivty, QString(), 0));

    // Another writer on the same database (the next start of the program) goes on from there.
    LogGlobal next;
    next.setDatabase(w.db.db);
    next.loadTeam(classTeam());
    next.beginSession(0, 0, 0);
    QCOMPARE(next.batch(), 3);
    QCOMPARE(w.db.column("LogItem", "batch"), QVariantList({1, 1, 1, 2, 2}));
}

void tst_LogGlobal::resetForgetsPreviousSession()
{
    Writer w;
    w.beginCentral();
    w.log.setAnnouncement(announcementKey);
    QVERIFY(w.log.createLogItem(LogGlobal::SignInActivty, QString(), 0));
    QVERIFY(w.log.endSession(0));

    // The next session shows no announcement and has another team.
    w.clock->wall += 60000;
    SessionTeam other;
    other.name = QStringLiteral("Class 4");
    other.rowCount = 1;
    other.columnCount = 1;
    w.log.resetSession(other.rowCount, other.columnCount, 0);
    w.log.beginSession(0, 0, 0);
    QVERIFY(w.log.createLogItem(LogGlobal::SignInActivty, QString(), 0));
    QCOMPARE(w.db.column("LogItem", "fileName", "logType = 1"), QVariantList({announcementKey, QString()}));
    QCOMPARE(w.db.column("LogTeam", "teamName"), QVariantList({"Class 3", ""}));
    QCOMPARE(w.db.count("LogMember", "batch = 2"), 0);
}

void tst_LogGlobal::sessionWithoutActivity_data()
{
    QTest::addColumn<int>("collected");
    QTest::addColumn<int>("entries");
    QTest::newRow("nothing collected -> no rows") << 0 << 0;
    QTest::newRow("one file collected -> Begin and End") << 1 << 2;
}

void tst_LogGlobal::sessionWithoutActivity()
{
    QFETCH(int, collected);
    QFETCH(int, entries);
    Writer w;
    QSignalSpy created(&w.log, &LogGlobal::created);
    w.beginCentral();
    w.log.setAnnouncement(announcementKey);
    w.clock->mono += 5000;
    QVERIFY(w.log.endSession(collected));

    QCOMPARE(w.db.count("LogItem"), entries);
    QCOMPARE(w.db.count("LogBegin"), entries / 2);
    QCOMPARE(w.db.count("LogTeam"), entries / 2);
    QCOMPARE(w.db.count("LogMember"), entries ? 3 : 0);
    QCOMPARE(w.db.count("LogEnd"), entries / 2);
    QCOMPARE(created.count(), entries / 2);
    if (entries) {
        QCOMPARE(w.db.column("LogItem", "logType"), QVariantList({1, 10}));
        QCOMPARE(w.db.column("LogEnd", "collectedCount"), QVariantList({1}));
        QCOMPARE(w.db.column("LogEnd", "duration"), QVariantList({5000}));
    }
}

void tst_LogGlobal::oneActivitySessionInOrder()
{
    Writer w;
    QSignalSpy created(&w.log, &LogGlobal::created);
    w.beginCentral();
    w.log.setAnnouncement(announcementKey);
    const qint64 start = w.clock->wall;
    const qint64 identity = w.log.identity();

    w.clock->mono += 1000;
    LogVoteActivity activity;
    activity.setTopic(QStringLiteral("Lunch?"));
    activity.setOptionCount(2);
    const auto entry = w.log.createLogItem(LogGlobal::VoteActivty, QString(), 0, {&activity});
    QVERIFY(entry);
    QVERIFY(activity.id() > 0);

    w.clock->mono += 2000;
    LogVoteActivityOption yes;
    yes.setChoiceIndex(0);
    LogVoteActivityOption no;
    no.setChoiceIndex(1);
    LogVoteActivitySubmit submit;
    submit.setRow(1);
    submit.setColumn(2);
    activity.setEndTime(w.log.clockMSecs());
    activity.setCollected(true);
    QVERIFY(w.log.writeDetails(*entry, {&yes, &no, &submit}, {&activity}));

    w.clock->mono += 3000;
    QVERIFY(w.log.endSession(0));
    QCOMPARE(created.count(), 1);

    QCOMPARE(w.db.column("LogItem", "logType"), QVariantList({1, 7, 10}));
    QCOMPARE(w.db.column("LogItem", "number"), QVariantList({1, 2, 3}));
    QCOMPARE(w.db.column("LogItem", "logTime"), QVariantList({start, start + 1000, start + 6000}));
    QCOMPARE(w.db.column("LogItem", "fileName"), QVariantList({announcementKey, QString(), QString()}));
    QCOMPARE(w.db.column("LogItem", "fileExist"), QVariantList({true, false, false}));
    QCOMPARE(w.db.column("LogItem", "identity"), QVariantList({identity, identity, identity}));
    QCOMPARE(w.db.column("LogBegin", "number"), QVariantList({1}));
    QCOMPARE(w.db.column("LogBegin", "row"), QVariantList({0}));
    QCOMPARE(w.db.column("LogTeam", "teamName"), QVariantList({"Class 3"}));
    QCOMPARE(w.db.column("LogTeam", "userName"), QVariantList({"Teacher"}));
    QCOMPARE(w.db.column("LogTeam", "memberCount"), QVariantList({3}));
    QCOMPARE(w.db.column("LogMember", "name"), QVariantList({"Alice", "Bob", "Carol"}));
    QCOMPARE(w.db.column("LogMember", "batch"), QVariantList({1, 1, 1}));
    QCOMPARE(w.db.column("LogEnd", "number"), QVariantList({3}));
    QCOMPARE(w.db.column("LogEnd", "duration"), QVariantList({6000}));

    // Every detail row carries its entry's keys, so the records pages find it by them.
    for (const char *table : {"LogVoteActivity", "LogVoteActivityOption", "LogVoteActivitySubmit"}) {
        const QString where = QStringLiteral("identity = %1 and batch = 1 and number = 2").arg(identity);
        QCOMPARE(w.db.count(table, where), w.db.count(table));
    }
    QCOMPARE(w.db.count("LogVoteActivityOption"), 2);
    QCOMPARE(w.db.column("LogVoteActivity", "collected"), QVariantList({true}));
    QCOMPARE(w.db.column("LogVoteActivity", "endTime"), QVariantList({start + 3000}));
}

void tst_LogGlobal::seatNumbersFollowCentral()
{
    Writer w;
    const qint64 central = identityOf(wallAt(250));
    w.log.resetSession(2, 2, 4);
    w.log.beginSession(central, 2, 1);
    QVERIFY(w.log.cooperation());
    QCOMPARE(w.log.identity(), central);
    QCOMPARE(w.log.startTime().toMSecsSinceEpoch(), wallAt(250));

    QCOMPARE(w.log.createLogItem(LogGlobal::Vote, QString(), 5)->number(), 5);
    QCOMPARE(w.log.createLogItem(LogGlobal::Vote, QString(), 9)->number(), 9);
    QCOMPARE(w.log.createLogItem(LogGlobal::TrueOrFalse, QString(), 0)->number(), 10);
    QCOMPARE(w.db.column("LogItem", "number"), QVariantList({1, 5, 9, 10}));
    QCOMPARE(w.db.column("LogItem", "cooperation"), QVariantList({true, true, true, true}));
    QCOMPARE(w.db.column("LogBegin", "row"), QVariantList({2}));
    QCOMPARE(w.db.column("LogBegin", "column"), QVariantList({1}));
}

void tst_LogGlobal::seatAnnouncementWritesBeginOnce()
{
    Writer w;
    const qint64 central = identityOf(wallAt(250));
    const QString otherKey = QString(announcementKey).replace(0, 1, QStringLiteral("f"));

    w.log.resetSession(2, 2, 4);
    w.log.beginSession(central, 1, 1);
    w.clock->mono += 700;
    QVERIFY(w.log.setAnnouncement(announcementKey));
    QCOMPARE(w.db.column("LogItem", "fileName"), QVariantList({announcementKey}));
    QCOMPARE(w.db.column("LogItem", "editTime"), QVariantList({0}));

    // A later change of the announcement updates the written entry.
    w.clock->mono += 300;
    QVERIFY(w.log.setAnnouncement(otherKey));
    QCOMPARE(w.db.column("LogItem", "fileName"), QVariantList({otherKey}));
    QCOMPARE(w.db.column("LogItem", "editTime"), QVariantList({wallAt(250) + 1000}));

    // Logged in again to the same session: that announcement is already recorded.
    w.log.resetSession(2, 2, 4);
    w.log.beginSession(central, 1, 1);
    QCOMPARE(w.log.batch(), 2);
    QVERIFY(w.log.setAnnouncement(otherKey));
    QCOMPARE(w.db.count("LogItem"), 1);
    QVERIFY(w.log.setAnnouncement(announcementKey));
    QCOMPARE(w.db.column("LogItem", "batch"), QVariantList({1, 2}));
}

void tst_LogGlobal::announcementKeyChecked_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("kept");
    QTest::newRow("96 lower-case hex") << announcementKey << true;
    QTest::newRow("upper case") << announcementKey.toUpper() << false;
    QTest::newRow("95 characters") << announcementKey.left(95) << false;
    QTest::newRow("path") << QStringLiteral("../../") + announcementKey.mid(6) << false;
}

void tst_LogGlobal::announcementKeyChecked()
{
    QFETCH(QString, key);
    QFETCH(bool, kept);
    Writer w;
    w.beginCentral();
    w.log.setAnnouncement(key);
    QVERIFY(w.log.createLogItem(LogGlobal::SignInActivty, QString(), 0));
    QCOMPARE(w.db.column("LogItem", "fileName", "logType = 1"), QVariantList({kept ? key : QString()}));
    QCOMPARE(w.db.column("LogItem", "fileExist", "logType = 1"), QVariantList({kept}));
}

void tst_LogGlobal::memberAndTeamChanges()
{
    Writer w;
    w.beginCentral();
    const int revision = w.log.seatFileRevision();
    SeatPosition bob;
    bob.row = 1;
    bob.column = 2;
    QCOMPARE(w.log.setMember(bob, QStringLiteral("Bobby")), revision + 1);
    SeatComData chart;
    QVERIFY(chart.fromByteArray(w.log.seatFileData()));
    QCOMPARE(chart.seats.size(), 3);

    // Before the Begin rows exist the changes wait; they are written with them.
    QVERIFY(w.log.saveTeamChanges());
    QCOMPARE(w.db.count("LogMember"), 0);
    QVERIFY(w.log.createLogItem(LogGlobal::SignInActivty, QString(), 0));
    QCOMPARE(w.db.column("LogMember", "name"), QVariantList({"Alice", "Bobby", "Carol"}));

    SeatPosition late;
    late.row = 2;
    late.column = 2;
    w.log.setMember(bob, QStringLiteral("Robert"));
    w.log.setMember(late, QStringLiteral("Dave"));
    w.log.setTeamName(QStringLiteral("Class 3b"));
    QVERIFY(w.log.saveTeamChanges());
    QCOMPARE(w.db.column("LogMember", "name"), QVariantList({"Alice", "Robert", "Carol", "Dave"}));
    QCOMPARE(w.db.column("LogMember", "row"), QVariantList({1, 1, 2, 2}));
    QCOMPARE(w.db.column("LogTeam", "teamName"), QVariantList({"Class 3b"}));
    QCOMPARE(w.db.column("LogTeam", "userName"), QVariantList({"Teacher"}));

    QVERIFY(w.log.seatFileRevision() != revision);
    QVERIFY(w.log.endSession(0));
    QCOMPARE(w.log.seatFileRevision(), 0);
}

void tst_LogGlobal::forcedFailureLeavesNoRows_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("ending");
    QTest::newRow("second member insert fails")
        << "create trigger forced before insert on LogMember when NEW.[row] = 1 and NEW.[column] = 2"
           " begin select raise(abort, 'forced'); end" << false;
    QTest::newRow("team insert fails")
        << "create trigger forced before insert on LogTeam begin select raise(abort, 'forced'); end" << false;
    QTest::newRow("activity row fails")
        << "create trigger forced before insert on LogVoteActivity begin select raise(abort, 'forced'); end" << false;
    QTest::newRow("End detail fails")
        << "create trigger forced before insert on LogEnd begin select raise(abort, 'forced'); end" << true;
}

void tst_LogGlobal::forcedFailureLeavesNoRows()
{
    QFETCH(QString, trigger);
    QFETCH(bool, ending);
    Writer w;
    w.beginCentral();
    QVERIFY(w.db.exec(trigger));

    LogVoteActivity activity;
    if (ending)
        QVERIFY(!w.log.endSession(1));
    else
        QVERIFY(!w.log.createLogItem(LogGlobal::VoteActivty, QString(), 0, {&activity}));
    QCOMPARE(activity.id(), 0);
    for (const char *table : {"LogItem", "LogBegin", "LogTeam", "LogMember", "LogVoteActivity", "LogEnd"})
        QVERIFY2(w.db.count(table) == 0, table);

    // Nothing was taken as written: once the database takes rows again the session goes on whole.
    QVERIFY(w.db.exec("drop trigger forced"));
    if (ending) {
        QVERIFY(w.log.endSession(1));
        QCOMPARE(w.db.column("LogItem", "number"), QVariantList({1, 2}));
    } else {
        QVERIFY(w.log.createLogItem(LogGlobal::VoteActivty, QString(), 0, {&activity}));
        QCOMPARE(w.db.column("LogItem", "number"), QVariantList({1, 2}));
        QCOMPARE(w.db.count("LogMember"), 3);
        QCOMPARE(w.db.count("LogVoteActivity"), 1);
    }
}

void tst_LogGlobal::failedDetailsLeaveNoRows()
{
    Writer w;
    w.beginCentral();
    LogVoteActivity activity;
    const auto entry = w.log.createLogItem(LogGlobal::VoteActivty, QString(), 0, {&activity});
    QVERIFY(entry);
    QVERIFY(w.db.exec("create trigger forced before insert on LogVoteActivitySubmit"
                      " begin select raise(abort, 'forced'); end"));
    LogVoteActivityOption option;
    LogVoteActivitySubmit submit;
    activity.setCollected(true);
    QVERIFY(!w.log.writeDetails(*entry, {&option, &submit}, {&activity}));
    QCOMPARE(option.id(), 0);
    QCOMPARE(w.db.count("LogVoteActivityOption"), 0);
    QCOMPARE(w.db.column("LogVoteActivity", "collected"), QVariantList({false}));

    LogItem unwritten;
    QVERIFY(!w.log.writeDetails(unwritten, {&option}));
}

void tst_LogGlobal::clockFollowsInjectedClock()
{
    Writer w;
    QCOMPARE(w.log.clockMSecs(), 0);
    w.beginCentral();
    QCOMPARE(w.log.clockMSecs(), w.clock->wall);
    w.clock->mono += 1234;
    w.clock->wall += 999999;
    QCOMPARE(w.log.clockMSecs(), wallAt(500) + 1234);
    ISeatClocker &clocker = w.log;
    QCOMPARE(clocker.identity(), identityOf(wallAt(500)));
}

void tst_LogGlobal::seatChartMatchesTeam()
{
    Writer w;
    const SessionTeam team = classTeam();
    w.log.loadTeam(team);
    IDnsHostData &source = w.log;
    QCOMPARE(source.rowCount(), 2);
    QCOMPARE(source.columnCount(), 2);

    SeatComData chart;
    QVERIFY(chart.fromByteArray(source.seatFileData()));
    QCOMPARE(chart.rowCount, 2u);
    QCOMPARE(chart.columnCount, 2u);
    QCOMPARE(chart.teamName.toString(), team.name);
    QCOMPARE(chart.userName.toString(), team.userName);
    QCOMPARE(chart.seats.size(), team.seats.size());
    const QList<SessionSeat> ordered = {team.seats[2], team.seats[1], team.seats[0]};
    for (int i = 0; i < ordered.size(); ++i) {
        QCOMPARE(chart.seats[i].row, static_cast<quint32>(ordered[i].row));
        QCOMPARE(chart.seats[i].column, static_cast<quint32>(ordered[i].column));
        QCOMPARE(chart.seats[i].name.toString(), ordered[i].name);
    }
}

QTEST_GUILESS_MAIN(tst_LogGlobal)
#include "tst_LogGlobal.moc"
