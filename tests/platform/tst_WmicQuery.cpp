#include "platform/WmicQuery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The serial numbers of a machine described by a fake tree under a root folder.
class tst_WmicQuery : public QObject
{
    Q_OBJECT

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void serials_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("value");
        QTest::newRow("newline trimmed") << QByteArray("ABC-123\n") << "ABC-123";
        QTest::newRow("padding trimmed") << QByteArray("   ABC 123   \n") << "ABC 123";
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("missing file") << QByteArray("<missing>") << "";
    }
    void serials()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, value);
        QTemporaryDir root;
        if (content != "<missing>") {
            writeFile(root.filePath("sys/class/dmi/id/product_serial"), content);
            writeFile(root.filePath("sys/class/dmi/id/board_serial"), content);
            writeFile(root.filePath("etc/machine-id"), content);
        }
        WmicQuery query(root.path());
        query.initialize();
        QCOMPARE(query.biosSerial(), value);
        QCOMPARE(query.boardSerial(), value);
        QCOMPARE(query.processorId(), value);
        query.release();
    }

    // Disk serials come sorted; a disk on a USB bus is left out.
    void diskSerials()
    {
        QTemporaryDir root;
        const QString devices = root.filePath("sys/devices/pci0000:00");
        writeFile(devices + "/0000:00:17.0/ata1/host0/block/sdb/serial", "WD-ZZZ9\n");
        writeFile(devices + "/0000:00:1d.0/nvme/nvme0/serial", "S4EV-A1\n");
        writeFile(devices + "/0000:00:14.0/usb1/1-2/host6/block/sdc/serial", "USBSTICK\n");
        QVERIFY(QDir().mkpath(root.filePath("sys/block/sdb")));
        QVERIFY(QDir().mkpath(root.filePath("sys/block/nvme0n1")));
        QVERIFY(QDir().mkpath(root.filePath("sys/block/sdc")));
        QVERIFY(QFile::link(devices + "/0000:00:17.0/ata1/host0/block/sdb", root.filePath("sys/block/sdb/device")));
        QVERIFY(QFile::link(devices + "/0000:00:1d.0/nvme/nvme0", root.filePath("sys/block/nvme0n1/device")));
        QVERIFY(QFile::link(devices + "/0000:00:14.0/usb1/1-2/host6/block/sdc", root.filePath("sys/block/sdc/device")));
        QCOMPARE(WmicQuery(root.path()).diskSerials(), (QStringList{"S4EV-A1", "WD-ZZZ9"}));
    }
};

QTEST_GUILESS_MAIN(tst_WmicQuery)
#include "tst_WmicQuery.moc"
