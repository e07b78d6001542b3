#include "core/FileDigests.h"
#include "core/Md5Crypto.h"
#include "core/Sha256Crypto.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// MD5 and SHA-256 of files and arrays, checked against the md5sum and sha256sum tools.
class tst_Digests : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    static QString tool(const QString &name, const QString &path)
    {
        QProcess p;
        p.start(name, {path});
        p.waitForFinished(30000);
        return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
    }

    static QString hex(const unsigned char *bytes, int n)
    {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), n).toHex());
    }

private slots:
    void files_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("exactly one chunk") << QByteArray(1024, 'a');
        QTest::newRow("one chunk and one byte") << QByteArray(1025, 'b');
        QByteArray big(300 * 1024 + 17, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char((i * 131) ^ (i >> 7));
        QTest::newRow("300 KiB of varied bytes") << big;
        QByteArray pastChunk(FileDigests::ReadChunk + 1283, '\0');
        for (int i = 0; i < pastChunk.size(); ++i)
            pastChunk[i] = char((i * 7) ^ (i >> 11));
        QTest::newRow("one read chunk and a piece more") << pastChunk;
    }
    void files()
    {
        QFETCH(QByteArray, content);
        const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();

        std::atomic_bool running {true};
        unsigned char md5[16];
        unsigned char sha[32];
        QVERIFY(Md5Crypto().md5File(path, md5, &running));
        QVERIFY(Sha256Crypto().sha256File(path, sha, &running));
        QCOMPARE(hex(md5, 16), tool(QStringLiteral("md5sum"), path));
        QCOMPARE(hex(sha, 32), tool(QStringLiteral("sha256sum"), path));

        unsigned char md5Data[16];
        unsigned char shaData[32];
        QVERIFY(Md5Crypto().md5Data(content, md5Data, &running));
        QVERIFY(Sha256Crypto().sha256Data(content, shaData, &running));
        QCOMPARE(hex(md5Data, 16), hex(md5, 16));
        QCOMPARE(hex(shaData, 32), hex(sha, 32));

        // Both in one pass; and the same when the first part is fed as it is written and the
        // rest read from the file.
        QByteArray both5, both256;
        QVERIFY(FileDigests::ofFile(path, both5, both256, &running));
        QCOMPARE(QString::fromLatin1(both5.toHex()), hex(md5, 16));
        QCOMPARE(QString::fromLatin1(both256.toHex()), hex(sha, 32));
        for (const qint64 fed : {qint64(0), qint64(content.size() / 3), qint64(content.size())}) {
            FileDigests digests;
            digests.add(content.constData(), fed);
            QVERIFY(digests.addFile(path, fed, -1, &running));
            QCOMPARE(digests.addedBytes(), qint64(content.size()));
            QByteArray m, h;
            QVERIFY(digests.result(m, h));
            QCOMPARE(m, both5);
            QCOMPARE(h, both256);
        }
    }

    void failures()
    {
        std::atomic_bool running {true};
        unsigned char md5[16];
        QVERIFY(!Md5Crypto().md5File(dir.filePath(QStringLiteral("missing")), md5, &running));

        const QString path = dir.filePath(QStringLiteral("stopped"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'z'));
        f.close();
        std::atomic_bool stopped {false};
        unsigned char sha[32];
        QVERIFY(!Sha256Crypto().sha256File(path, sha, &stopped));
        QByteArray m, h;
        QVERIFY(!FileDigests::ofFile(path, m, h, &stopped));
        QVERIFY(!FileDigests::ofFile(dir.filePath(QStringLiteral("missing")), m, h));
        // A stretch that runs past the end of the file is not read whole.
        FileDigests digests;
        QVERIFY(!digests.addFile(path, 4000, 200));
        QVERIFY(digests.addFile(path, 4000, 96));

        unsigned char untouched[16];
        std::fill(std::begin(untouched), std::end(untouched), 0xAB);
        QVERIFY(!Md5Crypto().md5Data(QByteArray(10, 'q'), untouched, &stopped));
        QVERIFY(std::all_of(std::begin(untouched), std::end(untouched), [](unsigned char c) { return c == 0xAB; }));
    }
};

QTEST_GUILESS_MAIN(tst_Digests)
#include "tst_Digests.moc"
