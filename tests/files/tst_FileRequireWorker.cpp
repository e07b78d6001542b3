// The seat's fetch of missing pieces from a peer, over real sockets on 127.0.0.1 against a
// compensation peer that speaks the wire by hand (FakeCompensationPeer).

#include "FakeCompensationPeer.h"
#include "Md5Twins.h"

#include "files/compensation/FileCompensationHostWorker.h"
#include "files/compensation/FileRequireWorker.h"
#include "files/compensation/IRequireObserver.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr quint32 Identity = 0x01020304;
constexpr qint64 Piece = 1280;

qint64 pieceLength(qint64 size, quint32 n)
{
    return std::min<qint64>(Piece, size - qint64(n - 1) * Piece);
}

// Filled a buffer at a time: files of up to 90 MB are made, word by word they took seconds.
QByteArray patternOf(qint64 size, quint32 seed)
{
    const qint64 words = (size + 3) / 4;
    QByteArray bytes(int(words * 4), Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(bytes.data()), qsizetype(words));
    bytes.truncate(int(size));
    return bytes;
}

// Which pieces a side holds, from a short text: "all", "none", "odd", "head:K" (1..K),
// "upto:K" (1..K, as head), "except:a-b,c,d-e" (every piece but those).
std::function<bool(quint32)> holdsOf(const QString &pattern)
{
    if (pattern == QLatin1String("all"))
        return [](quint32) { return true; };
    if (pattern == QLatin1String("none"))
        return [](quint32) { return false; };
    if (pattern == QLatin1String("odd"))
        return [](quint32 n) { return n % 2 == 1; };
    if (pattern.startsWith(QLatin1String("head:"))) {
        const quint32 k = pattern.mid(5).toUInt();
        return [k](quint32 n) { return n <= k; };
    }
    if (pattern.startsWith(QLatin1String("except:"))) {
        QVector<QPair<quint32, quint32>> gaps;
        for (const QString &part : pattern.mid(7).split(QLatin1Char(','))) {
            const QStringList ends = part.split(QLatin1Char('-'));
            gaps.append({ends.first().toUInt(), ends.last().toUInt()});
        }
        return [gaps](quint32 n) {
            for (const auto &g : gaps) {
                if (n >= g.first && n <= g.second)
                    return false;
            }
            return true;
        };
    }
    return [](quint32) { return false; };
}

// One file of the seat's receiving store: the file on disk with the pieces the seat holds, and its
// stock with bitmap, received bytes, markers, hashes and progress file. The content begins with a
// block of an MD5 collision, so that Md5Twins::twin(content) differs from it in SHA-256 only.
struct SeatFile
{
    SeatFile(qint64 size, const QString &holds, quint32 seed = 7)
        : content(Md5Twins::original(patternOf(size, seed)))
    {
        file.setFileName(dir.filePath(QStringLiteral("seat.bin")));
        file.open(QIODevice::ReadWrite);
        file.resize(size);
        const auto seatHolds = holdsOf(holds);
        stock = stocks.create(Identity, quint64(size), &file);
        const QByteArray md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5);
        const QByteArray sha = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        std::memcpy(stock->md5.data(), md5.constData(), 16);
        std::memcpy(stock->sha256.data(), sha.constData(), 32);
        stock->folder = dir.path();
        stock->progressFolderName = QStringLiteral("FileMeta");
        stock->receivedName = QStringLiteral("seat.bin");
        for (quint32 n = 1; n <= pieceCount(); ++n) {
            if (!seatHolds(n))
                continue;
            file.seek(qint64(n - 1) * Piece);
            file.write(content.mid(int(qint64(n - 1) * Piece), int(pieceLength(size, n))));
            stock->setBit(n);
            stock->addReceivedBytes(quint64(pieceLength(size, n)));
        }
        file.flush();
        stock->setFirstMissing(1);
        stock->setEndMarker(pieceCount());
        stock->saveProgress();
    }

    quint32 pieceCount() const { return FakeCompensationPeer::pieceCount(content.size()); }
    QByteArray onDisk() const
    {
        QFile f(file.fileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QVector<quint32> missing() const
    {
        QVector<quint32> out;
        for (quint32 n = 1; n <= pieceCount(); ++n) {
            if (!stock->testBit(n))
                out.append(n);
        }
        return out;
    }
    // The pieces marked as held whose bytes on disk are not the file's own.
    QVector<quint32> foreignMarked() const
    {
        const QByteArray bytes = onDisk();
        QVector<quint32> out;
        for (quint32 n = 1; n <= pieceCount(); ++n) {
            const int at = int(qint64(n - 1) * Piece);
            if (stock->testBit(n) && bytes.mid(at, Piece) != content.mid(at, Piece))
                out.append(n);
        }
        return out;
    }
    // The stock as its progress file holds it.
    std::unique_ptr<FileStock> saved() const
    {
        auto copy = std::make_unique<FileStock>(Identity, quint64(content.size()), nullptr);
        copy->md5 = stock->md5;
        copy->sha256 = stock->sha256;
        copy->folder = stock->folder;
        copy->progressFolderName = stock->progressFolderName;
        copy->loadProgress();
        return copy;
    }

    QTemporaryDir dir;
    QByteArray content;
    QFile file;
    FileStockManager stocks;
    FileStock *stock = nullptr;
};

struct Call
{
    uint identity;
    uint packetCount;
    qlonglong currentSize;
    bool operator==(const Call &o) const
    {
        return identity == o.identity && packetCount == o.packetCount && currentSize == o.currentSize;
    }
};

struct RecordingObserver : IRequireObserver
{
    void requireProgress(uint identity, uint packetCount, qlonglong currentSize) override
    {
        calls.append(Call{identity, packetCount, currentSize});
    }
    // The last report; all zero when none came (a failed check rather than a crash).
    Call last() const { return calls.value(calls.size() - 1, Call{0, 0, 0}); }
    QVector<Call> calls;
};

// A clock moved by hand; every read is counted, so a test can wait for the supervision to have
// looked at it again.
struct ManualClock
{
    LinkClock link()
    {
        return [this] {
            ++reads;
            return ms.load();
        };
    }
    // Waits until the clock was read `count` more times (the fetch's supervision runs every slice).
    bool readAgain(int count)
    {
        const int from = reads.load();
        return QTest::qWaitFor([&] { return reads.load() >= from + count; }, 10000);
    }
    std::atomic<qint64> ms{1000};
    std::atomic<int> reads{0};
};

// The fetch worker under test over the seat's store, and the progress it reported. The worker
// lives on the heap (see ServingPeer) and ends before the observer it reports to.
struct Fetch
{
    explicit Fetch(SeatFile &seat, LinkClock clock = LinkClock(), const RequireLimits &limits = RequireLimits())
        : owned(std::make_unique<FileRequireWorker>(&observer, limits, std::move(clock)))
    {
        worker.loadTasks(&seat.stocks);
    }
    // Hands over the peer listening on port of this machine; with try-now a waiting worker starts on it.
    void assign(quint16 port, bool tryNow = true)
    {
        worker.assignPeer(Identity, QStringLiteral("127.0.0.1"), port, tryNow);
    }
    // Begins and hands over the peer at once: the fetch runs.
    void start(quint16 port)
    {
        worker.begin();
        assign(port);
    }

    RecordingObserver observer;
    std::unique_ptr<FileRequireWorker> owned;
    FileRequireWorker &worker = *owned;
};

// The peer answers what came within 20 ms at once: only the fetch plan's checks of how many
// requests a fetch keeps in flight need it to wait longer for them to gather.
FakeCompensationPeer::Options peerFor(const SeatFile &seat, const QString &holds)
{
    FakeCompensationPeer::Options o;
    o.batchQuietMs = 20;
    o.identity = Identity;
    o.content = seat.content;
    const auto peerHolds = holdsOf(holds);
    o.held.resize(int(seat.pieceCount()) + 1);
    for (quint32 n = 1; n <= seat.pieceCount(); ++n)
        o.held[int(n)] = peerHolds(n);
    return o;
}

bool fetchEnds(const FileRequireWorker &worker, int timeoutMs = 60000)
{
    return QTest::qWaitFor([&] { return !worker.isFetching(); }, timeoutMs);
}

QVector<quint32> piecesOf(const QVector<FakeCompensationPeer::Request> &requests)
{
    QVector<quint32> out;
    for (const auto &r : requests) {
        for (const auto &range : r.ranges) {
            for (quint32 n = range.first; n <= range.second; ++n)
                out.append(n);
        }
    }
    return out;
}

// The other end for real: a compensation service over a store holding a copy of the seat's file.
// Like the fetch workers, it lives on the heap in the tests: its thread's end is joined through
// Qt's own wait, which ThreadSanitizer cannot see, and a later object on the same stack address
// would look like a race with the ended thread.
// "all" is a complete stock (the central's), "none" a stock without pieces (a seat that has none
// yet), "absent" a store without the file; a corrupt piece makes the copy differ from its hashes.
struct ServingPeer
{
    ServingPeer(const QByteArray &content, const QString &holds, quint32 corruptPiece = 0)
    {
        if (holds == QLatin1String("absent")) {
            start();
            return;
        }
        QByteArray bytes = content;
        if (corruptPiece) {
            for (qint64 i = qint64(corruptPiece - 1) * Piece; i < std::min<qint64>(bytes.size(), qint64(corruptPiece) * Piece); ++i)
                bytes[int(i)] = char(~bytes[int(i)]);
        }
        file.setFileName(dir.filePath(QStringLiteral("peer.bin")));
        file.open(QIODevice::ReadWrite);
        file.write(bytes);
        file.flush();
        stock = stocks.create(Identity, quint64(content.size()), &file);
        stock->folder = dir.path();
        stock->progressFolderName = QStringLiteral("FileMeta");
        if (holds == QLatin1String("all")) {
            stock->markComplete();
        } else {
            // A seat still receiving: it serves what it holds and skips the rest.
            const auto peerHolds = holdsOf(holds);
            const quint32 pieces = FakeCompensationPeer::pieceCount(content.size());
            for (quint32 n = 1; n <= pieces; ++n) {
                if (peerHolds(n)) {
                    stock->setBit(n);
                    stock->addReceivedBytes(quint64(pieceLength(content.size(), n)));
                }
            }
        }
        start();
    }
    ~ServingPeer() { service.stopHost(); }

    void start()
    {
        service.startHost(1);
        if (!QTest::qWaitFor([this] { return service.port() != 0; }, 10000))
            qWarning("serving peer did not start listening");
    }

    QTemporaryDir dir;
    QFile file;
    FileStockManager stocks;
    FileStock *stock = nullptr;
    FileCompensationHostWorker service{QStringLiteral("127.0.0.1"), 0, &stocks};
};

} // namespace

Q_DECLARE_METATYPE(FakeCompensationPeer::VerifyAnswer)

class tst_FileRequireWorker : public QObject
{
    Q_OBJECT

private slots:
    void fetchPlan_data();
    void fetchPlan();
    void progressEvery20000Pieces();
    void secondBeginAndPeerAssignedDuringFetch();
    void wrongLengthPieceIsNotStored();
    void hashMismatchClearsAndFetchesAgain();
    void failedFetchKeepsTask_data();
    void failedFetchKeepsTask();
    void stalledPeerIsGivenUp_data();
    void stalledPeerIsGivenUp();
    void stopDuringFetchThenBeginAgain();
    void oddAnswersAreDropped_data();
    void oddAnswersAreDropped();
    void againstTheService_data();
    void againstTheService();
    void tasksFromTheStore();
    void listedPeersInTurn_data();
    void listedPeersInTurn();
    void aNewPlanReplacesTheList();
    void aPeerThatDroppedTheLinkLeavesEveryList_data();
    void aPeerThatDroppedTheLinkLeavesEveryList();
};

void tst_FileRequireWorker::fetchPlan_data()
{
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("lastLength");
    QTest::addColumn<QString>("seatHolds");
    QTest::addColumn<QString>("peerHolds");
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("fragments");
    QTest::addColumn<QString>("firstLists"); // singles/point sets/sections of the first fragment
    QTest::addColumn<int>("maxInFlight");
    QTest::addColumn<bool>("complete");

    QTest::newRow("pieces 7-10 missing -> one series request 7..10")
        << 10 << 1000 << "head:6" << "all" << 1 << 0 << "" << 1 << true;
    QTest::newRow("last piece missing -> series of that piece")
        << 10 << 1 << "head:9" << "all" << 1 << 0 << "" << 1 << true;
    QTest::newRow("nothing held -> one series request of the whole file")
        << 25 << 1280 << "none" << "all" << 1 << 0 << "" << 1 << true;
    QTest::newRow("every other piece missing -> singles closed at 1024 bytes, 5 in flight")
        << 6000 << 1280 << "odd" << "all" << 0 << 6 << "504/0/0" << 5 << true;
    QTest::newRow("runs of 3, 300 and 1 -> a point set, a section and a single")
        << 1000 << 700 << "except:10-12,500-799,1000" << "all" << 0 << 1 << "1/1/1" << 1 << true;
    // Offsets are 16 bits: a run that reaches past base + 65534 goes on in the next request.
    QTest::newRow("run longer than one request can name -> split at base + 65534")
        << 70000 << 1280 << "except:1-1,3-70000" << "all" << 0 << 2 << "1/0/1" << 2 << true;
    QTest::newRow("peer holds none -> end commands only, file stays incomplete")
        << 40 << 1280 << "odd" << "none" << 0 << 1 << "20/0/0" << 1 << false;
}

void tst_FileRequireWorker::fetchPlan()
{
    QFETCH(int, pieces);
    QFETCH(int, lastLength);
    QFETCH(QString, seatHolds);
    QFETCH(QString, peerHolds);
    QFETCH(int, series);
    QFETCH(int, fragments);
    QFETCH(QString, firstLists);
    QFETCH(int, maxInFlight);
    QFETCH(bool, complete);

    SeatFile seat(qint64(pieces - 1) * Piece + lastLength, seatHolds);
    const QVector<quint32> missingBefore = seat.missing();
    FakeCompensationPeer::Options o = peerFor(seat, peerHolds);
    // Requests gather until none came for 300 ms (or 5 wait), so the number in flight shows.
    o.batchQuietMs = 300;
    FakeCompensationPeer peer(o);
    Fetch fetch(seat);
    FileRequireWorker &worker = fetch.worker;
    QCOMPARE(worker.pendingIdentities(), QList<uint>{Identity});
    QCOMPARE(worker.begin(), int(FileRequireWorker::WaitingForPeer));
    fetch.assign(peer.port());
    QCOMPARE(worker.state(), int(FileRequireWorker::Fetching));
    QVERIFY(fetchEnds(worker));

    const auto requests = peer.requests();
    int seriesSeen = 0;
    int fragmentsSeen = 0;
    for (int i = 0; i < requests.size(); ++i) {
        const auto &r = requests[i];
        QCOMPARE(r.identity, Identity);
        QCOMPARE(quint8(r.id - requests[0].id), quint8(i)); // one more per request, modulo 256
        if (r.type == 3) {
            ++seriesSeen;
            QCOMPARE(r.frameSize, 15);
            continue;
        }
        ++fragmentsSeen;
        QCOMPARE(r.frameSize, 13 + 2 * r.singles + 2 + 3 * r.pointSets + 2 + 4 * r.sections);
        // Closed as soon as it reaches 1024 bytes, or when it names the last piece it can (base +
        // 65534); only the request that ends the scan is shorter.
        QVERIFY2(r.frameSize < 1024 + 4, qPrintable(QString::number(r.frameSize)));
        QVERIFY(!r.ranges.isEmpty() && r.ranges.first().first == r.base);
        QVERIFY(r.ranges.last().second <= r.base + 65534);
        if (i + 1 < requests.size() && r.frameSize < 1024)
            QCOMPARE(r.ranges.last().second, r.base + 65534);
    }
    QCOMPARE(seriesSeen, series);
    QCOMPARE(fragmentsSeen, fragments);
    if (!firstLists.isEmpty()) {
        const auto &first = requests.first();
        QCOMPARE(QStringLiteral("%1/%2/%3").arg(first.singles).arg(first.pointSets).arg(first.sections), firstLists);
        QCOMPARE(first.base, missingBefore.first());
    }
    QCOMPARE(peer.maxWaiting(), maxInFlight);
    // Every missing piece was asked for once, in ascending order, and nothing else.
    QCOMPARE(piecesOf(requests), missingBefore);
    QCOMPARE(peer.connections(), 1);

    if (complete) {
        QCOMPARE(seat.onDisk(), seat.content);
        QVERIFY(seat.missing().isEmpty());
        QCOMPARE(seat.stock->receivedBytes(), quint64(seat.content.size()));
        QCOMPARE(worker.pendingIdentities(), QList<uint>());
        QCOMPARE(worker.completed(), QList<uint>{Identity});
        QCOMPARE(worker.state(), int(FileRequireWorker::NoTask));
        QVERIFY(!fetch.observer.calls.isEmpty());
        QCOMPARE(fetch.observer.last(), (Call{Identity, seat.pieceCount(), qlonglong(seat.content.size())}));
        QCOMPARE(seat.saved()->receivedBytes(), quint64(seat.content.size()));
    } else {
        QCOMPARE(peer.dataFrames(), 0);
        QCOMPARE(seat.missing(), missingBefore);
        QCOMPARE(worker.pendingIdentities(), QList<uint>{Identity});
        QVERIFY(worker.completed().isEmpty());
        // The peer that failed the file is forgotten: the worker waits for a new one.
        QCOMPARE(worker.state(), int(FileRequireWorker::WaitingForPeer));
        QVERIFY(fetch.observer.calls.isEmpty());
    }
}

void tst_FileRequireWorker::progressEvery20000Pieces()
{
    const int pieces = 41000;
    SeatFile seat(qint64(pieces) * Piece - 5, QStringLiteral("none"));
    FakeCompensationPeer peer(peerFor(seat, QStringLiteral("all")));
    Fetch fetch(seat);
    FileRequireWorker &worker = fetch.worker;
    fetch.start(peer.port());
    QVERIFY(fetchEnds(worker, 120000));

    const QVector<Call> expected{
        {Identity, 20000, qlonglong(20000) * Piece},
        {Identity, 40000, qlonglong(40000) * Piece},
        {Identity, quint32(pieces), qlonglong(seat.content.size())},
    };
    QCOMPARE(fetch.observer.calls, expected);
    QCOMPARE(peer.requests().size(), 1);
    QCOMPARE(seat.onDisk(), seat.content);
}

void tst_FileRequireWorker::secondBeginAndPeerAssignedDuringFetch()
{
    SeatFile seat(20 * Piece, QStringLiteral("none"));
    FakeCompensationPeer::Options half = peerFor(seat, QStringLiteral("head:10"));
    FakeCompensationPeer first(half);
    FakeCompensationPeer second(peerFor(seat, QStringLiteral("all")));
    Fetch fetch(seat);
    FileRequireWorker &worker = fetch.worker;
    QCOMPARE(worker.begin(), int(FileRequireWorker::WaitingForPeer));
    fetch.assign(first.port());
    QVERIFY(worker.isFetching());

    // Neither a second begin nor a peer handed over with try-now starts anything while the
    // fetch runs; the new peer is kept for the next fetch.
    QCOMPARE(worker.begin(), int(FileRequireWorker::Fetching));
    fetch.assign(second.port());
    QCOMPARE(worker.state(), int(FileRequireWorker::Fetching));
    QCOMPARE(second.connections(), 0);

    QVERIFY(QTest::qWaitFor([&] { return worker.state() == FileRequireWorker::NoTask; }, 30000));
    QCOMPARE(first.connections(), 1);
    QCOMPARE(second.connections(), 1);
    // The second fetch asked only for what the first peer did not have.
    QVector<quint32> rest;
    for (quint32 n = 11; n <= 20; ++n)
        rest.append(n);
    QCOMPARE(piecesOf(second.requests()), rest);
    QCOMPARE(seat.onDisk(), seat.content);
    QCOMPARE(fetch.observer.last(), (Call{Identity, 20, qlonglong(20 * Piece)}));
}

void tst_FileRequireWorker::wrongLengthPieceIsNotStored()
{
    SeatFile seat(10 * Piece, QStringLiteral("except:3-8"));
    FakeCompensationPeer::Options shortFive = peerFor(seat, QStringLiteral("all"));
    shortFive.shortPieces = {5};
    FakeCompensationPeer bad(shortFive);
    Fetch fetch(seat);
    FileRequireWorker &worker = fetch.worker;
    fetch.start(bad.port());
    QVERIFY(fetchEnds(worker));

    QCOMPARE(seat.missing(), QVector<quint32>{5});
    QCOMPARE(seat.stock->receivedBytes(), quint64(9 * Piece));
    QCOMPARE(seat.onDisk().mid(4 * Piece, Piece), QByteArray(Piece, 0));
    QVERIFY(seat.stock->firstMissing() <= 5);
    QVERIFY(seat.stock->endMarker() >= 5);
    QCOMPARE(seat.saved()->receivedBytes(), quint64(9 * Piece));
    QCOMPARE(worker.pendingIdentities(), QList<uint>{Identity});
    QCOMPARE(worker.state(), int(FileRequireWorker::WaitingForPeer));

    FakeCompensationPeer good(peerFor(seat, QStringLiteral("all")));
    fetch.assign(good.port());
    QVERIFY(fetchEnds(worker));
    QCOMPARE(piecesOf(good.requests()), QVector<quint32>{5});
    QCOMPARE(seat.onDisk(), seat.content);
    QCOMPARE(worker.state(), int(FileRequireWorker::NoTask));
}

void tst_FileRequireWorker::hashMismatchClearsAndFetchesAgain()
{
    SeatFile seat(10 * Piece - 100, QStringLiteral("head:5"));
    FakeCompensationPeer::Options lying = peerFor(seat, QStringLiteral("all"));
    lying.wrongPieces = {7};
    FakeCompensationPeer bad(lying);
    Fetch fetch(seat);
    FileRequireWorker &worker = fetch.worker;
    fetch.start(bad.port());
    QVERIFY(fetchEnds(worker));

    // Every piece arrived, but the file is not the announced one: it counts as empty again.
    QCOMPARE(bad.dataFrames(), 5);
    QCOMPARE(seat.stock->receivedBytes(), quint64(0));
    QCOMPARE(seat.missing().size(), 10);
    QCOMPARE(seat.stock->firstMissing(), quint64(1));
    QCOMPARE(seat.stock->endMarker(), quint64(10));
    const auto saved = seat.saved();
    QCOMPARE(saved->receivedBytes(), quint64(0));
    QCOMPARE(saved->presentCount(), quint32(0));
    QVERIFY(worker.completed().isEmpty());
    QCOMPARE(fetch.observer.last(), (Call{Identity, 0, 0}));
    QCOMPARE(worker.state(), int(FileRequireWorker::WaitingForPeer));

    FakeCompensationPeer good(peerFor(seat, QStringLiteral("all")));
    fetch.assign(good.port());
    QVERIFY(fetchEnds(worker));
    QCOMPARE(good.requests().size(), 1);
    QCOMPARE(good.requests().first().type, quint8(3));
    QCOMPARE(seat.onDisk(), seat.content);
    QCOMPARE(worker.completed(), QList<uint>{Identity});
    QCOMPARE(fetch.observer.last(), (Call{Identity, 10, qlonglong(seat.content.size())}));
}

void tst_FileRequireWorker::failedFetchKeepsTask_data()
{
    QTest::addColumn<FakeCompensationPeer::VerifyAnswer>("verify");
    QTest::addColumn<int>("dropAfter");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("stored");

    QTest::newRow("peer closes after 3 pieces") << FakeCompensationPeer::Accept << 3 << true << 3;
    QTest::newRow("verify answered with another id") << FakeCompensationPeer::WrongId << -1 << true << 0;
    QTest::newRow("nobody listening") << FakeCompensationPeer::Accept << -1 << false << 0;
}

void tst_FileRequireWorker::failedFetchKeepsTask()
{
    QFETCH(FakeCompensationPeer::VerifyAnswer, verify);
    QFETCH(int, dropAfter);
    QFETCH(bool, listening);
    QFETCH(int, stored);

    SeatFile seat(30 * Piece, QStringLiteral("none"));
    FakeCompensationPeer::Options o = peerFor(seat, QStringLiteral("all"));
    o.verify = verify;
    o.dropAfterData = dropAfter;
    auto peer = std::make_unique<FakeCompensationPeer>(o);
    const quint16 port = peer->port();
    if (!listening)
        peer.reset();
    Fetch fetch(seat);
    FileRequireWorker &worker = fetch.worker;
    fetch.start(port);
    QVERIFY(fetchEnds(worker, 10000));

    QCOMPARE(seat.stock->receivedBytes(), quint64(stored) * Piece);
    QCOMPARE(int(seat.stock->presentCount()), stored);
    QCOMPARE(seat.saved()->receivedBytes(), quint64(stored) * Piece);
    if (peer && verify != FakeCompensationPeer::Accept)
        QVERIFY(peer->requests().isEmpty());
    QCOMPARE(worker.pendingIdentities(), QList<uint>{Identity});
    QCOMPARE(worker.state(), int(FileRequireWorker::WaitingForPeer));

    // The task waits for the next peer and completes from it.
    FakeCompensationPeer good(peerFor(seat, QStringLiteral("all")));
    fetch.assign(good.port());
    QVERIFY(fetchEnds(worker));
    QCOMPARE(seat.onDisk(), seat.content);
    QCOMPARE(worker.state(), int(FileRequireWorker::NoTask));
}

void tst_FileRequireWorker::stalledPeerIsGivenUp_data()
{
    QTest::addColumn<int>("stall");
    QTest::addColumn<qint64>("limit");

    QTest::newRow("silent peer -> given up after 20000 ms without a frame")
        << int(FakeCompensationPeer::StallSilent) << qint64(20000);
    QTest::newRow("keep-alives but no answer -> given up after 60000 ms")
        << int(FakeCompensationPeer::StallWithKeepAlives) << qint64(60000);
}

void tst_FileRequireWorker::stalledPeerIsGivenUp()
{
    QFETCH(int, stall);
    QFETCH(qint64, limit);

    SeatFile seat(8 * Piece, QStringLiteral("none"));
    FakeCompensationPeer::Options o = peerFor(seat, QStringLiteral("all"));
    o.stall = FakeCompensationPeer::Stall(stall);
    // The supervision looks every 20 ms rather than every 100, and keep-alives come as often, so
    // each step of the clock below passes in a fifth of the time, with as many keep-alives in it.
    o.keepAliveEveryMs = 20;
    FakeCompensationPeer peer(o);
    ManualClock clock;
    RequireLimits quick;
    quick.sliceMs = 20;
    Fetch fetch(seat, clock.link(), quick);
    FileRequireWorker &worker = fetch.worker;
    fetch.start(peer.port());
    QVERIFY(QTest::qWaitFor([&] { return peer.requests().size() == 1; }, 10000));
    const qint64 start = clock.ms.load();

    // Up to just before the limit, in steps the peer's keep-alives (if any) can follow.
    while (clock.ms.load() + 10000 < start + limit) {
        clock.ms += 10000;
        QVERIFY(clock.readAgain(10));
    }
    clock.ms = start + limit - 1;
    QVERIFY(clock.readAgain(10));
    QVERIFY(worker.isFetching());

    clock.ms = start + limit + 1;
    QVERIFY(fetchEnds(worker, 10000));
    QCOMPARE(worker.pendingIdentities(), QList<uint>{Identity});
    QCOMPARE(worker.state(), int(FileRequireWorker::WaitingForPeer));
    QCOMPARE(peer.connections(), 1);
}

void tst_FileRequireWorker::stopDuringFetchThenBeginAgain()
{
    SeatFile seat(12 * Piece, QStringLiteral("head:2"));
    FakeCompensationPeer::Options o = peerFor(seat, QStringLiteral("all"));
    o.stall = FakeCompensationPeer::StallWithKeepAlives;
    FakeCompensationPeer stalled(o);
    Fetch fetch(seat);
    FileRequireWorker &worker = fetch.worker;
    fetch.start(stalled.port());
    QVERIFY(QTest::qWaitFor([&] { return stalled.requests().size() == 1; }, 10000));

    // The end of a round: the fetch is stopped and joined at once, however long the peer waits.
    worker.stop();
    QVERIFY(!worker.isWorking());
    QVERIFY(!worker.isFetching());
    QVERIFY(worker.isFinished());
    QCOMPARE(seat.saved()->receivedBytes(), quint64(2 * Piece));
    QTest::qWait(0); // the stopped fetch's finish arrives and changes nothing
    QVERIFY(!worker.isWorking());

    FakeCompensationPeer good(peerFor(seat, QStringLiteral("all")));
    fetch.assign(good.port(), false);
    QCOMPARE(worker.begin(), int(FileRequireWorker::Fetching));
    QVERIFY(QTest::qWaitFor([&] { return worker.state() == FileRequireWorker::NoTask; }, 30000));
    QCOMPARE(seat.onDisk(), seat.content);
    QCOMPARE(worker.completed(), QList<uint>{Identity});
}

void tst_FileRequireWorker::oddAnswersAreDropped_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("seatHolds");
    QTest::addColumn<int>("kept");

    // The last piece comes first as the request's last data: the request ends there, the pieces
    // that follow match no request and are dropped.
    QTest::newRow("pieces in descending order -> only the last one kept")
        << int(FakeCompensationPeer::Reversed) << "none" << 1;
    QTest::newRow("every data frame twice -> the repeats dropped")
        << int(FakeCompensationPeer::Twice) << "odd" << 24;
    QTest::newRow("pieces 0 and N + 3 first -> dropped")
        << int(FakeCompensationPeer::OutsideFirst) << "head:3" << 24;
}

void tst_FileRequireWorker::oddAnswersAreDropped()
{
    QFETCH(int, order);
    QFETCH(QString, seatHolds);
    QFETCH(int, kept);

    SeatFile seat(24 * Piece - 300, seatHolds);
    FakeCompensationPeer::Options o = peerFor(seat, QStringLiteral("all"));
    o.order = FakeCompensationPeer::Order(order);
    FakeCompensationPeer odd(o);
    Fetch fetch(seat);
    FileRequireWorker &worker = fetch.worker;
    fetch.start(odd.port());
    QVERIFY(fetchEnds(worker));

    // Whatever came, the file holds only its own bytes where a piece is marked, and the count
    // of bytes is the sum of the marked pieces.
    QCOMPARE(seat.onDisk().size(), seat.content.size());
    QCOMPARE(seat.foreignMarked(), QVector<quint32>());
    quint64 marked = 0;
    for (quint32 n = 1; n <= seat.pieceCount(); ++n) {
        if (seat.stock->testBit(n))
            marked += quint64(pieceLength(seat.content.size(), n));
    }
    QCOMPARE(seat.stock->receivedBytes(), marked);
    QCOMPARE(int(seat.stock->presentCount()), kept);
    const bool complete = kept == int(seat.pieceCount());
    QCOMPARE(worker.state(), int(complete ? FileRequireWorker::NoTask : FileRequireWorker::WaitingForPeer));
    if (complete)
        return;

    // The next fetch asks for exactly what is still missing.
    const QVector<quint32> stillMissing = seat.missing();
    FakeCompensationPeer good(peerFor(seat, QStringLiteral("all")));
    fetch.assign(good.port());
    QVERIFY(fetchEnds(worker));
    QCOMPARE(piecesOf(good.requests()), stillMissing);
    QCOMPARE(seat.onDisk(), seat.content);
    QCOMPARE(worker.state(), int(FileRequireWorker::NoTask));
}

void tst_FileRequireWorker::againstTheService_data()
{
    QTest::addColumn<int>("pieces");
    QTest::addColumn<QString>("seatHolds");
    QTest::addColumn<QString>("peerHolds");
    QTest::addColumn<QString>("peerCopy"); // "same", "piece 25 differs", "md5 twin" of the seat's file
    QTest::addColumn<QString>("interrupt"); // "", "stop" (the service ends), "close" (its round ends)
    QTest::addColumn<bool>("complete");

    QTest::newRow("central copy, every other piece missing -> complete")
        << 3000 << "odd" << "all" << "same" << "" << true;
    QTest::newRow("peer holds none -> end commands only, task stays")
        << 40 << "odd" << "none" << "same" << "" << false;
    QTest::newRow("peer does not have the file -> ended at once, task stays")
        << 40 << "odd" << "absent" << "same" << "" << false;
    QTest::newRow("peer's copy differs from the hashes -> emptied, fetched again")
        << 30 << "head:10" << "all" << "piece 25 differs" << "" << false;
    QTest::newRow("MD5 right, SHA-256 wrong -> emptied, fetched again")
        << 30 << "none" << "all" << "md5 twin" << "" << false;
    QTest::newRow("peer's service stops mid-fetch -> fetch ends, task stays")
        << 8000 << "none" << "all" << "same" << "stop" << false;
    QTest::newRow("peer's round ends mid-fetch -> fetch ends, task stays")
        << 8000 << "none" << "all" << "same" << "close" << false;
}

void tst_FileRequireWorker::againstTheService()
{
    QFETCH(int, pieces);
    QFETCH(QString, seatHolds);
    QFETCH(QString, peerHolds);
    QFETCH(QString, peerCopy);
    QFETCH(QString, interrupt);
    QFETCH(bool, complete);

    SeatFile seat(qint64(pieces) * Piece - 11, seatHolds);
    const quint64 heldBefore = seat.stock->receivedBytes();
    const bool twin = peerCopy == QLatin1String("md5 twin");
    const quint32 corruptPiece = peerCopy == QLatin1String("piece 25 differs") ? 25 : 0;
    auto peer = std::make_unique<ServingPeer>(twin ? Md5Twins::twin(seat.content) : seat.content, peerHolds,
                                              corruptPiece);
    // Every fetch here ends because of what the peer does: the fetch's own supervision, which
    // gives up a request left unanswered, would end one only long after this test stops waiting.
    RequireLimits patient;
    patient.answerWaitMs = 3600 * 1000;
    Fetch fetch(seat, LinkClock(), patient);
    FileRequireWorker &worker = fetch.worker;
    fetch.start(peer->service.port());
    if (interrupt == QLatin1String("stop")) {
        QVERIFY(QTest::qWaitFor([&] { return seat.stock->receivedBytes() > heldBefore; }, 30000));
        peer->service.stopHost();
    } else if (interrupt == QLatin1String("close")) {
        QVERIFY(QTest::qWaitFor([&] { return seat.stock->receivedBytes() > heldBefore; }, 30000));
        peer->stocks.close(Identity);
    }
    QVERIFY(fetchEnds(worker));

    if (complete) {
        QCOMPARE(seat.onDisk(), seat.content);
        QCOMPARE(worker.completed(), QList<uint>{Identity});
        QCOMPARE(worker.state(), int(FileRequireWorker::NoTask));
        QCOMPARE(fetch.observer.last(), (Call{Identity, seat.pieceCount(), qlonglong(seat.content.size())}));
        return;
    }
    QVERIFY(seat.stock->receivedBytes() < quint64(seat.content.size()));
    QCOMPARE(worker.pendingIdentities(), QList<uint>{Identity});
    QCOMPARE(worker.state(), int(FileRequireWorker::WaitingForPeer));
    // What was stored is whole pieces of the file, and the progress file says so.
    const quint64 held = seat.stock->receivedBytes();
    QCOMPARE(quint64(seat.stock->presentCount()) * Piece, held);
    QCOMPARE(seat.saved()->receivedBytes(), held);
    QCOMPARE(seat.foreignMarked(), QVector<quint32>());
    // A copy that failed the hash check was reported emptied.
    if (peerCopy != QLatin1String("same"))
        QCOMPARE(fetch.observer.last(), (Call{Identity, 0, 0}));
    peer.reset();

    // The central's copy completes the file.
    const auto central = std::make_unique<ServingPeer>(seat.content, QStringLiteral("all"));
    fetch.assign(central->service.port());
    QVERIFY(fetchEnds(worker));
    QCOMPARE(seat.onDisk(), seat.content);
    QCOMPARE(worker.completed(), QList<uint>{Identity});
    QCOMPARE(worker.state(), int(FileRequireWorker::NoTask));
}

void tst_FileRequireWorker::tasksFromTheStore()
{
    // Complete stocks are reported at once; the others become tasks in identity order.
    QTemporaryDir dir;
    FileStockManager stocks;
    QFile a(dir.filePath("a"));
    QFile b(dir.filePath("b"));
    QFile c(dir.filePath("c"));
    FileStock *whole = stocks.create(30, 2 * Piece, &a);
    whole->setBit(1);
    whole->setBit(2);
    whole->setReceivedBytes(2 * Piece);
    stocks.create(20, 3 * Piece, &b);
    stocks.create(10, 3 * Piece, &c);

    RecordingObserver observer;
    const auto owned = std::make_unique<FileRequireWorker>(&observer);
    FileRequireWorker &worker = *owned;
    worker.loadTasks(&stocks);
    QCOMPARE(worker.pendingIdentities(), (QList<uint>{10, 20}));
    QCOMPARE(observer.calls, (QVector<Call>{{30, 2, qlonglong(2 * Piece)}}));
    // Without any peer nothing can run.
    QCOMPARE(worker.begin(), int(FileRequireWorker::WaitingForPeer));
    worker.stop();
    QVERIFY(!worker.isWorking());
}

void tst_FileRequireWorker::listedPeersInTurn_data()
{
    QTest::addColumn<QString>("seatHolds");
    QTest::addColumn<QString>("peers");  // what each listed seat's service holds, in order; "gone"

    QTest::newRow("two incomplete seats cover the rest -> the central is never reached")
        << "head:10" << "head:25;except:1-5";
    QTest::newRow("pieces no listed seat holds -> the central serves those alone")
        << "head:10" << "head:20;head:30";
    QTest::newRow("a seat with nothing it lacks, one gone -> on to the next ones")
        << "head:10" << "head:10;gone;odd";
}

void tst_FileRequireWorker::listedPeersInTurn()
{
    // The central names several peers for one file at once: seats serving from stocks that are
    // themselves incomplete, then itself. Each fetch that ends short goes on with the next name
    // for what is still missing, without asking for peers again.
    QFETCH(QString, seatHolds);
    QFETCH(QString, peers);
    const int pieces = 40;
    SeatFile seat(qint64(pieces) * Piece - 100, seatHolds);
    QVector<quint32> left = seat.missing();
    std::vector<std::unique_ptr<ServingPeer>> serving;
    QVector<quint16> ports;
    for (const QString &holds : peers.split(QLatin1Char(';'))) {
        if (holds == QLatin1String("gone")) {
            // A port nobody listens on any more.
            ServingPeer gone(seat.content, QStringLiteral("none"));
            ports.append(gone.service.port());
            continue;
        }
        serving.push_back(std::make_unique<ServingPeer>(seat.content, holds));
        ports.append(serving.back()->service.port());
        const auto has = holdsOf(holds);
        left.erase(std::remove_if(left.begin(), left.end(), has), left.end());
    }
    FakeCompensationPeer central(peerFor(seat, QStringLiteral("all")));
    ports.append(central.port());

    Fetch fetch(seat);
    FileRequireWorker &worker = fetch.worker;
    QCOMPARE(worker.begin(), int(FileRequireWorker::WaitingForPeer));
    for (quint16 port : ports)
        fetch.assign(port);
    fetch.assign(ports.first());  // named again: still listed once
    QCOMPARE(worker.peersOf(Identity).size(), ports.size());
    QVERIFY(QTest::qWaitFor([&] { return worker.state() != FileRequireWorker::Fetching; }, 60000));

    QCOMPARE(worker.state(), int(FileRequireWorker::NoTask));
    QCOMPARE(seat.onDisk(), seat.content);
    QCOMPARE(worker.completed(), QList<uint>{Identity});
    QVERIFY(worker.peersOf(Identity).isEmpty());
    // The central was asked only for what no listed seat held, and not reached when nothing was
    // left.
    QCOMPARE(piecesOf(central.requests()), left);
    QCOMPARE(central.connections(), left.isEmpty() ? 0 : 1);
}

void tst_FileRequireWorker::aNewPlanReplacesTheList()
{
    // The central lists two seats and itself; one of them leaves, and the central names a new
    // plan without it: the seat that left is no longer tried.
    SeatFile seat(10 * Piece, QStringLiteral("none"));
    Fetch fetch(seat);
    FileRequireWorker &worker = fetch.worker;
    const QString a = QStringLiteral("10.0.0.2");
    const QString b = QStringLiteral("10.0.0.3");
    const QString central = QStringLiteral("10.0.0.1");
    worker.assignPeer(Identity, a, 7001, false);
    worker.assignPeer(Identity, b, 7002, false);
    worker.assignPeer(Identity, central, 7000, false, true);
    QCOMPARE(worker.peersOf(Identity).size(), 3);
    worker.assignPeer(Identity, b, 7002, false);
    worker.assignPeer(Identity, central, 7000, false, true);
    const QList<QPair<QString, quint16>> expected{{b, 7002}, {central, 7000}};
    QCOMPARE(worker.peersOf(Identity), expected);
    // Names of one plan, before the central's, add up as before.
    worker.assignPeer(Identity, a, 7001, false);
    QCOMPARE(worker.peersOf(Identity).size(), 1);
}

void tst_FileRequireWorker::aPeerThatDroppedTheLinkLeavesEveryList_data()
{
    QTest::addColumn<int>("dropAfter");  // -1: the peer serves what it has and ends normally
    QTest::addColumn<int>("connections");
    QTest::newRow("dropped the link after 2 pieces -> not tried for the other file") << 2 << 1;
    QTest::newRow("served its part -> still tried for the other file") << -1 << 2;
}

void tst_FileRequireWorker::aPeerThatDroppedTheLinkLeavesEveryList()
{
    // Two files of the seat, the same peer listed for both.
    QFETCH(int, dropAfter);
    QFETCH(int, connections);
    SeatFile seat(20 * Piece, QStringLiteral("none"));
    QFile second(seat.dir.filePath(QStringLiteral("second.bin")));
    QVERIFY(second.open(QIODevice::ReadWrite));
    QVERIFY(second.resize(5 * Piece));
    FileStock *other = seat.stocks.create(Identity + 1, 5 * Piece, &second);
    QVERIFY(other);
    other->folder = seat.dir.path();
    other->progressFolderName = QStringLiteral("FileMeta");

    FakeCompensationPeer::Options o = peerFor(seat, QStringLiteral("head:5"));
    o.dropAfterData = dropAfter;
    FakeCompensationPeer peer(o);
    Fetch fetch(seat);
    FileRequireWorker &worker = fetch.worker;
    QCOMPARE(worker.pendingIdentities(), (QList<uint>{Identity, Identity + 1}));
    worker.assignPeer(Identity, QStringLiteral("127.0.0.1"), peer.port(), false);
    worker.assignPeer(Identity + 1, QStringLiteral("127.0.0.1"), peer.port(), false);
    worker.begin();
    QVERIFY(QTest::qWaitFor([&] { return worker.state() == FileRequireWorker::WaitingForPeer; }, 30000));
    QVERIFY(worker.peersOf(Identity).isEmpty());
    QVERIFY(worker.peersOf(Identity + 1).isEmpty());
    QCOMPARE(peer.connections(), connections);
}

QTEST_GUILESS_MAIN(tst_FileRequireWorker)
#include "tst_FileRequireWorker.moc"
