#include "CentralSessionFixture.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "files/distribute/central/DistributeFile_VModel.h"
#include "files/distribute/central/DistributeItem_VModel.h"
#include "files/distribute/central/FileDistributeHelper.h"
#include "files/distribute/central/ICentralStocks.h"
#include "files/distribute/central/IDistributeIssuer.h"
#include "files/distribute/central/IPeerExchange.h"
#include "net/wire/DistributeCommands.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

// The multicast issue as a script: files and calls recorded, passes ended by the test.
class ScriptedIssuer : public QObject, public IDistributeIssuer
{
    Q_OBJECT
public:
    bool addFile(QFile *, quint32 identity) override
    {
        if (started)
            return false;
        added << identity;
        return true;
    }
    bool setup(const QString &local, const QString &group, quint16 port) override
    {
        setupArgs = QStringList{local, group, QString::number(port)};
        return setupOk;
    }
    void begin() override
    {
        started = true;
        ++begins;
    }
    bool proceed() override
    {
        ++proceeds;
        return started;
    }
    void end() override
    {
        if (started)
            ++ends;
        started = false;
        added.clear();
    }
    std::vector<PassFile> passFiles() const override { return pass; }
    QObject *signaller() override { return this; }
    void passReported(int seats, double worstLoss) override
    {
        reported << QStringLiteral("%1:%2").arg(seats).arg(worstLoss);
    }

    // Ends a pass that issued these stretches; the driver hears of it in the next event loop turn.
    void finishPass(const std::vector<PassFile> &files)
    {
        pass = files;
        emit finished();
        QCoreApplication::processEvents();
    }

    QList<quint32> added;
    QStringList setupArgs;
    bool setupOk = true;
    bool started = false;
    int begins = 0;
    int proceeds = 0;
    int ends = 0;
    std::vector<PassFile> pass;
    QStringList reported;  // "seats:worst loss" after every answered pass

signals:
    void progress(uint identity, long packetCount);
    void finished();
};

class RecordingPeers : public IPeerExchange
{
public:
    void addSeat(SeatPosition position, ContextChannel *, CallbackDirect *) override { seats << position.seatValue(); }
    void setHost(quint32 number, quint16 port) override { host = {number, port}; }
    void start() override { running = true; }
    void stop() override { running = false; }
    void clear() override { seats.clear(); }
    QList<quint16> seats;
    QPair<quint32, quint16> host;
    bool running = false;
};

class MemoryStocks : public QObject, public ICentralStocks
{
    Q_OBJECT
public:
    void startHost() override { hostStarted = true; }
    quint16 port() const override { return 4567; }
    bool createComplete(quint32 identity, quint64 size, QFile *) override
    {
        created[identity] = size;
        return true;
    }
    void setHashes(quint32 identity, const std::array<unsigned char, 16> &, const std::array<unsigned char, 32> &) override
    {
        hashed << identity;
    }
    void closeAll() override
    {
        created.clear();
        ++closes;
    }
    QObject *signaller() override { return this; }
    bool hostStarted = false;
    std::map<quint32, quint64> created;
    QList<quint32> hashed;
    int closes = 0;

signals:
    void fileError(uint identity);
};

// A round's world: a link worker with a running activity, the driver over scripted parts, seat
// tiles whose queues the test reads back, and files on disk.
struct Round
{
    QTemporaryDir dir;
    const std::unique_ptr<SeatHostWorker> ownedSeatHost = std::make_unique<SeatHostWorker>((1u << 16) | 6u, 2u << 16);
    SeatHostWorker &seatHost = *ownedSeatHost;
    std::vector<std::unique_ptr<CentralSeat_VModel>> tiles;
    std::vector<std::unique_ptr<DistributeFile_VModel>> files;
    ScriptedIssuer *issuer = new ScriptedIssuer;
    RecordingPeers *peers = new RecordingPeers;
    MemoryStocks *stocks = new MemoryStocks;
    qint64 clock = 0;
    std::unique_ptr<FileDistributeHelper> driver;
    quint32 number = 0;
    int nextLink = 100;

    Round()
    {
        seatHost.beginVorelind(WireConst::KindFileDistribute);
        number = quint32(seatHost.vorelindNumber());
        driver = std::make_unique<FileDistributeHelper>(&seatHost, std::unique_ptr<IDistributeIssuer>(issuer),
                                                        std::unique_ptr<IPeerExchange>(peers),
                                                        std::unique_ptr<ICentralStocks>(stocks));
        driver->setClock([this] { return clock; });
        driver->makeMulticastAddress();
        driver->setLocalAddress(QStringLiteral("127.0.0.1"));
    }
    ~Round() { driver.reset(); }

    CentralSeat_VModel *addSeat(int row, int column, bool online = true)
    {
        auto tile = std::make_unique<CentralSeat_VModel>();
        tile->setRow(row);
        tile->setColumn(column);
        if (online)
            link(tile.get());
        tiles.push_back(std::move(tile));
        return tiles.back().get();
    }
    void addSeats(int count)
    {
        for (int i = 0; i < count; ++i)
            addSeat(1 + i / 8, 1 + i % 8);
    }
    int link(CentralSeat_VModel *tile)
    {
        const int n = ++nextLink;
        tile->setOnline(true);
        tile->context().open(n);
        tile->direct().open(n);
        tile->vorelind().open();
        return n;
    }
    void drop(CentralSeat_VModel *tile)
    {
        tile->setOnline(false);
        tile->context().close();
        tile->direct().close();
        tile->vorelind().close();
    }

    // A file of that many pieces, hashed unless told otherwise.
    DistributeFile_VModel *addFile(int pieces, bool hash = true, int lastLength = 1280)
    {
        const int order = int(files.size());
        const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(order));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray(qMax(0, pieces - 1) * 1280 + (pieces > 0 ? lastLength : 0), char('a' + order)));
        out.close();
        auto file = std::make_unique<DistributeFile_VModel>(path);
        file->setFile();
        file->setOrder(order);
        file->setIdentity(1000 + uint(order) * 7);
        if (hash)
            file->hashNow();
        files.push_back(std::move(file));
        return files.back().get();
    }

    // Code 71 to every seat, as the distribution activity sends it before the round begins.
    void announce()
    {
        for (auto &tile : tiles) {
            auto *command = new DistributeFileCommand;
            command->head.type = WireConst::DistributeFiles;
            command->head.number = number;
            for (auto &file : files)
                command->fileIds.push_back(file->identity());
            command->write();
            tile->vorelind().post(command);
        }
    }

    void begin()
    {
        for (auto &file : files)
            driver->appendFile(file.get());
        for (auto &tile : tiles)
            driver->appendSeat(tile.get());
        driver->setSessionId(number);
        driver->begin();
    }

    void tick()
    {
        bool progressed = false;
        bool newly = false;
        for (auto &tile : tiles)
            driver->updateSeat(tile.get(), &progressed, &newly);
        driver->checkCompleted(false, newly, progressed);
    }

    // Code 57 as the seat's link receive step records it.
    void progress(CentralSeat_VModel *tile, quint32 identity, quint32 count, quint8 state = 0)
    {
        DistributeProgressCommand c;
        c.head.type = WireConst::DistributeProgress;
        c.head.number = number;
        c.fileId = identity;
        c.progress = count;
        c.state = state;
        tile->context().recordProgress(c);
    }
    void progressAll(quint32 count)
    {
        for (auto &tile : tiles)
            if (tile->online())
                for (auto &file : files)
                    progress(tile.get(), file->identity(), qMin(count, file->issueStockCount()));
    }

    // Code 54 holding every piece of the stretch, recorded and handed to the driver as the
    // tick does, from the given link (the seat's current one by default).
    void report(CentralSeat_VModel *tile, quint32 identity, quint32 first, quint16 count, int link = -1,
                char held = char(0xFF))
    {
        DistributeReportCommand c;
        c.head.type = WireConst::DistributeReport;
        c.head.number = number;
        c.fileId = identity;
        c.firstPiece = first;
        c.pieceCount = count;
        c.bitmap.setBytes(QByteArray((count + 7) / 8, held));
        c.linkNumber = link < 0 ? tile->context().channelId() : link;
        tile->context().recordReport(c);
        driver->handleReport(tile, &c);
    }

    // What the seat's activity queue would send now, as "code:detail" words.
    static QStringList vorelind(CentralSeat_VModel *tile)
    {
        QStringList out;
        while (BasicCommand *c = tile->vorelind().take()) {
            if (auto *s = dynamic_cast<DistributeStageCommand *>(c))
                out << QStringLiteral("51:%1/%2").arg(s->stage).arg(s->count);
            else if (auto *a = dynamic_cast<DistributeAttributeCommand *>(c))
                out << QStringLiteral("52:%1/%2/%3").arg(a->fileId).arg(a->size).arg(a->fileName.toString());
            else
                out << QString::number(c->head.type);
        }
        return out;
    }
    static QStringList direct(CentralSeat_VModel *tile)
    {
        QStringList out;
        while (BasicCommand *taken = tile->direct().take()) {
            std::unique_ptr<BasicCommand> c(taken);
            if (auto *ask = dynamic_cast<DistributeAskCommand *>(c.get())) {
                QStringList files;
                for (size_t i = 0; i < ask->identities.size(); ++i)
                    files << QStringLiteral("%1:%2-%3").arg(ask->identities[i]).arg(ask->firstPieces[i]).arg(ask->lastPieces[i]);
                out << QStringLiteral("53 ") + files.join(QLatin1Char(' '));
            } else {
                out << QString::number(c->head.type);
            }
        }
        return out;
    }
    void drainAll()
    {
        for (auto &tile : tiles) {
            vorelind(tile.get());
            direct(tile.get());
        }
    }

    // Every online seat has answered every file with nothing held: stage 1 moves on.
    void answerAll() { progressAll(0), tick(); }

    // Twelve deficient seats take the file into the multicast stage.
    void toMulticast(int seats = 12)
    {
        addSeats(seats);
        begin();
        answerAll();
        QCOMPARE(driver->stage(), 2);
        drainAll();
    }
};

// A timer's expiry without waiting for it.
static void fire(QTimer &timer)
{
    QVERIFY(timer.isActive());
    QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
}

class tst_FileDistributeHelper : public QObject
{
    Q_OBJECT

private slots:
    // Begin: rows on every tile, 51 stage 1 and one 52 per hashed file to each seat (kept for a
    // seat that is away), stocks for the files, the peer exchange set up, and the prepare timer.
    void beginAnnounces()
    {
        Round r;
        CentralSeat_VModel *on = r.addSeat(1, 1);
        CentralSeat_VModel *away = r.addSeat(1, 2, false);
        DistributeFile_VModel *a = r.addFile(3, true, 5);
        DistributeFile_VModel *b = r.addFile(1);
        QSignalSpy rows(on, &CentralSeat_VModel::distributeItemsChanged);
        r.announce();
        r.begin();
        QCOMPARE(r.driver->stage(), 1);
        QVERIFY(rows.count() >= 1);
        QCOMPARE(on->distributeItems().size(), 2);
        const DistributeItem_VModel *row = on->distributeItem(a->identity());
        QCOMPARE(row->totalCount(), 3u);
        QCOMPARE(row->order(), 0);
        QVERIFY(!row->reported());
        QCOMPARE(on->distributeTotalCount(), qlonglong(4));
        QCOMPARE(a->targetCount(), 2);
        const QString sa = QStringLiteral("52:%1/%2/f0.bin").arg(a->identity()).arg(2 * 1280 + 5);
        const QString sb = QStringLiteral("52:%1/1280/f1.bin").arg(b->identity());
        QCOMPARE(Round::vorelind(on), (QStringList{QStringLiteral("71"), QStringLiteral("51:1/0"), sa, sb}));
        // The seat that is away gets the stage and the files once it links.
        r.link(away);
        QCOMPARE(Round::vorelind(away), (QStringList{QStringLiteral("71"), QStringLiteral("51:1/0"), sa, sb}));
        QCOMPARE(r.stocks->created.size(), size_t(2));
        QCOMPARE(r.stocks->hashed.size(), 2);
        QCOMPARE(r.peers->seats.size(), 2);
        QCOMPARE(r.peers->host, qMakePair(r.number, quint16(4567)));
        QVERIFY(r.peers->running);
        QVERIFY(r.driver->prepareTimer().isActive());
        QCOMPARE(r.driver->prepareTimer().interval(), 1000);
        // A second begin while the round runs changes nothing.
        r.driver->begin();
        QCOMPARE(Round::vorelind(on), QStringList());
    }

    void deficiency_data()
    {
        QTest::addColumn<int>("online");
        QTest::addColumn<int>("offline");
        QTest::addColumn<int>("holdingHalf");
        QTest::addColumn<int>("failing");
        QTest::addColumn<bool>("multicast");
        QTest::newRow("9 online seats -> nothing multicast") << 9 << 0 << 0 << 0 << false;
        QTest::newRow("10 online seats -> multicast") << 10 << 0 << 0 << 0 << true;
        QTest::newRow("1 online seat -> stage 1 to 3") << 1 << 0 << 0 << 0 << false;
        QTest::newRow("12 seats, 2 hold half -> multicast") << 12 << 0 << 2 << 0 << true;
        QTest::newRow("12 seats, 3 hold half -> not") << 12 << 0 << 3 << 0 << false;
        QTest::newRow("9 online and 5 away -> not") << 9 << 5 << 0 << 0 << false;
        QTest::newRow("11 seats, 2 cannot store -> not") << 11 << 0 << 0 << 2 << false;
    }
    // A file is multicast only when at least 10 online seats that answered lack more than half of
    // it; otherwise the round goes from 1 straight to 3.
    void deficiency()
    {
        QFETCH(int, online);
        QFETCH(int, offline);
        QFETCH(int, holdingHalf);
        QFETCH(int, failing);
        QFETCH(bool, multicast);
        Round r;
        r.addSeats(online);
        for (int i = 0; i < offline; ++i)
            r.addSeat(9, 1 + i, false);
        DistributeFile_VModel *file = r.addFile(100);
        r.begin();
        r.drainAll();
        QSignalSpy compensation(r.driver.get(), &FileDistributeHelper::compensationEntered);
        for (int i = 0; i < online; ++i) {
            CentralSeat_VModel *tile = r.tiles[size_t(i)].get();
            if (i < failing)
                r.progress(tile, file->identity(), 0, 1);
            else
                r.progress(tile, file->identity(), i < failing + holdingHalf ? 50 : 49);
        }
        r.tick();
        QCOMPARE(r.driver->stage(), multicast ? 2 : 3);
        QCOMPARE(file->issueSkiped(), !multicast);
        QCOMPARE(r.issuer->added, multicast ? QList<quint32>{file->identity()} : QList<quint32>());
        QCOMPARE(compensation.count(), multicast ? 0 : 1);
        QCOMPARE(Round::vorelind(r.tiles.front().get()),
                 QStringList{multicast ? QStringLiteral("51:2/1") : QStringLiteral("51:3/1")});
        if (multicast) {
            QCOMPARE(r.issuer->setupArgs,
                     (QStringList{QStringLiteral("127.0.0.1"), r.driver->multicastGroup(), QStringLiteral("26789")}));
            QCOMPARE(r.issuer->begins, 1);
        }
    }

    void nextIdentity_data()
    {
        QTest::addColumn<uint>("last");
        QTest::addColumn<uint>("low");
        QTest::addColumn<uint>("high");
        QTest::newRow("first -> 1..32768") << 0u << 1u << 32768u;
        QTest::newRow("100 -> 101..110") << 100u << 101u << 110u;
        QTest::newRow("4294967285 -> 4294967286..4294967295") << 4294967285u << 4294967286u << 4294967295u;
        QTest::newRow("4294967286 wraps -> 1..10") << 4294967286u << 1u << 10u;
        QTest::newRow("4294967295 wraps -> 1..10") << 4294967295u << 1u << 10u;
    }
    void nextIdentity()
    {
        QFETCH(uint, last);
        QFETCH(uint, low);
        QFETCH(uint, high);
        FileDistributeHelper driver(nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 300; ++i) {
            driver.setLastIdentity(last);
            const uint identity = driver.nextIdentity();
            QVERIFY2(identity >= low && identity <= high, qPrintable(QString::number(identity)));
        }
        // The last identity survives rounds: the next one follows it.
        driver.setLastIdentity(last);
        const uint a = driver.nextIdentity();
        driver.begin();
        driver.end();
        const uint b = driver.nextIdentity();
        QVERIFY(b > a || a >= FileDistributeHelper::IdentityWrap);
    }

    void readyEarly_data()
    {
        QTest::addColumn<bool>("allAnswer");
        QTest::newRow("every online seat answers -> moves on in that tick") << true;
        QTest::newRow("one seat silent -> waits for the prepare timer") << false;
    }
    // With every file hashed before begin, the prepare timer runs; when every online seat has
    // answered every 52 the driver moves on in the tick that brings the last first answer. A seat
    // that is away is not waited for.
    void readyEarly()
    {
        QFETCH(bool, allAnswer);
        Round r;
        r.addSeats(3);
        r.addSeat(5, 5, false);
        DistributeFile_VModel *a = r.addFile(2);
        DistributeFile_VModel *b = r.addFile(2);
        r.begin();
        QVERIFY(r.driver->prepareTimer().isActive());
        for (int i = 0; i < 3; ++i) {
            r.progress(r.tiles[size_t(i)].get(), a->identity(), 0);
            if (allAnswer || i > 0)
                r.progress(r.tiles[size_t(i)].get(), b->identity(), 0);
            r.tick();
            QCOMPARE(r.driver->stage(), allAnswer && i == 2 ? 3 : 1);
        }
        QCOMPARE(r.driver->prepareTimer().isActive(), !allAnswer);
        if (!allAnswer) {
            // The silent seat's later answers do not matter once the timer fired.
            fire(r.driver->prepareTimer());
            QCOMPARE(r.driver->stage(), 3);
        }
    }

    // finishIssue while a file is still hashing: compensation begins as soon as the last file is
    // hashed, and the file is announced first.
    void finishIssueWhileHashing()
    {
        Round r;
        CentralSeat_VModel *tile = r.addSeat(1, 1);
        DistributeFile_VModel *file = r.addFile(2, false);
        r.begin();
        QVERIFY(!r.driver->prepareTimer().isActive());
        QCOMPARE(Round::vorelind(tile), QStringList{QStringLiteral("51:1/0")});
        QSignalSpy compensation(r.driver.get(), &FileDistributeHelper::compensationEntered);
        r.driver->finishIssue();
        QCOMPARE(r.driver->stage(), 1);
        QCOMPARE(compensation.count(), 0);
        file->hashNow();
        QCOMPARE(r.driver->stage(), 3);
        QCOMPARE(compensation.count(), 1);
        QCOMPARE(Round::vorelind(tile), (QStringList{QStringLiteral("52:%1/2560/f0.bin").arg(file->identity()),
                                                     QStringLiteral("51:3/1")}));
        QVERIFY(!r.driver->prepareTimer().isActive());
        QCOMPARE(r.stocks->hashed, QList<quint32>{file->identity()});
    }

    // finishIssue in the multicast stage ends the issue at once.
    void finishIssueWhileMulticasting()
    {
        Round r;
        r.addFile(100);
        r.toMulticast();
        r.issuer->finishPass({{r.files[0]->identity(), 1, 40, false}});
        QVERIFY(r.driver->askTimer().isActive());
        r.driver->finishIssue();
        QCOMPARE(r.driver->stage(), 3);
        QCOMPARE(r.issuer->ends, 1);
        QVERIFY(!r.driver->askTimer().isActive());
        // A pass end that was already queued changes nothing now.
        r.issuer->finishPass({});
        QCOMPARE(r.issuer->proceeds, 0);
        QCOMPARE(Round::vorelind(r.tiles[0].get()), QStringList{QStringLiteral("51:3/1")});
    }

    // After each pass every linked seat is asked about what the pass issued; the next pass begins
    // once every asked seat has covered every asked stretch from the link the ask went out on.
    void passAndAsk()
    {
        Round r;
        DistributeFile_VModel *a = r.addFile(1000);
        DistributeFile_VModel *b = r.addFile(100);
        r.addSeats(11);
        CentralSeat_VModel *away = r.addSeat(7, 7, false);
        r.begin();
        r.answerAll();
        QCOMPARE(r.driver->stage(), 2);
        QCOMPARE(r.issuer->added, (QList<quint32>{a->identity(), b->identity()}));
        r.drainAll();

        r.issuer->finishPass({{a->identity(), 841, 1000, false}, {b->identity(), 1, 40, false}});
        const QString ask = QStringLiteral("53 %1:841-1000 %2:1-40").arg(a->identity()).arg(b->identity());
        for (int i = 0; i < 11; ++i)
            QCOMPARE(Round::direct(r.tiles[size_t(i)].get()), QStringList{ask});
        QCOMPARE(Round::direct(away), QStringList());
        QVERIFY(r.driver->askTimer().isActive());
        QCOMPARE(r.driver->askTimer().interval(), 2000);

        CentralSeat_VModel *first = r.tiles[0].get();
        // Not counted: another link, a file that was not asked, a stretch not yet covered.
        r.report(first, a->identity(), 841, 160, first->context().channelId() + 1);
        r.report(first, 999, 1, 8);
        r.report(first, b->identity(), 1, 32);
        QCOMPARE(first->askOutstanding, 2);
        r.report(first, b->identity(), 33, 8);
        QCOMPARE(first->askOutstanding, 1);
        // A repeated report of a covered file counts once.
        r.report(first, b->identity(), 1, 40);
        QCOMPARE(first->askOutstanding, 1);
        r.report(first, a->identity(), 841, 160);
        QCOMPARE(first->askOutstanding, 0);
        QCOMPARE(r.issuer->proceeds, 0);

        for (int i = 1; i < 10; ++i) {
            r.report(r.tiles[size_t(i)].get(), a->identity(), 841, 160);
            r.report(r.tiles[size_t(i)].get(), b->identity(), 1, 40);
        }
        QCOMPARE(r.issuer->proceeds, 0);
        // The last awaited seat's link closes: the next pass starts without waiting.
        CentralSeat_VModel *last = r.tiles[10].get();
        BasicCommand closed;
        closed.head.type = WireConst::LoggedOut;
        closed.linkNumber = last->askLinkNumber + 1;
        r.driver->seatOffline(last, &closed);
        QCOMPARE(r.issuer->proceeds, 0);
        closed.linkNumber = last->askLinkNumber;
        r.driver->seatOffline(last, &closed);
        QCOMPARE(r.issuer->proceeds, 1);
        QVERIFY(!r.driver->askTimer().isActive());

        // A silent pass: the ask timer moves on.
        r.issuer->finishPass({{b->identity(), 41, 100, false}});
        QVERIFY(r.driver->askTimer().isActive());
        fire(r.driver->askTimer());
        QCOMPARE(r.issuer->proceeds, 2);
        // Reports after the timeout are ignored.
        r.report(first, b->identity(), 41, 60);
        QCOMPARE(r.issuer->proceeds, 2);

        // A pass that issued nothing ends the multicast stage.
        r.issuer->finishPass({});
        QCOMPARE(r.driver->stage(), 3);
        QCOMPARE(r.issuer->ends, 1);
    }

    // The answers to an ask set the pace of the next passes: the issuer hears how many seats
    // heard the pass and what the one that lost most lost of it.
    void passLossSetsThePace()
    {
        Round r;
        DistributeFile_VModel *a = r.addFile(1000);
        DistributeFile_VModel *b = r.addFile(100);
        r.addSeats(10);  // enough to multicast; the ones not named here never answer
        r.begin();
        r.answerAll();
        QCOMPARE(r.driver->stage(), 2);
        r.drainAll();

        r.issuer->finishPass({{a->identity(), 1, 64, false}, {b->identity(), 1, 16, false}});
        CentralSeat_VModel *whole = r.tiles[0].get();
        CentralSeat_VModel *lossy = r.tiles[1].get();
        CentralSeat_VModel *deaf = r.tiles[2].get();
        CentralSeat_VModel *late = r.tiles[3].get();
        r.report(whole, a->identity(), 1, 64);
        r.report(whole, b->identity(), 1, 16);
        // One piece in four of the first file lost: 16 of the pass's 80.
        r.report(lossy, a->identity(), 1, 64, -1, char(0x77));
        r.report(lossy, b->identity(), 1, 16);
        // Holds nothing of the pass: it does not hear the group, which says nothing of the pace.
        r.report(deaf, a->identity(), 1, 64, -1, char(0));
        r.report(deaf, b->identity(), 1, 16, -1, char(0));
        // Answers one file only before the ask times out: not counted.
        r.report(late, b->identity(), 1, 16, -1, char(0));
        QCOMPARE(r.issuer->proceeds, 0);
        fire(r.driver->askTimer());
        QCOMPARE(r.issuer->proceeds, 1);
        QCOMPARE(r.issuer->reported, QStringList{QStringLiteral("2:0.2")});

        // A pass nobody answered: nothing to learn from.
        r.issuer->finishPass({{b->identity(), 17, 100, false}});
        fire(r.driver->askTimer());
        QCOMPARE(r.issuer->reported.last(), QStringLiteral("0:-1"));
    }

    // A file the issuer cannot read is marked failed and left out of the ask; a pass whose every
    // file failed asks nobody and goes on.
    void unreadableWhileIssued()
    {
        Round r;
        DistributeFile_VModel *file = r.addFile(100);
        r.toMulticast();
        emit r.issuer->progress(file->identity(), 24);
        QCoreApplication::processEvents();
        QCOMPARE(file->issueMulticastCount(), 24u);
        emit r.issuer->progress(file->identity(), -1);
        QCoreApplication::processEvents();
        QVERIFY(file->fileException());
        r.issuer->finishPass({{file->identity(), 1, 24, true}});
        QCOMPARE(Round::direct(r.tiles[0].get()), QStringList());
        QCOMPARE(r.issuer->proceeds, 1);
        QVERIFY(!r.driver->askTimer().isActive());
    }

    void completion_data()
    {
        QTest::addColumn<bool>("checkToFinish");
        QTest::addColumn<bool>("offLineToFinish");
        QTest::addColumn<QString>("second");  // what the second seat does
        QTest::addColumn<bool>("ends");
        QTest::newRow("off: never ends by itself") << false << true << "complete" << false;
        QTest::newRow("on: every seat complete -> ends") << true << false << "complete" << true;
        QTest::newRow("on: one seat short -> open") << true << true << "short" << false;
        QTest::newRow("on, offline counts: seat went away -> ends") << true << true << "offline" << true;
        QTest::newRow("on, offline waits: seat went away -> open") << true << false << "offline" << false;
        QTest::newRow("on, offline counts: the last seat waited for goes away -> ends")
            << true << true << "leavesLast" << true;
        QTest::newRow("on, offline waits: the last seat waited for goes away -> open")
            << true << false << "leavesLast" << false;
        QTest::newRow("on: seat cannot store -> ends") << true << false << "error" << true;
        QTest::newRow("on: file failed on the central -> ends") << true << false << "fileError" << true;
    }
    void completion()
    {
        QFETCH(bool, checkToFinish);
        QFETCH(bool, offLineToFinish);
        QFETCH(QString, second);
        QFETCH(bool, ends);
        Round r;
        r.driver->setCheckToFinish(checkToFinish);
        r.driver->setOffLineToFinish(offLineToFinish);
        CentralSeat_VModel *one = r.addSeat(1, 1);
        CentralSeat_VModel *two = r.addSeat(1, 2);
        DistributeFile_VModel *file = r.addFile(4);
        r.begin();
        r.answerAll();
        QCOMPARE(r.driver->stage(), 3);
        r.drainAll();
        QSignalSpy finished(r.driver.get(), &FileDistributeHelper::checkToFinished);
        QSignalSpy completed(r.driver.get(), &FileDistributeHelper::completedCountChanged);
        r.progress(one, file->identity(), 4);
        if (second == QLatin1String("complete"))
            r.progress(two, file->identity(), 4);
        else if (second == QLatin1String("short"))
            r.progress(two, file->identity(), 3);
        else if (second == QLatin1String("offline"))
            r.drop(two);
        else if (second == QLatin1String("leavesLast")) {
            // The others have completed before: the seat's going away is the only news, and the
            // round looks again for it rather than when its silence is judged minutes later.
            r.progress(two, file->identity(), 2);
            r.tick();
            QCOMPARE(r.driver->stage(), 3);
            BasicCommand closed;
            closed.head.type = WireConst::LoggedOut;
            closed.linkNumber = two->askLinkNumber;
            r.drop(two);
            r.driver->seatOffline(two, &closed);
        }
        else if (second == QLatin1String("error"))
            r.progress(two, file->identity(), 0, 2);
        else if (second == QLatin1String("fileError")) {
            emit r.stocks->fileError(file->identity());
            QCoreApplication::processEvents();
            QVERIFY(file->fileException());
        }
        r.tick();
        QCOMPARE(r.driver->stage(), ends ? 0 : 3);
        QCOMPARE(finished.count(), ends ? 1 : 0);
        QCOMPARE(completed.first().first().toInt(), 1);
        if (ends) {
            QCOMPARE(Round::vorelind(one), QStringList{QStringLiteral("51:0/0")});
            QCOMPARE(r.issuer->ends, 0);
            QCOMPARE(r.stocks->closes, 1);
            QVERIFY(!r.peers->running);
            // The rows stay for the teacher to read.
            QCOMPARE(one->distributeItem(file->identity())->receivedCount(), 4u);
        }
    }

    // A seat whose link drops and comes back gets its rows reset and, after the replayed stage and
    // files, reports again; the completed counts follow.
    void linkDropAndReturn()
    {
        Round r;
        CentralSeat_VModel *tile = r.addSeat(1, 1);
        DistributeFile_VModel *file = r.addFile(3);
        r.announce();
        r.begin();
        r.answerAll();
        r.drainAll();
        QSignalSpy completed(r.driver.get(), &FileDistributeHelper::completedCountChanged);
        r.progress(tile, file->identity(), 3);
        r.tick();
        QCOMPARE(r.driver->completedCount(), 1);
        QCOMPARE(file->completedCount(), 1);

        r.drop(tile);
        r.link(tile);
        r.tick();
        const DistributeItem_VModel *row = tile->distributeItem(file->identity());
        QVERIFY(!row->reported());
        QCOMPARE(row->receivedCount(), 0u);
        QCOMPARE(file->completedCount(), 0);
        QCOMPARE(r.driver->completedCount(), 0);
        QCOMPARE(completed.count(), 2);
        QCOMPARE(Round::vorelind(tile),
                 (QStringList{QStringLiteral("71"), QStringLiteral("51:3/1"),
                              QStringLiteral("52:%1/3840/f0.bin").arg(file->identity())}));
        r.progress(tile, file->identity(), 2);
        r.tick();
        QVERIFY(row->reported());
        QCOMPARE(row->receivedCount(), 2u);
    }

    // A file that cannot be read is never announced and its pairs count as done.
    void unreadableFile()
    {
        Round r;
        r.driver->setCheckToFinish(true);
        CentralSeat_VModel *tile = r.addSeat(1, 1);
        DistributeFile_VModel *good = r.addFile(2);
        auto broken = std::make_unique<DistributeFile_VModel>(r.dir.filePath(QStringLiteral("missing.bin")));
        QVERIFY(!broken->setFile());
        broken->setIdentity(5);
        broken->setOrder(9);
        broken->hashNow();
        r.driver->appendFile(broken.get());
        r.begin();
        QVERIFY(broken->fileException());
        QCOMPARE(Round::vorelind(tile), (QStringList{QStringLiteral("51:1/0"),
                                                     QStringLiteral("52:%1/2560/f0.bin").arg(good->identity())}));
        fire(r.driver->prepareTimer());
        QCOMPARE(r.driver->stage(), 3);
        QCOMPARE(Round::vorelind(tile), QStringList{QStringLiteral("51:3/1")});
        r.progress(tile, good->identity(), 2);
        r.tick();
        QCOMPARE(r.driver->stage(), 0);
    }

    void silentSeat_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("linked but silent") << true;
        QTest::newRow("away, offline seats not counted as done") << false;
    }
    // A seat that stops answering does not keep the round open for ever: after the silence limit
    // in the compensation stage its unfinished rows are marked failed and the round ends. One
    // step before the limit nothing happens.
    void silentSeat()
    {
        QFETCH(bool, online);
        Round r;
        r.driver->setCheckToFinish(true);
        r.driver->setSilenceLimitMs(60000);
        CentralSeat_VModel *done = r.addSeat(1, 1);
        CentralSeat_VModel *silent = r.addSeat(1, 2);
        DistributeFile_VModel *file = r.addFile(4);
        r.begin();
        r.answerAll();
        QCOMPARE(r.driver->stage(), 3);
        if (!online)
            r.drop(silent);
        r.clock = 1000;
        r.progress(done, file->identity(), 4);
        r.tick();
        QCOMPARE(r.driver->stage(), 3);
        r.clock = 59999;
        r.tick();
        QCOMPARE(r.driver->stage(), 3);
        QVERIFY(!silent->distributeItem(file->identity())->receiveError());
        QSignalSpy finished(r.driver.get(), &FileDistributeHelper::checkToFinished);
        r.clock = 60000;
        r.tick();
        QVERIFY(silent->distributeItem(file->identity())->receiveError());
        QVERIFY(!done->distributeItem(file->identity())->receiveError());
        QCOMPARE(r.driver->stage(), 0);
        QCOMPARE(finished.count(), 1);
    }

    // With the round kept open (picture rounds), a seat marked failed for its silence is open
    // again as soon as it reports, and counts from its news on.
    void silentSeatSpeaksAgain()
    {
        Round r;
        r.driver->setSilenceLimitMs(1000);
        CentralSeat_VModel *tile = r.addSeat(1, 1);
        DistributeFile_VModel *file = r.addFile(4);
        r.begin();
        r.answerAll();
        r.clock = 1000;
        r.tick();
        const DistributeItem_VModel *row = tile->distributeItem(file->identity());
        QVERIFY(row->receiveError());
        r.progress(tile, file->identity(), 2);
        r.tick();
        QVERIFY(!row->receiveError());
        QCOMPARE(row->receivedCount(), 2u);
        r.clock = 1999;
        r.tick();
        QVERIFY(!row->receiveError());
        r.clock = 2000;
        r.tick();
        QVERIFY(row->receiveError());
        // A seat that reported it cannot store the file keeps that mark when it speaks again.
        r.progress(tile, file->identity(), 0, 1);
        r.tick();
        r.progress(tile, file->identity(), 3);
        r.tick();
        QVERIFY(row->receiveError());
    }

    void resultWithSeatsAway_data()
    {
        QTest::addColumn<bool>("firstAway");      // the first seat is away as the round begins
        QTest::addColumn<QString>("second");      // the second seat as the round begins
        QTest::addColumn<bool>("offLineToFinish");
        QTest::addColumn<bool>("returns");        // the second seat links and completes later
        QTest::addColumn<bool>("endsByItself");
        QTest::addColumn<int>("complete");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("offline");
        QTest::newRow("every seat away: ends with nothing complete") << true << "away" << true << false << true << 0 << 0 << 2;
        QTest::newRow("away, offline seats count") << false << "away" << true << false << true << 1 << 0 << 1;
        QTest::newRow("away, offline seats awaited: still ends") << false << "away" << false << false << true << 1 << 0 << 1;
        QTest::newRow("shown online, link down") << false << "unlinked" << false << false << true << 1 << 1 << 0;
        QTest::newRow("away, links and completes") << false << "away" << false << true << true << 2 << 0 << 0;
        QTest::newRow("linked, never answers, teacher stops") << false << "silent" << true << false << false << 1 << 1 << 0;
    }
    // Whatever the seats did, the round's result is true: a seat away or not linked as the round
    // begins is failed for every file (until it links and reports), the round does not wait for
    // it, and at the end each file counts who got it, who failed and who was away; a seat that
    // holds nothing is never complete.
    void resultWithSeatsAway()
    {
        QFETCH(bool, firstAway);
        QFETCH(QString, second);
        QFETCH(bool, offLineToFinish);
        QFETCH(bool, returns);
        QFETCH(bool, endsByItself);
        QFETCH(int, complete);
        QFETCH(int, failed);
        QFETCH(int, offline);
        Round r;
        r.driver->setCheckToFinish(true);
        r.driver->setOffLineToFinish(offLineToFinish);
        CentralSeat_VModel *one = r.addSeat(1, 1, !firstAway);
        CentralSeat_VModel *two = r.addSeat(1, 2, second == QLatin1String("silent"));
        if (second == QLatin1String("unlinked"))
            two->setOnline(true);
        DistributeFile_VModel *file = r.addFile(4);
        DistributeFile_VModel *other = r.addFile(2);
        r.begin();
        const bool twoAbsent = second != QLatin1String("silent");
        for (DistributeFile_VModel *f : {file, other}) {
            QCOMPARE(two->distributeItem(f->identity())->receiveError(), twoAbsent);
            QCOMPARE(one->distributeItem(f->identity())->receiveError(), firstAway);
        }
        if (!firstAway) {
            r.progress(one, file->identity(), 0);
            r.progress(one, other->identity(), 0);
        }
        r.tick();
        if (r.driver->stage() == 1)
            fire(r.driver->prepareTimer());
        if (firstAway) {
            // Nobody to wait for: 1, 3, 0 at once, and no seat counts as complete.
            QCOMPARE(r.driver->stage(), 3);
            r.tick();
        } else {
            QCOMPARE(r.driver->stage(), 3);
            if (returns) {
                r.link(two);
                r.tick();
                QVERIFY(!two->distributeItem(file->identity())->receiveError());
                QCOMPARE(r.driver->stage(), 3);
                r.progress(two, file->identity(), 4);
                r.progress(two, other->identity(), 2);
            }
            r.progress(one, file->identity(), 4);
            r.progress(one, other->identity(), 2);
            r.tick();
        }
        if (!endsByItself) {
            QCOMPARE(r.driver->stage(), 3);
            r.driver->end();
        }
        QCOMPARE(r.driver->stage(), 0);
        for (DistributeFile_VModel *f : {file, other}) {
            QCOMPARE(f->completedCount(), complete);
            QCOMPARE(f->failedCount(), failed);
            QCOMPARE(f->offlineCount(), offline);
            QVERIFY(!f->fileException());
        }
        // Every linked seat without the file shows as failed.
        if (failed > 0)
            QVERIFY(two->distributeItem(file->identity())->receiveError());
    }

    // End while multicasting: 51 stage 0 to every seat, issue, peers and stocks stopped; the
    // link contexts stop tracking the round.
    void endWhileMulticasting()
    {
        Round r;
        DistributeFile_VModel *file = r.addFile(100);
        r.toMulticast();
        r.issuer->finishPass({{file->identity(), 1, 40, false}});
        r.driver->end();
        QCOMPARE(r.driver->stage(), 0);
        QCOMPARE(r.issuer->ends, 1);
        QVERIFY(!r.driver->askTimer().isActive());
        QCOMPARE(Round::vorelind(r.tiles[0].get()), QStringList{QStringLiteral("51:0/0")});
        QCOMPARE(r.tiles[0]->context().fileCount(file->identity()), 0);
        int first = 0, last = 0;
        QVERIFY(!r.tiles[0]->context().fileRun(file->identity(), first, last));
        // A report after the end is ignored.
        r.report(r.tiles[0].get(), file->identity(), 1, 40);
        QCOMPARE(r.issuer->proceeds, 0);
        // A new round begins again from stage 1.
        r.driver->appendFile(file);
        for (auto &tile : r.tiles)
            r.driver->appendSeat(tile.get());
        r.driver->begin();
        QCOMPARE(r.driver->stage(), 1);
    }

    // Through the session's tick: a 54 from a seat's inbound ring answers the ask, the offline
    // notice releases a seat, and the tick ends the round when every seat holds the file.
    void throughTheSessionTick()
    {
        Round r;
        auto *issuer = new ScriptedIssuer;
        FileDistributeHelper driver(&r.seatHost, std::unique_ptr<IDistributeIssuer>(issuer), nullptr, nullptr);
        driver.setLocalAddress(QStringLiteral("127.0.0.1"));
        CentralSession s(&driver);
        // The tiles belong to the roster: the round ends before they go.
        auto ending = qScopeGuard([&driver] { driver.end(); });
        QList<QPair<int, int>> places;
        for (int i = 0; i < 11; ++i)
            places << qMakePair(1 + i / 4, 1 + i % 4);
        const QList<CentralSeat_VModel *> tiles = s.seat(places);
        for (CentralSeat_VModel *tile : tiles)
            r.link(tile);
        DistributeFile_VModel *file = r.addFile(80);
        driver.appendFile(file);
        for (CentralSeat_VModel *tile : tiles)
            driver.appendSeat(tile);
        driver.setSessionId(r.number);
        driver.setCheckToFinish(true);
        driver.begin();
        for (CentralSeat_VModel *tile : tiles)
            r.progress(tile, file->identity(), 0);
        s.service.dispatch();
        QCOMPARE(driver.stage(), 2);
        issuer->finishPass({{file->identity(), 1, 80, false}});
        QVERIFY(driver.askTimer().isActive());
        for (int i = 0; i < tiles.size(); ++i) {
            CentralSeat_VModel *tile = tiles.at(i);
            if (i == 0) {
                auto *closed = new BasicCommand;
                closed->head.type = WireConst::LoggedOut;
                closed->linkNumber = tile->askLinkNumber;
                QVERIFY(tile->context().inbound().push(closed));
                continue;
            }
            auto *report = new DistributeReportCommand;
            report->head.type = WireConst::DistributeReport;
            report->head.number = r.number;
            report->fileId = file->identity();
            report->firstPiece = 1;
            report->pieceCount = 80;
            report->bitmap.setBytes(QByteArray(10, char(0xFF)));
            report->linkNumber = tile->askLinkNumber;
            tile->context().recordReport(*report);
            QVERIFY(tile->context().inbound().push(report));
        }
        s.service.dispatch();
        QCOMPARE(issuer->proceeds, 1);
        QVERIFY(!driver.askTimer().isActive());
        QVERIFY(!tiles.first()->online());
        issuer->finishPass({});
        QCOMPARE(driver.stage(), 3);
        driver.setOffLineToFinish(true);
        for (CentralSeat_VModel *tile : tiles)
            r.progress(tile, file->identity(), 80);
        s.service.dispatch();
        QCOMPARE(driver.stage(), 0);
        QCOMPARE(tiles.at(3)->distributeItem(file->identity())->receivedCount(), 80u);
        QCOMPARE(tiles.at(3)->distributeReceivedCount(), qlonglong(80));
    }
};

QTEST_GUILESS_MAIN(tst_FileDistributeHelper)
#include "tst_FileDistributeHelper.moc"
