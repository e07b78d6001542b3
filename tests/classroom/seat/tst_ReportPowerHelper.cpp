#include "classroom/seat/reports/ReportPowerHelper.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

// The power reporter's timing on a stepped clock, over a fake supply folder.
class tst_ReportPowerHelper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::atomic<qint64> m_now{0};

    void put(const QString &file, const QByteArray &value)
    {
        QDir().mkpath(QFileInfo(m_dir.filePath(file)).path());
        QFile f(m_dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(value) > 0);
    }
    // One tick at `at`: whether it started a reading; a started one is waited for.
    bool tickAt(ReportPowerHelper &helper, qint64 at)
    {
        m_now = at;
        helper.onTimeout();
        if (!helper.running())
            return false;
        // The thread's end is waited for here; its notice (queued to this thread) clears running.
        if (!helper.wait(5000))
            qWarning() << "report did not finish";
        for (int i = 0; i < 500 && helper.running(); ++i)
            QTest::qWait(10);
        return true;
    }

private slots:
    void init()
    {
        m_now = 0;
        put("AC/type", "Mains\n");
        put("AC/online", "0\n");
        put("BAT0/type", "Battery\n");
        put("BAT0/capacity", "42\n");
    }

    // The first reading just after 10 s, then one a minute, each a change even when nothing moved.
    void readsAfterTenSecondsThenEveryMinute()
    {
        ReportPowerHelper helper;
        helper.setSupplyFolder(m_dir.path());
        helper.setClock([this] { return m_now.load(); });
        m_now = 500;
        helper.start();
        QVERIFY(!tickAt(helper, 10500));
        QVERIFY(tickAt(helper, 10501));
        QCOMPARE(helper.acLineStatus(), 0);
        QCOMPARE(helper.batteryLifePercent(), 42);
        QVERIFY(!helper.unchanged());
        QVERIFY(!tickAt(helper, 10501 + 60000));
        QVERIFY(tickAt(helper, 10501 + 60001));
        QVERIFY(!helper.unchanged());
        QCOMPARE(helper.batteryLifePercent(), 42);
    }

    // Paused, a due reading waits; the first tick after resume takes it. Stop and start begin the
    // count again.
    void pauseHoldsAndStartRestarts()
    {
        ReportPowerHelper helper;
        helper.setSupplyFolder(m_dir.path());
        helper.setClock([this] { return m_now.load(); });
        helper.start();
        helper.pause();
        QVERIFY(!tickAt(helper, 20000));
        helper.resume();
        QVERIFY(tickAt(helper, 20001));
        helper.stop();
        QVERIFY(!helper.started());
        helper.start();
        QVERIFY(!tickAt(helper, 30000));
        QVERIFY(tickAt(helper, 30002));
    }

    // A battery notification brings the next reading forward by the first period.
    void batteryChangeBringsTheNextReadingForward()
    {
        ReportPowerHelper helper;
        helper.setSupplyFolder(m_dir.path());
        helper.setClock([this] { return m_now.load(); });
        helper.start();
        QVERIFY(tickAt(helper, 10001));
        m_now = 30000;
        helper.onBatteryChanged();
        QVERIFY(!tickAt(helper, 60001));
        QVERIFY(tickAt(helper, 60002));
    }
};

QTEST_GUILESS_MAIN(tst_ReportPowerHelper)
#include "tst_ReportPowerHelper.moc"
