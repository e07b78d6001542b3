#include "platform/PowerSupplyStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The mains and battery reading over folders laid out like /sys/class/power_supply.
class tst_PowerSupplyStatus : public QObject
{
    Q_OBJECT

    // "AC/type=Mains;AC/online=0" -> one attribute file each.
    static void lay(const QString &root, const QString &files)
    {
        for (const QString &entry : files.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString path = root + QLatin1Char('/') + entry.section(QLatin1Char('='), 0, 0);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(entry.section(QLatin1Char('='), 1).toLatin1() + "\n");
        }
    }

private slots:
    void reading_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<int>("ac");
        QTest::addColumn<int>("battery");
        QTest::newRow("no supplies: mains, 255") << "" << 1 << 255;
        QTest::newRow("mains only: on, 255") << "AC/type=Mains;AC/online=1" << 1 << 255;
        QTest::newRow("AC 0, battery 42")
            << "AC/type=Mains;AC/online=0;BAT0/type=Battery;BAT0/capacity=42;BAT0/status=Discharging" << 0 << 42;
        QTest::newRow("AC 1, battery 87") << "AC/type=Mains;AC/online=1;BAT0/type=Battery;BAT0/capacity=87" << 1 << 87;
        QTest::newRow("USB-C supply online counts as mains")
            << "ucsi/type=USB;ucsi/online=1;AC/type=Mains;AC/online=0;BAT0/type=Battery;BAT0/capacity=50" << 1 << 50;
        QTest::newRow("battery without mains, discharging") << "BAT0/type=Battery;BAT0/capacity=30;BAT0/status=Discharging"
                                                            << 0 << 30;
        QTest::newRow("battery without mains, charging") << "BAT0/type=Battery;BAT0/capacity=30;BAT0/status=Charging"
                                                         << 1 << 30;
        QTest::newRow("two batteries: the mean") << "BAT0/type=Battery;BAT0/capacity=40;BAT1/type=Battery;BAT1/capacity=61"
                                                 << 1 << 50;
        QTest::newRow("a mouse's battery is not the machine's")
            << "hidpp/type=Battery;hidpp/scope=Device;hidpp/capacity=5;hidpp/status=Discharging" << 1 << 255;
        QTest::newRow("capacity past 100 is held to 100") << "BAT0/type=Battery;BAT0/capacity=140" << 1 << 100;
        QTest::newRow("unreadable capacity: no battery") << "BAT0/type=Battery;BAT0/capacity=full" << 1 << 255;
    }
    void reading()
    {
        QFETCH(QString, files);
        QFETCH(int, ac);
        QFETCH(int, battery);
        QTemporaryDir dir;
        lay(dir.path(), files);
        const PowerSupplyStatus::Reading r = PowerSupplyStatus(dir.path()).read();
        QCOMPARE(r.acLineStatus, ac);
        QCOMPARE(r.batteryLifePercent, battery);
    }

    void missingFolderReadsAsMains()
    {
        const PowerSupplyStatus::Reading r = PowerSupplyStatus(QStringLiteral("/nonexistent/power")).read();
        QCOMPARE(r.acLineStatus, 1);
        QCOMPARE(r.batteryLifePercent, 255);
    }

    void folderFromSettings()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("config.ini"));
        QCOMPARE(PowerSupplyStatus::folderFromSettings(file), QStringLiteral("/sys/class/power_supply"));
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("Power/SupplyFolder"), dir.filePath(QStringLiteral("fake")));
        }
        QCOMPARE(PowerSupplyStatus::folderFromSettings(file), dir.filePath(QStringLiteral("fake")));
    }
};

QTEST_GUILESS_MAIN(tst_PowerSupplyStatus)
#include "tst_PowerSupplyStatus.moc"
