// The seat side of a whole file distribution round, as the program composes the seat, against a
// central played by the test: the control link by hand, the multicast pieces as UDP datagrams on
// loopback, and the missing pieces served by a real compensation service over the central's copy.

#include "PieceDatagram.h"
#include "SeatRig.h"

#include "files/compensation/FileCompensationHostWorker.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"
#include "net/wire/DistributeCommands.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

QByteArray contentOf(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + 5) % 253);
    return bytes;
}

template<typename C>
std::unique_ptr<C> parsed(const QByteArray &frame)
{
    auto command = std::make_unique<C>();
    command->lend(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size());
    const bool ok = command->read();
    command->detach();
    return ok ? std::move(command) : nullptr;
}

} // namespace

class tst_SeatFileRound : public QObject
{
    Q_OBJECT

private slots:
    void init() { seat = std::make_unique<Seat>(); }
    void cleanup() { seat.reset(); }

    void wholeRoundMulticastThenFromThePeer()
    {
        const quint32 round = 40;
        const quint32 identity = 11;
        const QByteArray content = contentOf(5 * 1280 + 100); // 6 pieces, the last of 100 bytes
        const QByteArray md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5);
        const QByteArray sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        const QString group = QStringLiteral("239.5.6.7");

        seat->udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
        QTRY_VERIFY(seat->udper.boundPort() != 0);
        seat->logIn();
        // The login named the seat's own compensation service.
        QVERIFY(seat->fileReceiver.compensationPort() != 0);

        seat->send<BasicStringCommand>(WireConst::MulticastGroup, 0, [&](BasicStringCommand &c) { c.text.setText(group); });
        seat->send<DistributeFileCommand>(WireConst::DistributeFiles, round, [&](DistributeFileCommand &c) { c.fileIds = {identity}; });
        sendStage(round, 1);
        sendAttribute(round, identity, content, QStringLiteral("lesson.pdf"));
        QTRY_COMPARE(seat->central.framesOfCode(WireConst::DistributeProgress).size(), 1);
        {
            auto progress = parsed<DistributeProgressCommand>(seat->central.framesOfCode(WireConst::DistributeProgress)[0]);
            QVERIFY(progress);
            QCOMPARE(progress->head.number, round);
            QCOMPARE(progress->fileId, identity);
            QCOMPARE(progress->progress, 0u);
            QCOMPARE(progress->state, quint8(0));
        }

        // Multicast: pieces 1, 2, 3 and 5 arrive from the central; a forged piece 4 from
        // another address and a piece 7 the file does not have are not taken.
        sendStage(round, 2, 1);
        seat->settle();
        QTRY_VERIFY(seat->udper.joinedGroups().contains(group));
        QUdpSocket central;
        QVERIFY(central.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QUdpSocket stranger;
        QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        const QHostAddress seatAddress(QStringLiteral("127.0.0.1"));
        stranger.writeDatagram(pieceDatagram(identity, 4, QByteArray(1280, 'X')), seatAddress, seat->udper.boundPort());
        central.writeDatagram(pieceDatagram(identity, 7, QByteArray(10, 'Y')), seatAddress, seat->udper.boundPort());
        for (quint32 n : {1u, 2u, 3u, 5u})
            central.writeDatagram(pieceDatagram(identity, n, content.mid(int(n - 1) * 1280, 1280)), seatAddress,
                                  seat->udper.boundPort());
        FileStock *stock = seat->fileReceiver.receivingStock().find(identity);
        QVERIFY(stock);
        QTRY_COMPARE(stock->receivedBytes(), 4ull * 1280);

        askReport(round, identity, 6);
        QTRY_COMPARE(seat->central.framesOfCode(WireConst::DistributeReport).size(), 1);
        {
            auto report = parsed<DistributeReportCommand>(seat->central.framesOfCode(WireConst::DistributeReport)[0]);
            QVERIFY(report);
            QCOMPARE(report->head.number, round);
            QCOMPARE(report->fileId, identity);
            QCOMPARE(report->firstPiece, 1u);
            QCOMPARE(report->pieceCount, quint16(6));
            QCOMPARE(report->bitmap.bytes(), QByteArray::fromHex("e8"));
        }

        // Compensation: the seat asks for a peer, the central names its own service.
        sendStage(round, 3, 1);
        QTRY_COMPARE(seat->central.framesOfCode(WireConst::DistributeNeed).size(), 1);
        {
            auto need = parsed<DistributeFileCommand>(seat->central.framesOfCode(WireConst::DistributeNeed)[0]);
            QVERIFY(need);
            QCOMPARE(need->head.number, round);
            QCOMPARE(need->fileIds, std::vector<quint32>{identity});
        }
        QTemporaryDir centralDir;
        QFile centralFile(centralDir.filePath(QStringLiteral("lesson.pdf")));
        QVERIFY(centralFile.open(QIODevice::ReadWrite));
        centralFile.write(content);
        centralFile.flush();
        FileStockManager centralStocks;
        FileStock *centralStock = centralStocks.create(identity, quint64(content.size()), &centralFile);
        centralStock->markComplete();
        const auto ownedCentralService
            = std::make_unique<FileCompensationHostWorker>(QStringLiteral("0.0.0.0"), 0, &centralStocks);
        FileCompensationHostWorker &centralService = *ownedCentralService;
        centralService.startHost(0);
        QTRY_VERIFY(centralService.port() != 0);
        seat->send<DistributePeerCommand>(WireConst::DistributePeer, round, [&](DistributePeerCommand &c) {
            c.identity = identity;
            c.port = centralService.port();
            c.address.setText(QStringLiteral("127.0.0.1"));
        });

        // The whole file, checked, is reported with all its pieces.
        QTRY_VERIFY_WITH_TIMEOUT(seat->fileReceiver.isComplete(identity), 15000);
        QTRY_VERIFY([&] {
            for (const QByteArray &frame : seat->central.framesOfCode(WireConst::DistributeProgress)) {
                auto progress = parsed<DistributeProgressCommand>(frame);
                if (progress && progress->fileId == identity && progress->progress == 6)
                    return true;
            }
            return false;
        }());
        const QString path = seat->fileReceiver.receivingStock().find(identity)->filePath();
        QFile received(path);
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(received.readAll(), content);
        QVERIFY(path.endsWith(QStringLiteral("/Default/") + QString::fromLatin1(md5.toHex() + sha256.toHex())));

        // The end of the round.
        sendStage(round, 0);
        seat->send<BasicIntCommand>(WireConst::VorelindFinish, round,
                                    [](BasicIntCommand &c) { c.value = WireConst::KindFileDistribute; });
        seat->settle();
        QCOMPARE(seat->fileReceiver.stage(), quint16(0));
        QVERIFY(seat->fileReceiver.receivingStock().identities().isEmpty());
        QVERIFY(!seat->udper.joinedGroups().contains(group));
        centralService.stopHost();
    }

    // A vote whose question comes with a picture: the picture is received into "Vote" and the
    // vote follows it until the receiver has checked the whole file.
    void votePictureIsReceivedIntoItsFolder()
    {
        const quint32 vote = 50;
        const quint32 round = 51;
        const quint32 identity = 21;
        const QByteArray content = contentOf(2000);
        const QByteArray md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5);
        const QByteArray sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        seat->udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 0, 0, false);
        QTRY_VERIFY(seat->udper.boundPort() != 0);
        seat->logIn();
        seat->send<BasicStringCommand>(WireConst::MulticastGroup, 0,
                                       [](BasicStringCommand &c) { c.text.setText(QStringLiteral("239.5.6.8")); });
        seat->send<AnswerGeneralCommand>(WireConst::VoteOpen, vote, [&](AnswerGeneralCommand &c) {
            c.round = 1;
            c.pictureId = identity;
        });
        sendStage(round, 1);
        sendAttribute(round, identity, content, QStringLiteral("question.png"));
        QTRY_COMPARE(seat->vote.imageStockCount(), 2);
        QVERIFY(seat->vote.imagePath().endsWith(QStringLiteral("/Vote/") + QString::fromLatin1(md5.toHex() + sha256.toHex())));
        QCOMPARE(seat->vote.imageReceivedCount(), 0);

        sendStage(round, 2, 1);
        seat->settle();
        QUdpSocket central;
        QVERIFY(central.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        for (quint32 n : {1u, 2u})
            central.writeDatagram(pieceDatagram(identity, n, content.mid(int(n - 1) * 1280, 1280)),
                                  QHostAddress(QStringLiteral("127.0.0.1")), seat->udper.boundPort());
        QTRY_COMPARE(seat->fileReceiver.receivingStock().find(identity)->receivedBytes(), quint64(content.size()));
        askReport(round, identity, 2);
        QTRY_COMPARE(seat->vote.imageReceivedCount(), 2);
        QVERIFY(seat->fileReceiver.isComplete(identity));
        sendStage(round, 0);
        seat->settle();
    }

private:
    // The central's stage of the round; the count where the stage names one.
    void sendStage(quint32 round, quint16 stage, quint16 count = 0)
    {
        seat->send<DistributeStageCommand>(WireConst::DistributeStage, round, [&](DistributeStageCommand &c) {
            c.stage = stage;
            c.count = count;
        });
    }
    // The central's description of a file of the round: its size, hashes and name.
    void sendAttribute(quint32 round, quint32 identity, const QByteArray &content, const QString &name)
    {
        const QByteArray md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5);
        const QByteArray sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        seat->send<DistributeAttributeCommand>(WireConst::DistributeAttribute, round, [&](DistributeAttributeCommand &c) {
            c.fileId = identity;
            c.size = quint64(content.size());
            std::copy(md5.cbegin(), md5.cend(), c.hashes.begin());
            std::copy(sha256.cbegin(), sha256.cend(), c.hashes.begin() + 16);
            c.fileName.setText(name);
        });
    }
    // The central asks which of the file's pieces 1 to lastPiece the seat holds.
    void askReport(quint32 round, quint32 identity, quint32 lastPiece)
    {
        DistributeAskCommand ask;
        ask.head.type = WireConst::DistributeAsk;
        ask.head.number = round;
        ask.identities = {identity};
        ask.firstPieces = {1};
        ask.lastPieces = {lastPiece};
        seat->central.send(ask);
    }

    std::unique_ptr<Seat> seat;
};

QTEST_MAIN(tst_SeatFileRound)
#include "tst_SeatFileRound.moc"
