#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/distribution/DistributeFile_VModel.h"
#include "classroom/central/distribution/DistributeItem_VModel.h"
#include "classroom/central/distribution/FileDistributeHelper.h"
#include "files/compensation/FileRequireWorker.h"
#include "files/compensation/IRequireObserver.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"
#include "net/wire/DistributeCommands.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

#include <QCryptographicHash>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// What the seat's receiver hears from its compensation fetch.
struct LastProgress : IRequireObserver
{
    void requireProgress(uint identity, uint packetCount, qlonglong currentSize) override
    {
        this->identity = identity;
        pieces = packetCount;
        bytes = currentSize;
    }
    uint identity = 0;
    uint pieces = 0;
    qlonglong bytes = 0;
};

} // namespace

// A whole round of the process's driver over its real issuer, peer exchange and central stocks,
// on loopback: the pieces are multicast to the process's group, the linked seats are asked after
// the pass, answer, are sent to the compensation stage, one is named the central as its peer
// and fetches the file from the central's compensation service, and the round ends once every
// seat holds the file. The seats are their link contexts and
// queues, driven as the control link's receive step would.
class tst_DistributionRound : public QObject
{
    Q_OBJECT

    static void tick(FileDistributeHelper &driver, const std::vector<std::unique_ptr<CentralSeat_VModel>> &tiles)
    {
        bool progressed = false;
        bool newly = false;
        for (const auto &tile : tiles)
            driver.updateSeat(tile.get(), &progressed, &newly);
        driver.checkCompleted(false, newly, progressed);
    }

    template <typename T>
    static std::unique_ptr<T> takeDirect(CentralSeat_VModel *tile)
    {
        while (BasicCommand *taken = tile->direct().take()) {
            std::unique_ptr<BasicCommand> command(taken);
            if (auto *wanted = dynamic_cast<T *>(command.get())) {
                command.release();
                return std::unique_ptr<T>(wanted);
            }
        }
        return nullptr;
    }

    static QList<int> stages(CentralSeat_VModel *tile)
    {
        QList<int> out;
        while (BasicCommand *c = tile->vorelind().take())
            if (auto *s = dynamic_cast<DistributeStageCommand *>(c))
                out << s->stage;
        return out;
    }

private slots:
    void wholeRoundOnLoopback()
    {
        QTemporaryDir dir;
        QByteArray content;
        for (int i = 0; i < 60 * 1280 - 700; ++i)
            content.append(char(i * 7 + i / 1280));
        const QString path = dir.filePath(QStringLiteral("lesson.pdf"));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }

        const auto ownedSeatHost = std::make_unique<SeatHostWorker>((1u << 16) | 6u, 2u << 16);
        SeatHostWorker &seatHost = *ownedSeatHost;
        seatHost.beginVorelind(WireConst::KindFileDistribute);
        const quint32 number = quint32(seatHost.vorelindNumber());
        std::vector<std::unique_ptr<CentralSeat_VModel>> tiles;
        for (int i = 0; i < 10; ++i) {
            auto tile = std::make_unique<CentralSeat_VModel>();
            tile->setRow(1 + i / 5);
            tile->setColumn(1 + i % 5);
            tile->setOnline(true);
            tile->context().localAddress = QStringLiteral("127.0.0.1");
            tile->context().peerAddress = QStringLiteral("127.0.0.%1").arg(10 + i);
            tile->context().open(50 + i);
            tile->direct().open(50 + i);
            tile->vorelind().open();
            tiles.push_back(std::move(tile));
        }
        DistributeFile_VModel file(path);
        QVERIFY(file.setFile());
        FileDistributeHelper driver(&seatHost);
        driver.makeMulticastAddress();
        driver.startCompensationHost();
        driver.setLocalAddress(QStringLiteral("127.0.0.1"));
        driver.setCheckToFinish(true);
        QTRY_VERIFY(driver.compensationPort() != 0);
        file.setIdentity(driver.nextIdentity());
        file.startHash();

        QUdpSocket receiver;
        receiver.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
        QVERIFY(receiver.bind(QHostAddress::AnyIPv4, FileDistributeHelper::IssuePort,
                              QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        QNetworkInterface lo;
        for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
            if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
                lo = iface;
        QVERIFY(receiver.joinMulticastGroup(QHostAddress(driver.multicastGroup()), lo));

        driver.appendFile(&file);
        for (const auto &tile : tiles)
            driver.appendSeat(tile.get());
        driver.setSessionId(number);
        driver.begin();
        QCOMPARE(driver.stage(), 1);
        // The file's hashes arrive from its thread; then every seat answers its 52.
        QTRY_VERIFY(file.hashFinished());
        QVERIFY(file.hashReady());
        for (const auto &tile : tiles) {
            DistributeProgressCommand answer;
            answer.head.number = number;
            answer.fileId = file.identity();
            tile->context().recordProgress(answer);
        }
        tick(driver, tiles);
        QCOMPARE(driver.stage(), 2);

        // One pass carries every piece, then every seat is asked about 1..60.
        std::vector<std::unique_ptr<DistributeAskCommand>> asks;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const auto &tile : tiles)
                    if (auto ask = takeDirect<DistributeAskCommand>(tile.get()))
                        asks.push_back(std::move(ask));
                return asks.size() == tiles.size();
            }(),
            20000);
        QCOMPARE(asks.front()->identities, std::vector<quint32>{file.identity()});
        QCOMPARE(asks.front()->firstPieces, std::vector<quint32>{1});
        QCOMPARE(asks.front()->lastPieces, std::vector<quint32>{60});
        QByteArray rebuilt(content.size(), '\0');
        QSet<quint32> pieces;
        while (receiver.hasPendingDatagrams()) {
            const QByteArray datagram = receiver.receiveDatagram().data();
            QVERIFY(datagram.size() > 9 && quint8(datagram.at(0)) == WireConst::DatagramFilePiece);
            QCOMPARE(qFromBigEndian<quint32>(datagram.constData() + 1), file.identity());
            const quint32 piece = qFromBigEndian<quint32>(datagram.constData() + 5);
            QVERIFY(piece >= 1 && piece <= 60);
            pieces.insert(piece);
            rebuilt.replace(int(piece - 1) * 1280, datagram.size() - 9, datagram.mid(9));
        }
        QCOMPARE(pieces.size(), 60);
        QCOMPARE(rebuilt, content);

        // Every seat holds the pass: the next pass has nothing left, compensation begins.
        QSignalSpy compensation(&driver, &FileDistributeHelper::compensationEntered);
        for (const auto &tile : tiles) {
            DistributeReportCommand report;
            report.head.number = number;
            report.fileId = file.identity();
            report.firstPiece = 1;
            report.pieceCount = 60;
            report.bitmap.setBytes(QByteArray(8, char(0xFF)));
            report.linkNumber = tile->context().channelId();
            QVERIFY(tile->context().recordReport(report));
            driver.handleReport(tile.get(), &report);
        }
        QTRY_COMPARE(driver.stage(), 3);
        QCOMPARE(compensation.count(), 1);
        QCOMPARE(stages(tiles.front().get()), (QList<int>{1, 2, 3}));

        // A seat that still needs the file is named the central's service on its link's address.
        tiles.back()->context().recordFiles(number, {file.identity()});
        std::unique_ptr<DistributePeerCommand> peer;
        QTRY_VERIFY([&] {
            if (!peer)
                peer = takeDirect<DistributePeerCommand>(tiles.back().get());
            return peer != nullptr;
        }());
        QCOMPARE(peer->identity, file.identity());
        QCOMPARE(peer->address.toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(peer->port, driver.compensationPort());
        QCOMPARE(peer->head.number, number);

        // The seat fetches the whole file from the named service into a stock of its own.
        QFile seatFile(dir.filePath(QStringLiteral("seat.pdf")));
        QVERIFY(seatFile.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(seatFile.resize(content.size()));
        FileStockManager seatStocks;
        FileStock *stock = seatStocks.create(file.identity(), quint64(content.size()), &seatFile);
        QVERIFY(stock);
        std::memcpy(stock->md5.data(), file.md5().data(), 16);
        std::memcpy(stock->sha256.data(), file.sha256().data(), 32);
        stock->folder = dir.path();
        stock->progressFolderName = QStringLiteral("FileMeta");
        LastProgress fetched;
        const auto ownedFetcher = std::make_unique<FileRequireWorker>(&fetched);
        FileRequireWorker &fetcher = *ownedFetcher;
        fetcher.loadTasks(&seatStocks);
        QCOMPARE(fetcher.begin(), int(FileRequireWorker::WaitingForPeer));
        fetcher.assignPeer(peer->identity, peer->address.toString(), peer->port, true);
        QTRY_VERIFY_WITH_TIMEOUT(!fetcher.isFetching(), 20000);
        QCOMPARE(fetched.identity, file.identity());
        QCOMPARE(fetched.bytes, qlonglong(content.size()));
        fetcher.stop();
        seatFile.seek(0);
        QCOMPARE(seatFile.readAll(), content);

        // Every seat reports the whole file: the round ends by itself.
        QSignalSpy finished(&driver, &FileDistributeHelper::checkToFinished);
        for (const auto &tile : tiles) {
            DistributeProgressCommand done;
            done.head.number = number;
            done.fileId = file.identity();
            done.progress = 60;
            tile->context().recordProgress(done);
        }
        tick(driver, tiles);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(driver.stage(), 0);
        QCOMPARE(driver.completedCount(), 0);
        QCOMPARE(file.completedCount(), 10);
        QCOMPARE(tiles.front()->distributeItem(file.identity())->receivedCount(), 60u);
        QCOMPARE(stages(tiles.front().get()), QList<int>{0});
    }
};

QTEST_GUILESS_MAIN(tst_DistributionRound)
#include "tst_DistributionRound.moc"
