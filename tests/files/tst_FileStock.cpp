#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// A file of `size` bytes in the folder, opened read-write and kept by the fixture.
std::unique_ptr<QFile> makeFile(const QString &path, qint64 size)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate))
        return nullptr;
    file->write(QByteArray(int(size), 'x'));
    file->flush();
    return file;
}

void fillHashes(FileStock &stock)
{
    for (int i = 0; i < 16; ++i)
        stock.md5[size_t(i)] = uint8_t(0xA0 + i);
    for (int i = 0; i < 32; ++i)
        stock.sha256[size_t(i)] = uint8_t(i);
}

} // namespace

class tst_FileStock : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void bitLayout();
    void bitmapOfMasksTheTail();
    void markComplete();
    void progressFileBytes();
    void savedBytesFollowTheBitmap_data();
    void savedBytesFollowTheBitmap();
    void shortProgressFileKeepsLaterFields_data();
    void shortProgressFileKeepsLaterFields();
    void progressValuesOutOfRangeAreBounded();
    void createAndFind();
    void acquireOpensOwnReader();
    void acquireReaderSeesPiecesWrittenLater();
    void acquireUnreadableFileClosesReader();
    void eleventhAcquireRefused();
    void closedStockFreedAtLastRelease();
    void closingStockIsNotAcquired();
};

void tst_FileStock::geometry_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<quint32>("pieces");
    QTest::addColumn<int>("bitmapBytes");
    QTest::addColumn<int>("lastPieceLength");

    QTest::newRow("empty file") << quint64(0) << 0u << 0 << 0;
    QTest::newRow("1 byte") << quint64(1) << 1u << 1 << 1;
    QTest::newRow("1280 bytes -> 1 full piece") << quint64(1280) << 1u << 1 << 1280;
    QTest::newRow("1281 bytes -> 2 pieces, 1-byte bitmap") << quint64(1281) << 2u << 1 << 1;
    QTest::newRow("2600 bytes -> last piece 40") << quint64(2600) << 3u << 1 << 40;
    QTest::newRow("8 pieces -> 1 byte") << quint64(8 * 1280) << 8u << 1 << 1280;
    QTest::newRow("8 pieces + 1 byte -> 2 bytes") << quint64(8 * 1280 + 1) << 9u << 2 << 1;
}

void tst_FileStock::geometry()
{
    QFETCH(quint64, size);
    QFETCH(quint32, pieces);
    QFETCH(int, bitmapBytes);
    QFETCH(int, lastPieceLength);

    FileStock stock(7, size, nullptr);
    QCOMPARE(stock.pieceCount(), pieces);
    QCOMPARE(stock.bitmapSize(), bitmapBytes);
    QCOMPARE(FileStock::pieceLength(size, pieces), lastPieceLength);
    QCOMPARE(FileStock::pieceLength(size, pieces + 1), 0);
    QCOMPARE(FileStock::pieceLength(size, 0), 0);
    // A new stock: nothing held, looking for pieces from 1 to N.
    QCOMPARE(stock.receivedBytes(), quint64(0));
    QCOMPARE(stock.firstMissing(), quint64(1));
    QCOMPARE(stock.endMarker(), quint64(pieces));
    QVERIFY(!stock.isClosing());
    QCOMPARE(stock.presentCount(), 0u);
}

void tst_FileStock::bitLayout()
{
    FileStock stock(1, 20 * 1280, nullptr); // 20 pieces, 3 bytes
    QVERIFY(stock.setBit(1));
    QVERIFY(!stock.setBit(1)); // already there
    QVERIFY(stock.setBit(8));
    QVERIFY(stock.setBit(9));
    QVERIFY(stock.setBit(20));
    QVERIFY(!stock.setBit(0));
    QVERIFY(!stock.setBit(21));
    QVERIFY(!stock.testBit(21));
    QVERIFY(!stock.testBit(0));
    QVERIFY(stock.testBit(9));
    QVERIFY(!stock.testBit(10));
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    stock.copyBitmapBytes(0, bytes, 4); // the byte past the bitmap comes out as 0
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes), 4).toHex(), QByteArray("81801000"));
    QCOMPARE(stock.presentCount(), 4u);
}

void tst_FileStock::bitmapOfMasksTheTail()
{
    FileStock stock(1, 30 * 1280, nullptr);
    for (quint32 p = 1; p <= 30; ++p)
        stock.setBit(p);
    // Pieces 17 to 21: one byte, the three bits past the run clear.
    QCOMPARE(stock.bitmapOf(17, 5).toHex(), QByteArray("f8"));
    // A run starting mid-byte puts its first piece in the top bit.
    QCOMPARE(stock.bitmapOf(29, 4).toHex(), QByteArray("c0"));
    QCOMPARE(stock.bitmapOf(1, 0), QByteArray());
}

void tst_FileStock::markComplete()
{
    FileStock stock(1, 10 * 1280 + 5, nullptr); // 11 pieces
    stock.markComplete();
    QVERIFY(stock.isComplete());
    QCOMPARE(stock.presentCount(), 11u);
    QCOMPARE(stock.firstMissing(), quint64(12));
    QCOMPARE(stock.endMarker(), quint64(12));
    QVERIFY(!stock.testBit(12));
}

void tst_FileStock::progressFileBytes()
{
    QTemporaryDir dir;
    FileStock stock(3, 1281, nullptr);
    fillHashes(stock);
    stock.folder = dir.path() + "/Default/";
    stock.progressFolderName = QStringLiteral("FileMeta");
    stock.setReceivedBytes(1280);
    stock.setFirstMissing(2);
    stock.setEndMarker(2);
    stock.setBit(1);
    QVERIFY(stock.saveProgress());

    const QString name = QStringLiteral("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"
                                        "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    QCOMPARE(stock.progressPath(), dir.path() + "/Default/FileMeta/" + name);
    QFile saved(stock.progressPath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll().toHex(), QByteArray("0000000000000500" "0000000000000002" "0000000000000002" "80"));

    FileStock back(3, 1281, nullptr);
    fillHashes(back);
    back.folder = stock.folder;
    back.progressFolderName = stock.progressFolderName;
    QVERIFY(back.loadProgress());
    QCOMPARE(back.receivedBytes(), quint64(1280));
    QCOMPARE(back.firstMissing(), quint64(2));
    QCOMPARE(back.endMarker(), quint64(2));
    QVERIFY(back.testBit(1));
    QVERIFY(!back.testBit(2));

    // A second save truncates: the file never keeps bytes of an older, longer save.
    back.setReceivedBytes(1281);
    QVERIFY(back.saveProgress());
    QCOMPARE(QFileInfo(back.progressPath()).size(), qint64(25));
}

void tst_FileStock::savedBytesFollowTheBitmap_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QList<quint32>>("pieces");
    QTest::addColumn<quint64>("counter");
    QTest::addColumn<quint64>("saved");
    // Pieces keep arriving while a save runs: a bit is set before its bytes are counted.
    QTest::newRow("counter behind the bits -> the bits' bytes") << quint64(1281) << QList<quint32>{1, 2} << quint64(1280)
                                                                << quint64(1281);
    QTest::newRow("short last piece alone -> its length") << quint64(1281) << QList<quint32>{2} << quint64(0) << quint64(1);
    QTest::newRow("no bits -> nothing") << quint64(1281) << QList<quint32>{} << quint64(5) << quint64(0);
    QTest::newRow("whole pieces") << quint64(2560) << QList<quint32>{1, 2} << quint64(2560) << quint64(2560);
    QTest::newRow("nine pieces, last short") << quint64(8 * 1280 + 7) << QList<quint32>{1, 8, 9} << quint64(0)
                                             << quint64(2 * 1280 + 7);
}

void tst_FileStock::savedBytesFollowTheBitmap()
{
    QFETCH(quint64, size);
    QFETCH(QList<quint32>, pieces);
    QFETCH(quint64, counter);
    QFETCH(quint64, saved);
    QTemporaryDir dir;
    FileStock stock(3, size, nullptr);
    fillHashes(stock);
    stock.folder = dir.path();
    stock.progressFolderName = QStringLiteral("FileMeta");
    for (quint32 piece : pieces)
        stock.setBit(piece);
    stock.setReceivedBytes(counter);
    QVERIFY(stock.saveProgress());
    // Written whole under its own name; nothing of the write is left beside it.
    QCOMPARE(QDir(dir.path() + "/FileMeta").entryList(QDir::Files).size(), 1);

    FileStock back(3, size, nullptr);
    fillHashes(back);
    back.folder = stock.folder;
    back.progressFolderName = stock.progressFolderName;
    QVERIFY(back.loadProgress());
    QCOMPARE(back.receivedBytes(), saved);
    QCOMPARE(back.presentCount(), quint32(pieces.size()));
}

void tst_FileStock::shortProgressFileKeepsLaterFields_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<quint64>("received");
    QTest::addColumn<quint64>("firstMissing");
    QTest::addColumn<quint64>("endMarker");
    QTest::addColumn<bool>("bitsLoaded");

    // Stored: received 2560, markers 2 and 3, bitmap 0xA0 (pieces 1 and 3). The stock before the
    // load: received 0, markers 1 and 3 (new), no bits.
    QTest::newRow("empty file") << 0 << quint64(0) << quint64(1) << quint64(3) << false;
    QTest::newRow("7 bytes: nothing whole") << 7 << quint64(0) << quint64(1) << quint64(3) << false;
    QTest::newRow("8 bytes: received only") << 8 << quint64(2560) << quint64(1) << quint64(3) << false;
    QTest::newRow("23 bytes: no end marker") << 23 << quint64(2560) << quint64(2) << quint64(3) << false;
    QTest::newRow("24 bytes: no bitmap") << 24 << quint64(2560) << quint64(2) << quint64(3) << false;
    QTest::newRow("25 bytes: whole") << 25 << quint64(2560) << quint64(2) << quint64(3) << true;
}

void tst_FileStock::shortProgressFileKeepsLaterFields()
{
    QFETCH(int, length);
    QFETCH(quint64, received);
    QFETCH(quint64, firstMissing);
    QFETCH(quint64, endMarker);
    QFETCH(bool, bitsLoaded);

    QTemporaryDir dir;
    FileStock stock(3, 2600, nullptr);
    fillHashes(stock);
    stock.folder = dir.path();
    stock.progressFolderName = QStringLiteral("FileMeta");
    QVERIFY(QDir().mkpath(dir.path() + "/FileMeta"));
    QFile file(stock.progressPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray full = QByteArray::fromHex("0000000000000a00" "0000000000000002" "0000000000000003" "a0");
    file.write(full.left(length));
    file.close();

    QVERIFY(stock.loadProgress());
    QCOMPARE(stock.receivedBytes(), received);
    QCOMPARE(stock.firstMissing(), firstMissing);
    QCOMPARE(stock.endMarker(), endMarker);
    QCOMPARE(stock.testBit(1), bitsLoaded);
    QCOMPARE(stock.testBit(3), bitsLoaded);
    QVERIFY(!stock.testBit(2));
}

void tst_FileStock::progressValuesOutOfRangeAreBounded()
{
    // A damaged progress file: more bytes than the file has, markers far past the last piece,
    // and bits set beyond piece N. The stock keeps values that a file of its size can have.
    QTemporaryDir dir;
    FileStock stock(3, 2600, nullptr);
    stock.folder = dir.path();
    stock.progressFolderName = QStringLiteral("FileMeta");
    QVERIFY(QDir().mkpath(dir.path() + "/FileMeta"));
    QFile file(stock.progressPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("ffffffffffffffff" "0000000000000000" "00000000ffffffff" "ff"));
    file.close();

    QVERIFY(stock.loadProgress());
    QCOMPARE(stock.receivedBytes(), quint64(2600));
    QCOMPARE(stock.firstMissing(), quint64(1));
    QCOMPARE(stock.endMarker(), quint64(4));
    QCOMPARE(stock.presentCount(), 3u);

    FileStock missing(4, 10, nullptr);
    missing.folder = dir.path();
    QVERIFY(!missing.loadProgress());
}

void tst_FileStock::createAndFind()
{
    FileStockManager manager;
    FileStock *a = manager.create(5, 1281, nullptr);
    QVERIFY(a);
    QVERIFY(!manager.create(5, 10, nullptr));
    QVERIFY(manager.create(2, 10, nullptr));
    QCOMPARE(manager.find(5), a);
    QVERIFY(!manager.find(6));
    QCOMPARE(manager.identities(), (QList<quint32>{2, 5}));
    // A size whose pieces cannot be numbered in 32 bits is refused.
    QVERIFY(!manager.create(9, FileStockManager::MaxSize + 1, nullptr));
}

void tst_FileStock::acquireOpensOwnReader()
{
    QTemporaryDir dir;
    auto file = makeFile(dir.filePath("f.bin"), 3000);
    QVERIFY(file);
    file->seek(1700); // the owner's position must not move
    FileStockManager manager;
    QVERIFY(manager.create(1, 3000, file.get()));

    QFile reader;
    FileStock *stock = manager.acquire(1, reader);
    QVERIFY(stock);
    QVERIFY(reader.isOpen());
    QCOMPARE(reader.fileName(), file->fileName());
    QCOMPARE(reader.pos(), qint64(0));
    QCOMPARE(file->pos(), qint64(1700));
    QCOMPARE(manager.users(1), 1);
    QCOMPARE(manager.availablePermits(), 9);
    QVERIFY(manager.release(1));
    QVERIFY(!manager.release(1));
    QCOMPARE(manager.availablePermits(), 10);
    QVERIFY(!manager.acquire(2, reader));
    QCOMPARE(manager.availablePermits(), 10);
}

// A seat that serves others while its own copy is still being completed: a piece written after
// the reader read an earlier one must be served as written, not as the reader saw the file before.
void tst_FileStock::acquireReaderSeesPiecesWrittenLater()
{
    QTemporaryDir dir;
    auto file = makeFile(dir.filePath("growing.bin"), 3 * 1280);
    QVERIFY(file);
    FileStockManager manager;
    QVERIFY(manager.create(1, 3 * 1280, file.get()));

    QFile reader;
    QVERIFY(manager.acquire(1, reader));
    QVERIFY(reader.isOpen());
    QVERIFY(reader.seek(0));
    QCOMPARE(reader.read(1280), QByteArray(1280, 'x'));

    QFile writer(file->fileName());
    QVERIFY(writer.open(QIODevice::ReadWrite));
    QVERIFY(writer.seek(1280));
    QCOMPARE(writer.write(QByteArray(1280, 'y')), qint64(1280));
    writer.close();

    QVERIFY(reader.seek(1280));
    QCOMPARE(reader.read(1280), QByteArray(1280, 'y'));
    QVERIFY(manager.release(1));
}

void tst_FileStock::acquireUnreadableFileClosesReader()
{
    QTemporaryDir dir;
    auto file = makeFile(dir.filePath("gone.bin"), 100);
    QVERIFY(file);
    FileStockManager manager;
    QVERIFY(manager.create(1, 100, file.get()));
    QVERIFY(QFile::remove(file->fileName()));

    QFile reader;
    // The stock still comes back, counted as a user; the reader is closed.
    QVERIFY(manager.acquire(1, reader));
    QVERIFY(!reader.isOpen());
    QCOMPARE(manager.users(1), 1);
    QVERIFY(manager.release(1));
}

void tst_FileStock::eleventhAcquireRefused()
{
    QTemporaryDir dir;
    auto a = makeFile(dir.filePath("a"), 10);
    auto b = makeFile(dir.filePath("b"), 10);
    FileStockManager manager;
    manager.create(1, 10, a.get());
    manager.create(2, 10, b.get());
    std::vector<std::unique_ptr<QFile>> readers;
    for (int i = 0; i < FileStockManager::Permits; ++i) {
        readers.push_back(std::make_unique<QFile>());
        QVERIFY(manager.acquire(i % 2 ? 1 : 2, *readers.back()));
    }
    // The permits span the manager: neither file can be had by an eleventh reader.
    QFile eleventh;
    QVERIFY(!manager.acquire(1, eleventh));
    QVERIFY(!manager.acquire(2, eleventh));
    QCOMPARE(manager.users(1) + manager.users(2), 10);
    QVERIFY(manager.release(2));
    QVERIFY(manager.acquire(1, eleventh));
}

void tst_FileStock::closedStockFreedAtLastRelease()
{
    QTemporaryDir dir;
    auto file = makeFile(dir.filePath("a"), 10);
    FileStockManager manager;
    FileStock *stock = manager.create(1, 10, file.get());
    manager.create(2, 10, file.get());
    QFile r1, r2;
    QVERIFY(manager.acquire(1, r1));
    QVERIFY(manager.acquire(1, r2));

    QVERIFY(manager.close(1));
    QVERIFY(stock->isClosing());
    QCOMPARE(manager.find(1), stock); // still read by two users
    QVERIFY(manager.release(1));
    QCOMPARE(manager.find(1), stock);
    QVERIFY(manager.release(1)); // the last user: freed (ASan reports a leak or a double free)
    QVERIFY(!manager.find(1));
    QCOMPARE(manager.availablePermits(), 10);

    // Without users a close frees at once.
    QVERIFY(manager.close(2));
    QVERIFY(!manager.find(2));
    QVERIFY(!manager.close(2));
}

void tst_FileStock::closingStockIsNotAcquired()
{
    QTemporaryDir dir;
    auto file = makeFile(dir.filePath("a"), 10);
    FileStockManager manager;
    manager.create(1, 10, file.get());
    QFile holder, late;
    QVERIFY(manager.acquire(1, holder));
    manager.close(1);
    QVERIFY(!manager.acquire(1, late));
    QCOMPARE(manager.availablePermits(), 9);
    manager.release(1);
}

QTEST_GUILESS_MAIN(tst_FileStock)
#include "tst_FileStock.moc"
