// The digests a stock keeps of its file while pieces are written, as the seat's recorder and
// compensation fetch write them: what came in order is never read back, what came out of order
// is read back (a bounded number of pieces per write, the rest by the check at the end), and the
// digests always come out as those of the file's content.

#include "files/stock/FileStock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>

namespace {

QByteArray stockDigestContent(quint64 size)
{
    QByteArray bytes(int(size), '\0');
    for (quint64 i = 0; i < size; ++i)
        bytes[int(i)] = char((i * 31 + 5) % 253);
    return bytes;
}

// A file of the stock's size on disk and the stock over it; pieces are written as a writer does:
// bytes to disk, then the bit, then the digest.
struct StockDigestFixture
{
    StockDigestFixture(const QString &path, quint64 size)
        : file(path), content(stockDigestContent(size))
    {
        file.open(QIODevice::ReadWrite | QIODevice::Truncate);
        file.resize(qint64(size));
        stock = std::make_unique<FileStock>(1, size, &file);
    }

    void write(quint32 piece, quint32 readBack)
    {
        const QByteArray data = content.mid(int(FileStock::pieceOffset(piece)), FileStock::pieceLength(stock->size(), piece));
        file.seek(qint64(FileStock::pieceOffset(piece)));
        file.write(data);
        file.flush();
        stock->setBit(piece);
        stock->addReceivedBytes(quint64(data.size()));
        stock->digest().pieceWritten(*stock, piece, data.constData(), data.size(), readBack);
    }

    // The file on disk no longer holds the content: a digest that reads it comes out wrong.
    void spoilDisk()
    {
        file.seek(0);
        file.write(QByteArray(int(stock->size()), '#'));
        file.flush();
    }

    bool finishMatches()
    {
        QByteArray md5;
        QByteArray sha256;
        return stock->digest().finish(*stock, md5, sha256)
               && md5 == QCryptographicHash::hash(content, QCryptographicHash::Md5)
               && sha256 == QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    }

    QFile file;
    QByteArray content;
    std::unique_ptr<FileStock> stock;
};

} // namespace

class tst_StockDigest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void piecesInOrderAreNeverReadBack();
    void piecesOutOfOrder_data();
    void piecesOutOfOrder();
    void pieceOfAnotherLength_data();
    void pieceOfAnotherLength();
    void emptiedStockStartsAgain();
    void unreadableFileFailsAndStartsAgain();
    void readBackOfAnUnreadableFileStartsAgain();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_StockDigest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void tst_StockDigest::cleanup()
{
    m_dir.reset();
}

void tst_StockDigest::piecesInOrderAreNeverReadBack()
{
    // 40 pieces, the last of 7 bytes.
    StockDigestFixture f(m_dir->filePath(QStringLiteral("f")), 39 * 1280 + 7);
    for (quint32 n = 1; n <= 40; ++n)
        f.write(n, 1024);
    QCOMPARE(f.stock->digest().digestedPieces(), 40u);
    // The check reads nothing: with the disk spoilt, the digests still are the content's.
    f.spoilDisk();
    QVERIFY(f.finishMatches());
    QCOMPARE(f.stock->digest().readBackBytes(), qint64(0));
}

void tst_StockDigest::piecesOutOfOrder_data()
{
    // A file of 20 pieces (the last of 100 bytes) written in the given order, with the given
    // read-back bound per write. Expected: the run digested when the writes are done and the
    // bytes read back by then; the check reads the rest.
    QTest::addColumn<QString>("order");
    QTest::addColumn<quint32>("readBack");
    QTest::addColumn<quint32>("digested");
    QTest::addColumn<qint64>("readBefore");

    QTest::newRow("piece 1 last, unbounded: the others read back at its write")
        << "2-20 1" << 1024u << 20u << qint64(18 * 1280 + 100);
    QTest::newRow("piece 1 last, nothing read back: the check reads all but piece 1")
        << "2-20 1" << 0u << 1u << qint64(0);
    QTest::newRow("a gap at 6 filled last, 4 per write")
        << "1-5 7-20 6" << 4u << 10u << qint64(4 * 1280);
    QTest::newRow("reversed, 1 per write: each write brings one more")
        << "20-1" << 1u << 2u << qint64(1280);
    QTest::newRow("the last piece first, the rest in order: read back once reached")
        << "20 1-19" << 8u << 20u << qint64(100);
    QTest::newRow("piece 12 never written: the run stops before it")
        << "1-11 13-20" << 1024u << 11u << qint64(0);
    QTest::newRow("shuffled") << "shuffle" << 3u << 0u << qint64(-1);
}

void tst_StockDigest::piecesOutOfOrder()
{
    QFETCH(QString, order);
    QFETCH(quint32, readBack);
    QFETCH(quint32, digested);
    QFETCH(qint64, readBefore);

    const quint64 size = 19 * 1280 + 100;
    StockDigestFixture f(m_dir->filePath(QStringLiteral("f")), size);
    QVector<quint32> pieces;
    if (order == QLatin1String("shuffle")) {
        for (quint32 n = 1; n <= 20; ++n)
            pieces << n;
        std::mt19937 random(5);
        std::shuffle(pieces.begin(), pieces.end(), random);
    } else {
        for (const QString &word : order.split(QLatin1Char(' '))) {
            const QStringList ends = word.split(QLatin1Char('-'));
            const quint32 from = ends.first().toUInt();
            const quint32 to = ends.last().toUInt();
            for (quint32 n = from; from <= to ? n <= to : n >= to; from <= to ? ++n : --n)
                pieces << n;
        }
    }
    for (quint32 n : pieces)
        f.write(n, readBack);
    if (readBefore >= 0) {
        QCOMPARE(f.stock->digest().digestedPieces(), digested);
        QCOMPARE(f.stock->digest().readBackBytes(), readBefore);
    }
    const bool whole = f.stock->isComplete();
    if (!whole) {
        // The missing piece comes last of all.
        f.write(12, readBack);
    }
    QVERIFY(f.finishMatches());
    // Every byte was either digested as written or read back once.
    const qint64 readTotal = f.stock->digest().readBackBytes();
    QVERIFY2(readTotal <= qint64(size) - 100, qPrintable(QString::number(readTotal)));
    QCOMPARE(f.stock->digest().digestedPieces(), 20u);
}

void tst_StockDigest::pieceOfAnotherLength_data()
{
    QTest::addColumn<int>("delta");
    QTest::newRow("one byte short") << -1;
    QTest::newRow("one byte over") << 1;
}

void tst_StockDigest::pieceOfAnotherLength()
{
    // A writer hands over piece 1 with a length that is not the piece's: those bytes are not
    // digested, and the check reads the piece from the file instead.
    QFETCH(int, delta);
    StockDigestFixture f(m_dir->filePath(QStringLiteral("f")), 10 * 1280);
    const QByteArray first = f.content.left(1280);
    f.file.write(first);
    f.file.flush();
    f.stock->setBit(1);
    const QByteArray handed = f.content.left(1280 + delta);
    f.stock->digest().pieceWritten(*f.stock, 1, handed.constData(), handed.size(), 1024);
    QCOMPARE(f.stock->digest().digestedPieces(), 0u);
    for (quint32 n = 2; n <= 10; ++n)
        f.write(n, 0);
    QVERIFY(f.finishMatches());
}

void tst_StockDigest::emptiedStockStartsAgain()
{
    // A file found wrong is emptied and fetched again: nothing of the first bytes counts.
    StockDigestFixture f(m_dir->filePath(QStringLiteral("f")), 10 * 1280);
    const QByteArray right = f.content;
    f.content = QByteArray(right.size(), 'w');
    for (quint32 n = 1; n <= 10; ++n)
        f.write(n, 1024);
    f.content = right;
    QVERIFY(!f.finishMatches());
    f.stock->clearBits();
    f.stock->setReceivedBytes(0);
    QCOMPARE(f.stock->digest().digestedPieces(), 0u);
    for (quint32 n = 1; n <= 10; ++n)
        f.write(n, 1024);
    QVERIFY(f.finishMatches());
}

void tst_StockDigest::unreadableFileFailsAndStartsAgain()
{
    StockDigestFixture f(m_dir->filePath(QStringLiteral("f")), 10 * 1280);
    for (quint32 n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 10u})
        f.write(n, 0);
    QCOMPARE(f.stock->digest().digestedPieces(), 5u);
    // The file is gone when the check reads the rest: no digests, and none half-made.
    QVERIFY(f.file.remove());
    QByteArray md5;
    QByteArray sha256;
    QVERIFY(!f.stock->digest().finish(*f.stock, md5, sha256));
    QCOMPARE(f.stock->digest().digestedPieces(), 0u);
}

void tst_StockDigest::readBackOfAnUnreadableFileStartsAgain()
{
    // The gap at 6 is filled while the file cannot be read (moved away for a moment): the pieces
    // after it are not read back, and nothing of the run so far counts. Once the file is back the
    // check reads it all and gives its digests.
    StockDigestFixture f(m_dir->filePath(QStringLiteral("f")), 10 * 1280);
    for (quint32 n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 10u})
        f.write(n, 0);
    QCOMPARE(f.stock->digest().digestedPieces(), 5u);
    const QString path = f.file.fileName();
    QVERIFY(QFile::rename(path, path + QStringLiteral(".away")));
    f.write(6, 1024);
    QCOMPARE(f.stock->digest().digestedPieces(), 0u);
    QVERIFY(QFile::rename(path + QStringLiteral(".away"), path));
    QVERIFY(f.finishMatches());
}

QTEST_GUILESS_MAIN(tst_StockDigest)
#include "tst_StockDigest.moc"
