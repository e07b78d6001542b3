#include "LogCapture.h"

#include "app/StartupWatch.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

// A start that does not serve in time says so from the watch's own thread, naming the stage it is
// in, even while the thread that runs the start is blocked; a start that serves says when.
class tst_StartupWatch : public QObject
{
    Q_OBJECT

private:
    // Blocks this thread (as a stalled start-up step blocks the GUI thread) until the log holds
    // `count` lines beginning with `prefix`, at most 30 s.
    static QStringList blockUntil(const LogCapture &log, const QString &prefix, int count)
    {
        QElapsedTimer clock;
        clock.start();
        while (log.count(prefix) < count && clock.elapsed() < 30000)
            QThread::msleep(10);
        return log.linesStartingWith(prefix);
    }

private slots:
    void stalledStartNamesItsStage()
    {
        LogCapture log;
        StartupWatch watch(100, 200);
        watch.enter("store");
        watch.enter("launcher");
        const QStringList lines = blockUntil(log, QStringLiteral("startup: not serving after"), 1);
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.first().endsWith(QStringLiteral(", in launcher")), qPrintable(lines.first()));
        // Still stalled: it says so again.
        QVERIFY(blockUntil(log, QStringLiteral("startup: not serving after"), 2).size() >= 2);
        watch.serving();
        QTRY_COMPARE(log.linesStartingWith(QStringLiteral("startup: serving after")).size(), 1);
        // Stages entered once it serves change nothing.
        watch.enter("late");
        QCOMPARE(watch.stage(), QStringLiteral("launcher"));
    }

    void servingStartSaysWhen()
    {
        LogCapture log;
        {
            StartupWatch watch(60000, 60000);
            watch.enter("store");
            watch.serving();
            QVERIFY(watch.isServing());
        }
        QCOMPARE(log.linesStartingWith(QStringLiteral("startup: serving after")).size(), 1);
        QVERIFY(log.linesStartingWith(QStringLiteral("startup: not serving")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_StartupWatch)
#include "tst_StartupWatch.moc"
