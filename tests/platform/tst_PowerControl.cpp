#include "platform/PowerControl.h"

#include <QTemporaryDir>
#include <QtTest>

// Power requests are recorded; a configured command runs only outside the test suite's guard.
class tst_PowerControl : public QObject
{
    Q_OBJECT
private slots:
    void recordsWithoutCommand()
    {
        PowerControl power;
        QCOMPARE(power.exitWindows(false), false);
        QCOMPARE(power.exitWindows(true), false);
        QCOMPARE(power.requests(), QStringList({"shutdown", "restart"}));
        QVERIFY(!power.lastRan());
    }

    void suiteGuardKeepsConfiguredCommandsFromRunning()
    {
        QVERIFY(qEnvironmentVariableIsSet("KESTRANEL_POWER_RECORD_ONLY"));
        QTemporaryDir dir;
        const QString marker = dir.filePath("ran");
        PowerControl power(QStringLiteral("touch \"%1\"").arg(marker), QString());
        power.exitWindows(false);
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(power.requests(), QStringList({"shutdown"}));
    }

    void settingsNameTheCommands()
    {
        // A harmless command stands for the administrator's, with the guard lifted for this case.
        QTemporaryDir dir;
        const QString marker = dir.filePath("restart requested");
        QFile ini(dir.filePath("config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Power]\nRestartCommand=\"touch \\\"%1\\\"\"\n").arg(marker).toUtf8());
        ini.close();
        std::unique_ptr<PowerControl> power(PowerControl::fromSettings(ini.fileName()));
        power->exitWindows(false);   // no shutdown command: recorded only
        QVERIFY(!power->lastRan());
        const QByteArray guard = qgetenv("KESTRANEL_POWER_RECORD_ONLY");
        qunsetenv("KESTRANEL_POWER_RECORD_ONLY");
        power->exitWindows(true);
        qputenv("KESTRANEL_POWER_RECORD_ONLY", guard);
        QVERIFY(power->lastRan());
        QTRY_VERIFY(QFile::exists(marker));
        QCOMPARE(power->requests(), QStringList({"shutdown", "restart"}));
    }
};

QTEST_GUILESS_MAIN(tst_PowerControl)
#include "tst_PowerControl.moc"
