#include "files/link/DownloadResumeRecord.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray sidecarBytes()
{
    QByteArray b;
    for (int i = 0; i < 48; ++i)
        b.append(char(i + 1));
    b.append(QByteArray::fromHex("0000000000001000")); // total 4096
    b.append(QByteArray::fromHex("0000000000000a00")); // offset 2560
    return b;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class tst_DownloadResumeRecord : public QObject
{
    Q_OBJECT

private slots:
    void paths()
    {
        DownloadResumeRecord record(QStringLiteral("/data//FtpServer/"), QStringLiteral("Team"), QStringLiteral("a.bin"));
        QCOMPARE(record.dataPath(), QStringLiteral("/data/FtpServer/Team/a.bin"));
        QCOMPARE(record.metaPath(), QStringLiteral("/data/FtpServer/Team/FileMeta/a.bin"));
        DownloadResumeRecord root(QStringLiteral("/data/FtpServer"), QString(), QStringLiteral("chart"));
        QCOMPARE(root.metaPath(), QStringLiteral("/data/FtpServer/FileMeta/chart"));
    }

    // A sidecar cut short loads what it holds whole and leaves the rest at 0, so the transfer
    // starts afresh.
    void shortSidecars_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("offset");
        QTest::addColumn<bool>("complete");
        QTest::newRow("empty") << 0 << quint64(0) << quint64(0) << false;
        QTest::newRow("40 bytes loads as empty") << 40 << quint64(0) << quint64(0) << false;
        QTest::newRow("55 bytes: no total") << 55 << quint64(0) << quint64(0) << false;
        QTest::newRow("56 bytes: total, offset 0") << 56 << quint64(4096) << quint64(0) << false;
        QTest::newRow("63 bytes: total, offset 0") << 63 << quint64(4096) << quint64(0) << false;
        QTest::newRow("64 bytes: both") << 64 << quint64(4096) << quint64(2560) << false;
    }
    void shortSidecars()
    {
        QFETCH(int, size);
        QFETCH(quint64, total);
        QFETCH(quint64, offset);
        QFETCH(bool, complete);
        QTemporaryDir dir;
        DownloadResumeRecord record(dir.path(), QStringLiteral("Team"), QStringLiteral("a.bin"));
        QVERIFY(writeFile(record.metaPath(), sidecarBytes().left(size)));
        record.totalSize = 99;
        record.offset = 99;
        QVERIFY(record.load());
        QCOMPARE(record.totalSize, total);
        QCOMPARE(record.offset, offset);
        QCOMPARE(record.isComplete(), complete);
        QCOMPARE(record.md5[0], uint8_t(size >= 16 ? 1 : 0));
    }

    void saveWritesTheLayoutAndSaveOffsetOnlyTheOffset()
    {
        QTemporaryDir dir;
        DownloadResumeRecord record(dir.path(), QStringLiteral("Seat_3_7"), QStringLiteral("r.docx"));
        QVERIFY(!record.saveOffset()); // not open
        for (int i = 0; i < 16; ++i)
            record.md5[size_t(i)] = uint8_t(i + 1);
        for (int i = 0; i < 32; ++i)
            record.sha256[size_t(i)] = uint8_t(i + 17);
        record.totalSize = 4096;
        record.offset = 0;
        QVERIFY(record.save()); // creates FileMeta
        record.offset = 2560;
        QVERIFY(record.saveOffset());
        QCOMPARE(readFile(record.metaPath()), sidecarBytes());
        record.close();
        QVERIFY(!record.saveOffset());

        DownloadResumeRecord again(dir.path(), QStringLiteral("Seat_3_7"), QStringLiteral("r.docx"));
        QVERIFY(again.load());
        QCOMPARE(again.offset, quint64(2560));
        again.offset = 4096;
        QVERIFY(again.saveOffset());
        again.close();
        QVERIFY(again.load());
        QVERIFY(again.isComplete());
    }

    // The check a publisher makes before writing a file again: only a whole sidecar of a complete
    // file of the asked size, with a data file of that size, counts; the check creates nothing.
    void holdsComplete_data()
    {
        QTest::addColumn<int>("sidecarSize");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("offset");
        QTest::addColumn<int>("dataSize"); // -1: no data file
        QTest::addColumn<quint64>("asked");
        QTest::addColumn<bool>("complete");
        QTest::newRow("complete") << 64 << quint64(100) << quint64(100) << 100 << quint64(100) << true;
        QTest::newRow("no sidecar") << -1 << quint64(100) << quint64(100) << 100 << quint64(100) << false;
        QTest::newRow("sidecar cut at 63") << 63 << quint64(100) << quint64(100) << 100 << quint64(100) << false;
        QTest::newRow("offset short of total") << 64 << quint64(100) << quint64(99) << 100 << quint64(100) << false;
        QTest::newRow("total 0") << 64 << quint64(0) << quint64(0) << 0 << quint64(0) << false;
        QTest::newRow("other size asked") << 64 << quint64(100) << quint64(100) << 100 << quint64(101) << false;
        QTest::newRow("data file shorter") << 64 << quint64(100) << quint64(100) << 60 << quint64(100) << false;
        QTest::newRow("data file longer") << 64 << quint64(100) << quint64(100) << 160 << quint64(100) << false;
        QTest::newRow("no data file") << 64 << quint64(100) << quint64(100) << -1 << quint64(100) << false;
    }
    void holdsComplete()
    {
        QFETCH(int, sidecarSize);
        QFETCH(quint64, total);
        QFETCH(quint64, offset);
        QFETCH(int, dataSize);
        QFETCH(quint64, asked);
        QFETCH(bool, complete);
        QTemporaryDir dir;
        DownloadResumeRecord record(dir.path(), QStringLiteral("Team"), QStringLiteral("chart"));
        QVERIFY(QDir().mkpath(QFileInfo(record.metaPath()).absolutePath()));
        if (sidecarSize >= 0) {
            record.totalSize = total;
            record.offset = offset;
            QVERIFY(record.save());
            record.close();
            QVERIFY(QFile::resize(record.metaPath(), sidecarSize));
        }
        if (dataSize >= 0)
            QVERIFY(writeFile(record.dataPath(), QByteArray(dataSize, 'c')));
        const QByteArray before = readFile(record.metaPath());
        QCOMPARE(record.holdsComplete(asked), complete);
        QVERIFY(!record.isOpen());
        QCOMPARE(QFileInfo::exists(record.metaPath()), sidecarSize >= 0);
        QCOMPARE(readFile(record.metaPath()), before);
    }

    void loadWithoutFolderFailsAndCreatesNothing()
    {
        QTemporaryDir dir;
        DownloadResumeRecord record(dir.path(), QStringLiteral("Team"), QStringLiteral("a.bin"));
        QVERIFY(!record.load());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Team"))));
        QVERIFY(!record.isComplete());
    }
};

QTEST_APPLESS_MAIN(tst_DownloadResumeRecord)
#include "tst_DownloadResumeRecord.moc"
