// The seat's recorder of multicast pieces, fed through a real UDP receiver on loopback (the suite
// runs inside a private network namespace) or straight through its piece queue.

#include "PieceDatagram.h"

#include "files/distribute/PieceHeader.h"
#include "files/receive/FileContentCheck.h"
#include "files/receive/FileRecorder.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"
#include "net/udp/TransUdper.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>

namespace {

const QString RecorderCentral = QStringLiteral("127.0.0.1");
const QString Stranger = QStringLiteral("127.0.0.2");
const QString Group = QStringLiteral("239.7.7.7");

// Byte i of a test file.
char contentByte(quint64 i)
{
    return char((i * 7 + 3) % 251);
}

QByteArray recorderContentOf(quint64 size)
{
    QByteArray bytes(int(size), '\0');
    for (quint64 i = 0; i < size; ++i)
        bytes[int(i)] = contentByte(i);
    return bytes;
}

// Piece n of a file of `size` bytes of test content.
QByteArray pieceData(quint64 size, quint32 piece)
{
    const quint64 offset = PieceHeader::pieceOffset(piece);
    const int length = PieceHeader::pieceLength(size, piece);
    return recorderContentOf(size).mid(int(offset), length);
}

// One file of the receiving store: a zero-filled file of its size and its stock.
struct StoredFile
{
    StoredFile(FileStockManager &store, const QString &folder, quint32 identity, quint64 size)
        : file(folder + QStringLiteral("/file%1").arg(identity))
    {
        file.open(QIODevice::ReadWrite);
        file.resize(qint64(size));
        stock = store.create(identity, size, &file);
    }
    QByteArray bytes()
    {
        QFile reader(file.fileName());
        reader.open(QIODevice::ReadOnly);
        return reader.readAll();
    }
    QFile file;
    FileStock *stock = nullptr;
};

} // namespace

class tst_FileRecorder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void acceptsOnlyExactPiecesOfTheCentral_data();
    void acceptsOnlyExactPiecesOfTheCentral();
    void piecesInAnyOrderAndRepeatedAreWrittenOnce();
    void flushReportsAfterWriting();
    void stopWithDrainWritesWhatIsQueued();
    void startDropsWhatAnEarlierRoundLeft();
    void socketBacklogIsTakenOnTheRecorderThread_data();
    void socketBacklogIsTakenOnTheRecorderThread();
    void recordedFileIsCheckedReadingOnlyWhatCameOutOfOrder_data();
    void recordedFileIsCheckedReadingOnlyWhatCameOutOfOrder();

private:
    void sendFrom(const QString &sender, const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TransUdper> m_udper;
    std::unique_ptr<FileStockManager> m_store;
};

void tst_FileRecorder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_udper = std::make_unique<TransUdper>(true);
    m_udper->setWatchAdapters(false);
    m_store = std::make_unique<FileStockManager>();
}

void tst_FileRecorder::cleanup()
{
    m_udper->stop();
    m_udper.reset();
    m_store.reset();
    m_dir.reset();
}

void tst_FileRecorder::sendFrom(const QString &sender, const QByteArray &bytes)
{
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(sender), 0));
    QCOMPARE(socket.writeDatagram(bytes, QHostAddress(RecorderCentral), m_udper->boundPort()), qint64(bytes.size()));
}

void tst_FileRecorder::acceptsOnlyExactPiecesOfTheCentral_data()
{
    // A file of 3000 bytes: pieces 1 and 2 of 1280 bytes, piece 3 of 440.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<quint32>("identity");
    QTest::addColumn<quint32>("piece");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("written");

    QTest::newRow("piece 1 from the central") << RecorderCentral << 1u << 1u << 1280 << true;
    QTest::newRow("last piece of its 440 bytes") << RecorderCentral << 1u << 3u << 440 << true;
    QTest::newRow("piece 1 from another address") << Stranger << 1u << 1u << 1280 << false;
    QTest::newRow("piece 0") << RecorderCentral << 1u << 0u << 1280 << false;
    QTest::newRow("piece N + 1") << RecorderCentral << 1u << 4u << 1280 << false;
    QTest::newRow("piece 1 a byte short") << RecorderCentral << 1u << 1u << 1279 << false;
    QTest::newRow("last piece a byte long") << RecorderCentral << 1u << 3u << 441 << false;
    QTest::newRow("last piece a byte short") << RecorderCentral << 1u << 3u << 439 << false;
    QTest::newRow("a file the seat does not hold") << RecorderCentral << 9u << 1u << 1280 << false;
}

void tst_FileRecorder::acceptsOnlyExactPiecesOfTheCentral()
{
    QFETCH(QString, sender);
    QFETCH(quint32, identity);
    QFETCH(quint32, piece);
    QFETCH(int, length);
    QFETCH(bool, written);

    const quint64 size = 3000;
    StoredFile target(*m_store, m_dir->path(), 1, size);
    // A second file whose piece, sent last, shows that everything before it was taken.
    StoredFile marker(*m_store, m_dir->path(), 2, 100);
    m_udper->start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(m_udper->boundPort() != 0);
    const auto ownedRecorder = std::make_unique<FileRecorder>(m_udper.get());
    FileRecorder &recorder = *ownedRecorder;
    recorder.start(m_store.get(), Group, RecorderCentral);
    QTRY_VERIFY(m_udper->joinedGroups().contains(Group));

    QByteArray data(length, 'z');
    if (piece >= 1 && piece <= 3)
        data = pieceData(size, piece).leftJustified(length, 'z', true);
    sendFrom(sender, pieceDatagram(identity, piece, data));
    sendFrom(RecorderCentral, pieceDatagram(2, 1, QByteArray(100, 'm')));
    QTRY_VERIFY(marker.stock->testBit(1));

    const quint32 valid = (piece >= 1 && piece <= 3) ? piece : 1;
    QCOMPARE(target.stock->testBit(valid), written);
    QCOMPARE(target.stock->receivedBytes(), written ? quint64(length) : quint64(0));
    QByteArray expected(int(size), '\0');
    if (written)
        expected.replace(int(PieceHeader::pieceOffset(piece)), length, data);
    QCOMPARE(target.bytes(), expected);
    const quint64 dropped = sender == Stranger ? recorder.foreignCount() : recorder.malformedCount();
    QCOMPARE(dropped, quint64((written || identity == 9) ? 0 : 1));
    recorder.stop(false);
    QVERIFY(!m_udper->acceptPieces.load());
    QTRY_VERIFY(!m_udper->joinedGroups().contains(Group));
}

void tst_FileRecorder::piecesInAnyOrderAndRepeatedAreWrittenOnce()
{
    // 25 pieces, the last of 1 byte, shuffled, a third of them sent twice, and piece 7 already
    // held (its bytes on disk must stay the seat's own).
    const quint64 size = 24 * 1280 + 1;
    StoredFile target(*m_store, m_dir->path(), 5, size);
    target.stock->setBit(7);
    target.stock->addReceivedBytes(1280);
    {
        QFile writer(target.file.fileName());
        QVERIFY(writer.open(QIODevice::ReadWrite));
        writer.seek(qint64(PieceHeader::pieceOffset(7)));
        writer.write(pieceData(size, 7));
    }
    QVector<quint32> order;
    for (quint32 n = 1; n <= 25; ++n)
        order << n;
    std::mt19937 random(11);
    std::shuffle(order.begin(), order.end(), random);
    for (int i = 0; i < 8; ++i)
        order.insert(int(random() % quint32(order.size())), order[i]);

    m_udper->start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
    QTRY_VERIFY(m_udper->boundPort() != 0);
    const auto ownedRecorder = std::make_unique<FileRecorder>(m_udper.get());
    FileRecorder &recorder = *ownedRecorder;
    recorder.start(m_store.get(), Group, RecorderCentral);
    for (quint32 n : order) {
        const QByteArray data = n == 7 ? QByteArray(1280, 'x') : pieceData(size, n);
        sendFrom(RecorderCentral, pieceDatagram(5, n, data));
    }
    QTRY_COMPARE(target.stock->receivedBytes(), size);
    QCOMPARE(target.stock->presentCount(), 25u);
    QCOMPARE(target.bytes(), recorderContentOf(size));
    recorder.stop(false);
}

void tst_FileRecorder::flushReportsAfterWriting()
{
    const quint64 size = 5 * 1280;
    StoredFile target(*m_store, m_dir->path(), 3, size);
    const auto ownedRecorder = std::make_unique<FileRecorder>(m_udper.get());
    FileRecorder &recorder = *ownedRecorder;
    QSignalSpy completed(&recorder, &FileRecorder::flushCompleted);
    recorder.start(m_store.get(), Group, RecorderCentral);
    for (quint32 n = 1; n <= 5; ++n) {
        QVERIFY(m_udper->pieceQueue().push(pieceItem(3, n, pieceData(size, n), RecorderCentral)));
    }
    // A long time limit: the report comes from the recorder, after its writes.
    recorder.tryFlush(60000);
    QTRY_COMPARE(completed.count(), 1);
    QCOMPARE(target.stock->receivedBytes(), size);
    QCOMPARE(target.bytes(), recorderContentOf(size));
    recorder.stop(false);
}

void tst_FileRecorder::stopWithDrainWritesWhatIsQueued()
{
    const quint64 size = 40 * 1280;
    StoredFile target(*m_store, m_dir->path(), 4, size);
    const auto ownedRecorder = std::make_unique<FileRecorder>(m_udper.get());
    FileRecorder &recorder = *ownedRecorder;
    QSignalSpy drained(&recorder, &FileRecorder::drained);
    recorder.start(m_store.get(), Group, RecorderCentral);
    for (quint32 n = 1; n <= 40; ++n) {
        QVERIFY(m_udper->pieceQueue().push(pieceItem(4, n, pieceData(size, n), RecorderCentral)));
    }
    recorder.stop(true);
    QTRY_COMPARE(drained.count(), 1);
    recorder.stop(false);
    QVERIFY(!recorder.isDraining());
    QCOMPARE(target.stock->receivedBytes(), size);
    QCOMPARE(target.bytes(), recorderContentOf(size));
    QCOMPARE(m_udper->pieceQueue().count(), 0);
}

void tst_FileRecorder::startDropsWhatAnEarlierRoundLeft()
{
    StoredFile target(*m_store, m_dir->path(), 6, 1280);
    QVERIFY(m_udper->pieceQueue().push(pieceItem(6, 1, QByteArray(1280, 'o'), RecorderCentral)));
    const auto ownedRecorder = std::make_unique<FileRecorder>(m_udper.get());
    FileRecorder &recorder = *ownedRecorder;
    QSignalSpy drained(&recorder, &FileRecorder::drained);
    recorder.start(m_store.get(), Group, RecorderCentral);
    recorder.stop(true);
    QTRY_COMPARE(drained.count(), 1);
    recorder.stop(false);
    QVERIFY(!target.stock->testBit(1));
    QCOMPARE(target.stock->receivedBytes(), quint64(0));
}

void tst_FileRecorder::socketBacklogIsTakenOnTheRecorderThread_data()
{
    QTest::addColumn<bool>("drain");
    QTest::newRow("a flush (the answer to an ask) waits for it") << false;
    QTest::newRow("a stop with drain returns at once and drains after") << true;
}

void tst_FileRecorder::socketBacklogIsTakenOnTheRecorderThread()
{
    // The kernel holds bytes for the socket until the test says the UDP thread has read them;
    // the piece they carry reaches the queue only then.
    QFETCH(bool, drain);

    const quint64 size = 3 * 1280;
    StoredFile target(*m_store, m_dir->path(), 8, size);
    std::atomic<qint64> backlog{64 * 1024};
    const auto ownedRecorder = std::make_unique<FileRecorder>(m_udper.get());
    FileRecorder &recorder = *ownedRecorder;
    recorder.setBacklogProbe([&backlog] { return backlog.load(); });
    QSignalSpy completed(&recorder, &FileRecorder::flushCompleted);
    QSignalSpy drained(&recorder, &FileRecorder::drained);
    // Whether the late piece was written when the recorder said it was done.
    bool lateWritten = false;
    const auto done = [&] { lateWritten = target.stock->testBit(3); };
    connect(&recorder, &FileRecorder::flushCompleted, this, done);
    connect(&recorder, &FileRecorder::drained, this, done, Qt::QueuedConnection);
    recorder.start(m_store.get(), Group, RecorderCentral);
    for (quint32 n = 1; n <= 2; ++n)
        QVERIFY(m_udper->pieceQueue().push(pieceItem(8, n, pieceData(size, n), RecorderCentral)));

    if (drain) {
        recorder.stop(true);
        // Back at once, the recorder still at work on the backlog.
        QVERIFY(recorder.isDraining());
        QCOMPARE(drained.count(), 0);
    } else {
        recorder.tryFlush(60000);
    }
    QTRY_COMPARE(target.stock->presentCount(), 2u);
    QTest::qWait(100);
    QCOMPARE(completed.count() + drained.count(), 0);
    QVERIFY(m_udper->pieceQueue().push(pieceItem(8, 3, pieceData(size, 3), RecorderCentral)));
    backlog.store(0);
    QTRY_COMPARE(completed.count() + drained.count(), 1);
    QVERIFY(lateWritten);
    recorder.stop(false);
    QVERIFY(!recorder.isDraining());
    QCOMPARE(target.bytes(), recorderContentOf(size));
}

void tst_FileRecorder::recordedFileIsCheckedReadingOnlyWhatCameOutOfOrder_data()
{
    // 300 pieces, the last of 5 bytes, through the recorder's queue.
    QTest::addColumn<bool>("shuffled");
    QTest::addColumn<bool>("readBack");
    QTest::newRow("in order: digested as written, nothing read back") << false << false;
    QTest::newRow("shuffled: what came out of order is read back") << true << true;
}

void tst_FileRecorder::recordedFileIsCheckedReadingOnlyWhatCameOutOfOrder()
{
    QFETCH(bool, shuffled);
    QFETCH(bool, readBack);

    const quint64 size = 299 * 1280 + 5;
    const QByteArray content = recorderContentOf(size);
    StoredFile target(*m_store, m_dir->path(), 7, size);
    QVector<quint32> order;
    for (quint32 n = 1; n <= 300; ++n)
        order << n;
    if (shuffled) {
        std::mt19937 random(3);
        std::shuffle(order.begin(), order.end(), random);
    }
    const auto ownedRecorder = std::make_unique<FileRecorder>(m_udper.get());
    FileRecorder &recorder = *ownedRecorder;
    QSignalSpy completed(&recorder, &FileRecorder::flushCompleted);
    recorder.start(m_store.get(), Group, RecorderCentral);
    for (quint32 n : order) {
        const QByteArray data = content.mid(int(PieceHeader::pieceOffset(n)), PieceHeader::pieceLength(size, n));
        QVERIFY(m_udper->pieceQueue().push(pieceItem(7, n, data, RecorderCentral)));
    }
    recorder.tryFlush(60000);
    QTRY_COMPARE(completed.count(), 1);
    recorder.stop(false);
    QCOMPARE(target.stock->receivedBytes(), size);
    QCOMPARE(target.bytes(), content);
    if (!readBack) {
        QCOMPARE(target.stock->digest().digestedPieces(), 300u);
        // Not read again: with the disk overwritten, the check still finds the content.
        QFile spoil(target.file.fileName());
        QVERIFY(spoil.open(QIODevice::ReadWrite));
        QCOMPARE(spoil.write(QByteArray(int(size), '#')), qint64(size));
    }
    FileContentCheck check(target.stock, QCryptographicHash::hash(content, QCryptographicHash::Md5),
                           QCryptographicHash::hash(content, QCryptographicHash::Sha256));
    check.start();
    check.join();
    QVERIFY(check.matches());
    QCOMPARE(target.stock->digest().readBackBytes() > 0, readBack);
}

QTEST_GUILESS_MAIN(tst_FileRecorder)
#include "tst_FileRecorder.moc"
