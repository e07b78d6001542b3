#include "TestDatabase.h"

#include "history/OpenRecordCloser.h"

#include <QtTest>

// A central that dies during a round leaves the round's activity row open (end time 0) under an
// entry with edit time 0. At the next start such rows are closed at the last moment they know of
// and their entries marked by an edit time; finished rounds, deleted rows and rows written without
// an end time stay as they are, and only central activity entries count as interrupted.
class tst_OpenRecordCloser : public QObject
{
    Q_OBJECT

private:
    static constexpr qint64 Now = 1700000000000LL;

private slots:
    void closesOpenRounds_data()
    {
        QTest::addColumn<int>("logType");
        QTest::addColumn<QString>("table");
        QTest::addColumn<qint64>("logTime");
        QTest::addColumn<qint64>("activateTime"); // -1: the table has none
        QTest::addColumn<qint64>("beginTime");
        QTest::addColumn<qint64>("endTime");      // -1: written without one
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<qint64>("closedEnd");
        QTest::addColumn<bool>("interrupted");

        QTest::newRow("vote begun -> ends at its start") << 7 << "LogVoteActivity" << 1500LL << 1000LL << 2000LL
                                                         << 0LL << false << 2000LL << true;
        QTest::newRow("vote never begun -> ends at its entry") << 7 << "LogVoteActivity" << 1200LL << 1000LL
                                                               << 0LL << 0LL << false << 1200LL << true;
        QTest::newRow("sign-in -> ends at its start") << 3 << "LogSignInActivity" << 2900LL << -1LL << 3000LL
                                                      << 0LL << false << 3000LL << true;
        QTest::newRow("responder activated -> ends at activation") << 5 << "LogResponderActivity" << 4000LL
                                                                   << 4100LL << 0LL << 0LL << false << 4100LL << true;
        QTest::newRow("true/false -> ends at its start") << 9 << "LogTrueOrFalseActivity" << 5000LL << 5100LL
                                                         << 5200LL << 0LL << false << 5200LL << true;
        QTest::newRow("no time known -> ends now") << 7 << "LogVoteActivity" << 0LL << 0LL << 0LL << 0LL << false
                                                   << Now << true;
        QTest::newRow("finished vote -> kept") << 7 << "LogVoteActivity" << 1500LL << 1000LL << 2000LL << 2600LL
                                               << false << 2600LL << false;
        QTest::newRow("finished sign-in -> kept") << 3 << "LogSignInActivity" << 2900LL << -1LL << 3000LL
                                                  << 3100LL << false << 3100LL << false;
        QTest::newRow("written without an end time -> kept") << 7 << "LogVoteActivity" << 1500LL << 1000LL
                                                             << 2000LL << -1LL << false << -1LL << false;
        QTest::newRow("deleted open vote -> kept") << 7 << "LogVoteActivity" << 1500LL << 1000LL << 2000LL << 0LL
                                                   << true << 0LL << false;
    }
    void closesOpenRounds()
    {
        QFETCH(int, logType);
        QFETCH(QString, table);
        QFETCH(qint64, logTime);
        QFETCH(qint64, activateTime);
        QFETCH(qint64, beginTime);
        QFETCH(qint64, endTime);
        QFETCH(bool, deleted);
        QFETCH(qint64, closedEnd);
        QFETCH(bool, interrupted);

        TestDatabase db;
        // The round's entry, a finished round of another batch, a Begin entry with its
        // announcement's edit time and a seat's entry (cooperation) that happens to carry the
        // round's identity, batch and number, which nothing touches.
        QVERIFY(db.exec(QStringLiteral("insert into LogItem (isDeleted, identity, batch, number, cooperation, logType, "
                                       "logTime, editTime) values (0, 11, 2, 3, 0, %1, %2, 0)")
                            .arg(logType).arg(logTime)));
        QVERIFY(db.exec(QStringLiteral("insert into LogItem (isDeleted, identity, batch, number, cooperation, logType, "
                                       "logTime, editTime) values (0, 11, 2, 3, 1, %1, %2, 0)")
                            .arg(logType).arg(logTime)));
        QVERIFY(db.exec(QStringLiteral("insert into LogItem (isDeleted, identity, batch, number, cooperation, logType, "
                                       "logTime, editTime) values (0, 11, 2, 1, 0, 1, 900, 950)")));
        QVERIFY(db.exec(QStringLiteral("insert into LogItem (isDeleted, identity, batch, number, cooperation, logType, "
                                       "logTime, editTime) values (0, 10, 1, 3, 0, %1, 100, 0)").arg(logType)));
        const auto insertRow = [&](qint64 identity, qint64 batch, qint64 end, bool isDeleted) {
            QStringList columns{"isDeleted", "identity", "batch", "number", "beginTime"};
            QStringList values{isDeleted ? "1" : "0", QString::number(identity), QString::number(batch), "3",
                               QString::number(beginTime)};
            if (activateTime >= 0) {
                columns << "activateTime";
                values << QString::number(activateTime);
            }
            if (end >= 0) {
                columns << "endTime";
                values << QString::number(end);
            }
            return db.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(','), values.join(',')));
        };
        QVERIFY(insertRow(11, 2, endTime, deleted));
        QVERIFY(insertRow(10, 1, 150, false));

        OpenRecordCloser closer(db.db);
        QCOMPARE(closer.closeAll(Now), interrupted ? 1 : 0);
        const QVariant end = db.column(table, "endTime", "batch = 2").value(0);
        if (endTime < 0)
            QVERIFY(end.isNull());
        else
            QCOMPARE(end.toLongLong(), closedEnd);
        QCOMPARE(db.column("LogItem", "editTime", "batch = 2 and number = 3 and cooperation = 0").value(0).toLongLong(),
                 interrupted ? Now : 0);
        QCOMPARE(db.column("LogItem", "editTime", "batch = 2 and number = 3 and cooperation = 1").value(0).toLongLong(), 0);
        QCOMPARE(OpenRecordCloser::isInterrupted(logType, false, interrupted ? Now : 0), interrupted);
        // The other batch's round and the Begin entry stay as they were; a second start finds nothing.
        QCOMPARE(db.column("LogItem", "editTime", "number = 1").value(0).toLongLong(), 950);
        QCOMPARE(db.column("LogItem", "editTime", "batch = 1").value(0).toLongLong(), 0);
        QCOMPARE(db.column(table, "endTime", "batch = 1").value(0).toLongLong(), 150);
        QCOMPARE(closer.closeAll(Now + 1), 0);
    }

    void onlyCentralActivitiesCountAsInterrupted()
    {
        QCOMPARE(OpenRecordCloser::isInterrupted(7, true, Now), false);
        QCOMPARE(OpenRecordCloser::isInterrupted(1, false, Now), false);
        QCOMPARE(OpenRecordCloser::isInterrupted(6, false, Now), false);
    }
};

QTEST_GUILESS_MAIN(tst_OpenRecordCloser)
#include "tst_OpenRecordCloser.moc"
