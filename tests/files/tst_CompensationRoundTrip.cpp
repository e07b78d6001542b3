// The two real ends of the compensation link together: a seat's fetch worker completes its file
// from the compensation service of the central (a complete stock) or of another seat (a stock
// with holes), over loopback.
#include "files/compensation/FileCompensationHostWorker.h"
#include "files/compensation/FileRequireWorker.h"
#include "files/compensation/IRequireObserver.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr quint32 RoundTripIdentity = 4242;
constexpr int RoundTripPiece = 1280;
constexpr int RoundTripWaitMs = 60000;

QByteArray roundTripContentOf(qint64 size)
{
    QByteArray bytes(int(size), '\0');
    quint32 x = 0x12345678;
    for (int i = 0; i < bytes.size(); ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// "all", "none", "odd", "1-30" style pattern of held pieces.
std::function<bool(quint32)> roundTripHoldsOf(const QString &pattern)
{
    if (pattern == QLatin1String("all"))
        return [](quint32) { return true; };
    if (pattern == QLatin1String("odd"))
        return [](quint32 n) { return n % 2 == 1; };
    if (pattern == QLatin1String("none"))
        return [](quint32) { return false; };
    const QStringList ends = pattern.split(QLatin1Char('-'));
    const quint32 first = ends[0].toUInt();
    const quint32 last = ends.value(1, ends[0]).toUInt();
    return [first, last](quint32 n) { return n >= first && n <= last; };
}

// One side's copy of the file: the pieces it holds written at their places, and its stock.
struct Side
{
    Side(const QString &folder, const QByteArray &content, const QString &holds)
    {
        file.setFileName(folder + QStringLiteral("/file.bin"));
        file.open(QIODevice::ReadWrite | QIODevice::Truncate);
        file.resize(content.size());
        stock = stocks.create(RoundTripIdentity, quint64(content.size()), &file);
        const QByteArray md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5);
        const QByteArray sha = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        std::memcpy(stock->md5.data(), md5.constData(), 16);
        std::memcpy(stock->sha256.data(), sha.constData(), 32);
        stock->folder = folder;
        stock->progressFolderName = QStringLiteral("FileMeta");
        const auto held = roundTripHoldsOf(holds);
        for (quint32 n = 1; n <= stock->pieceCount(); ++n) {
            if (!held(n))
                continue;
            file.seek(qint64(n - 1) * RoundTripPiece);
            file.write(content.mid(int(qint64(n - 1) * RoundTripPiece), RoundTripPiece));
            stock->setBit(n);
            stock->addReceivedBytes(quint64(FileStock::pieceLength(stock->size(), n)));
        }
        file.flush();
    }

    QByteArray onDisk() const
    {
        QFile f(file.fileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QFile file;
    FileStockManager stocks;
    FileStock *stock = nullptr;
};

class RoundTripObserver : public IRequireObserver
{
public:
    void requireProgress(uint identity, uint packetCount, qlonglong currentSize) override
    {
        last = {identity, packetCount, currentSize};
        ++calls;
    }
    struct Call
    {
        uint identity = 0;
        uint packetCount = 0;
        qlonglong currentSize = 0;
    } last;
    int calls = 0;
};

} // namespace

class tst_CompensationRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void seatFetchesFromService_data();
    void seatFetchesFromService();
};

void tst_CompensationRoundTrip::seatFetchesFromService_data()
{
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("lastLength");
    QTest::addColumn<QString>("seatHolds");
    QTest::addColumn<QString>("peerHolds");
    QTest::addColumn<QString>("heldAfter"); // pieces the seat holds after the fetch

    QTest::newRow("central, tail missing (series)") << 50 << 3 << "1-30" << "all" << "1-50";
    QTest::newRow("central, every other piece (fragments)") << 3000 << 1280 << "odd" << "all" << "1-3000";
    QTest::newRow("central, nothing held") << 2000 << 1 << "none" << "all" << "1-2000";
    QTest::newRow("seat peer missing the tail: file stays incomplete") << 50 << 700 << "1-10" << "1-40" << "1-40";
    QTest::newRow("seat peer holding none: nothing changes") << 20 << 10 << "odd" << "none" << "odd";
}

void tst_CompensationRoundTrip::seatFetchesFromService()
{
    QFETCH(int, pieces);
    QFETCH(int, lastLength);
    QFETCH(QString, seatHolds);
    QFETCH(QString, peerHolds);
    QFETCH(QString, heldAfter);

    QTemporaryDir peerDir;
    QTemporaryDir seatDir;
    const QByteArray content = roundTripContentOf(qint64(pieces - 1) * RoundTripPiece + lastLength);
    Side peer(peerDir.path(), content, peerHolds);
    Side seat(seatDir.path(), content, seatHolds);
    if (peerHolds == QLatin1String("all"))
        peer.stock->markComplete();

    // Both QThreads live on the heap: their ends are joined through Qt's own wait, which
    // ThreadSanitizer cannot see, and the next row's objects would reuse the same stack addresses.
    const auto ownedService
        = std::make_unique<FileCompensationHostWorker>(QStringLiteral("127.0.0.1"), 0, &peer.stocks);
    FileCompensationHostWorker &service = *ownedService;
    service.startHost(1);
    QTRY_VERIFY_WITH_TIMEOUT(service.port() != 0, RoundTripWaitMs);

    RoundTripObserver observer;
    const auto ownedWorker = std::make_unique<FileRequireWorker>(&observer);
    FileRequireWorker &worker = *ownedWorker;
    worker.loadTasks(&seat.stocks);
    QCOMPARE(worker.begin(), int(FileRequireWorker::WaitingForPeer));
    worker.assignPeer(RoundTripIdentity, QStringLiteral("127.0.0.1"), service.port(), true);
    QCOMPARE(worker.state(), int(FileRequireWorker::Fetching));
    QTRY_VERIFY_WITH_TIMEOUT(!worker.isFetching(), RoundTripWaitMs);

    const auto held = roundTripHoldsOf(heldAfter);
    quint64 bytes = 0;
    for (quint32 n = 1; n <= quint32(pieces); ++n) {
        QVERIFY2(seat.stock->testBit(n) == held(n), qPrintable(QStringLiteral("piece %1").arg(n)));
        if (held(n))
            bytes += quint64(FileStock::pieceLength(quint64(content.size()), n));
    }
    QCOMPARE(seat.stock->receivedBytes(), bytes);
    const QByteArray onDisk = seat.onDisk();
    for (quint32 n = 1; n <= quint32(pieces); ++n) {
        if (held(n))
            QCOMPARE(onDisk.mid(int(qint64(n - 1) * RoundTripPiece), RoundTripPiece), content.mid(int(qint64(n - 1) * RoundTripPiece), RoundTripPiece));
    }
    const bool complete = bytes == quint64(content.size());
    QCOMPARE(worker.state(), int(complete ? FileRequireWorker::NoTask : FileRequireWorker::WaitingForPeer));
    if (complete) {
        QCOMPARE(observer.last.identity, RoundTripIdentity);
        QCOMPARE(observer.last.currentSize, qlonglong(content.size()));
        QCOMPARE(worker.takeCompleted(), QList<uint>{RoundTripIdentity});
    }
    worker.stop();
    // The service let go of every permit it took.
    QTRY_COMPARE(peer.stocks.availablePermits(), FileStockManager::Permits);
    service.stopHost();
}

QTEST_GUILESS_MAIN(tst_CompensationRoundTrip)
#include "tst_CompensationRoundTrip.moc"
