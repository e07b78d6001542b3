// The seat's end of a distribution round, driven as the seat tick drives it. What it sends to the
// central is taken from the seat link's outbox, as the link's sender thread would.

#include "IdleSeatAgent.h"
#include "Md5Twins.h"
#include "PieceDatagram.h"

#include "files/compensation/FileRequireWorker.h"
#include "files/receive/FileReceiveHelper.h"
#include "files/receive/FileRecorder.h"
#include "files/stock/FileStock.h"
#include "net/wire/DistributeCommands.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/WireConst.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString Central = QStringLiteral("127.0.0.1");

QByteArray contentOf(quint64 size, int seed = 0)
{
    QByteArray bytes(int(size), '\0');
    for (quint64 i = 0; i < size; ++i)
        bytes[int(i)] = char((i * 13 + quint64(seed)) % 251);
    return bytes;
}

QByteArray md5Of(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5); }
QByteArray sha256Of(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// One command the seat sent, as the central would read it.
struct Sent
{
    quint32 type = 0;
    quint32 number = 0;
    quint32 identity = 0;
    quint32 value = 0;        // 57: pieces held; 54: first piece
    quint32 extra = 0;        // 57: status; 54: piece count
    QByteArray bitmap;        // 54
    std::vector<quint32> ids; // 55
};

} // namespace

class tst_FileReceiveHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void announcedFileIsCreatedUnderItsDigestName_data();
    void announcedFileIsCreatedUnderItsDigestName();
    void announcementsThatAreIgnored_data();
    void announcementsThatAreIgnored();
    void onlyFixedFoldersAreTaken_data();
    void onlyFixedFoldersAreTaken();
    void earlierContentIsReusedOnlyWhenItsDigestsMatch_data();
    void earlierContentIsReusedOnlyWhenItsDigestsMatch();
    void askIsAnsweredAfterTheRecorderWrote();
    void multicastIsHeardFromTheAnnouncement_data();
    void multicastIsHeardFromTheAnnouncement();
    void askForAFileThatCannotBeStoredIsAnsweredAtOnce();
    void seatJoiningARunningRoundStartsWithTheLastFile_data();
    void seatJoiningARunningRoundStartsWithTheLastFile();
    void leavingTheMulticastStageWritesAndSavesWhatArrived_data();
    void leavingTheMulticastStageWritesAndSavesWhatArrived();
    void piecesArrivingMidStageAreSavedWithoutAStageChange();
    void compensationServiceNamesItsPort();
    void reportsWaitForRoomInTheOutbox_data();
    void reportsWaitForRoomInTheOutbox();
    void hostileCentralSizeIsRefused();
    void asksAreClampedAndRateBound();
    void peersOutsideTheSessionAreIgnored_data();
    void peersOutsideTheSessionAreIgnored();

private:
    std::vector<Sent> takeSent();
    QString dataPath(const QString &folder, const QByteArray &content) const;
    QString progressPath(const QString &folder, const QByteArray &content) const;
    void announce(quint32 identity, const QByteArray &content, quint32 number = 7);
    // A round (activity 7) announces file 8 and multicasts its first twelve pieces.
    bool multicastTwelvePieces(const QByteArray &content);

    std::unique_ptr<QTemporaryDir> m_dir;
    IdleSeatAgent m_agent;
    std::unique_ptr<SeatLinkWorker> m_link;
    std::unique_ptr<TransUdper> m_udper;
    std::unique_ptr<FileReceiveHelper> m_helper;
};

void tst_FileReceiveHelper::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_link = std::make_unique<SeatLinkWorker>(1u << 16, 0);
    m_link->begin(&m_agent, Central, 1, 1, 1, false, QString());
    m_link->outbox().open();
    m_udper = std::make_unique<TransUdper>(true);
    m_udper->setWatchAdapters(false);
    m_helper = std::make_unique<FileReceiveHelper>(m_link.get(), m_udper.get(), m_dir->path(),
                                                   QStringLiteral("FileMeta"));
}

void tst_FileReceiveHelper::cleanup()
{
    m_helper.reset();
    m_udper.reset();
    m_link->end();
    m_link.reset();
    m_dir.reset();
}

std::vector<Sent> tst_FileReceiveHelper::takeSent()
{
    std::vector<Sent> sent;
    while (BasicCommand *raw = m_link->outbox().take()) {
        std::unique_ptr<BasicCommand> command(raw);
        Sent s;
        s.type = command->head.type;
        s.number = command->head.number;
        if (s.type == WireConst::DistributeProgress) {
            auto *p = static_cast<DistributeProgressCommand *>(raw);
            s.identity = p->fileId;
            s.value = p->progress;
            s.extra = p->state;
        } else if (s.type == WireConst::DistributeReport) {
            auto *r = static_cast<DistributeReportCommand *>(raw);
            s.identity = r->fileId;
            s.value = r->firstPiece;
            s.extra = r->pieceCount;
            s.bitmap = r->bitmap.bytes();
        } else if (s.type == WireConst::DistributeNeed) {
            s.ids = static_cast<DistributeFileCommand *>(raw)->fileIds;
        }
        sent.push_back(s);
    }
    return sent;
}

QString tst_FileReceiveHelper::dataPath(const QString &folder, const QByteArray &content) const
{
    return m_dir->path() + QLatin1Char('/') + folder + QLatin1Char('/')
           + QString::fromLatin1(md5Of(content).toHex() + sha256Of(content).toHex());
}

QString tst_FileReceiveHelper::progressPath(const QString &folder, const QByteArray &content) const
{
    return m_dir->path() + QLatin1Char('/') + folder + QStringLiteral("/FileMeta/")
           + QString::fromLatin1(md5Of(content).toHex() + sha256Of(content).toHex());
}

void tst_FileReceiveHelper::announce(quint32 identity, const QByteArray &content, quint32 number)
{
    m_helper->AppendFile(identity, quint64(content.size()), md5Of(content), sha256Of(content),
                         QStringLiteral("notes %1.txt").arg(identity), number);
}

bool tst_FileReceiveHelper::multicastTwelvePieces(const QByteArray &content)
{
    m_helper->setMulticastAddress(QStringLiteral("239.1.2.3"));
    m_helper->ChangeStage(1, 7, 0);
    announce(8, content);
    m_helper->ChangeStage(2, 7, 1);
    for (quint32 n = 1; n <= 12; ++n) {
        if (!m_udper->pieceQueue().push(pieceItem(8, n, content.mid(int((n - 1) * 1280), 1280), Central)))
            return false;
    }
    return true;
}

void tst_FileReceiveHelper::announcedFileIsCreatedUnderItsDigestName_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<quint32>("pieces");
    QTest::addColumn<int>("bitmapBytes");

    QTest::newRow("1281 bytes -> 2 pieces, 1 bitmap byte") << quint64(1281) << 2u << 1;
    QTest::newRow("1280 bytes -> 1 piece") << quint64(1280) << 1u << 1;
    QTest::newRow("8 x 1280 + 1 bytes -> 9 pieces, 2 bitmap bytes") << quint64(8 * 1280 + 1) << 9u << 2;
}

void tst_FileReceiveHelper::announcedFileIsCreatedUnderItsDigestName()
{
    QFETCH(quint64, size);
    QFETCH(quint32, pieces);
    QFETCH(int, bitmapBytes);

    QSignalSpy progress(m_helper.get(), &FileReceiveHelper::fileProgress);
    m_helper->ChangeStage(1, 7, 0);
    const QByteArray content = contentOf(size);
    announce(4, content);

    FileStock *stock = m_helper->receivingStock().find(4);
    QVERIFY(stock);
    QCOMPARE(stock->pieceCount(), pieces);
    QCOMPARE(stock->bitmapSize(), bitmapBytes);
    QCOMPARE(stock->receivedName, QStringLiteral("notes 4.txt"));
    QCOMPARE(stock->filePath(), dataPath(QStringLiteral("Default"), content));
    QCOMPARE(QFileInfo(dataPath(QStringLiteral("Default"), content)).size(), qint64(size));
    QCOMPARE(QFileInfo(progressPath(QStringLiteral("Default"), content)).size(), qint64(24 + bitmapBytes));

    const std::vector<Sent> sent = takeSent();
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(sent[0].type, quint32(WireConst::DistributeProgress));
    QCOMPARE(sent[0].number, 7u);
    QCOMPARE(sent[0].identity, 4u);
    QCOMPARE(sent[0].value, 0u);
    QCOMPARE(sent[0].extra, 0u);
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress[0][0].toUInt(), 4u);
    QCOMPARE(progress[0][1].toUInt(), 0u);
}

void tst_FileReceiveHelper::announcementsThatAreIgnored_data()
{
    QTest::addColumn<quint16>("stage");
    QTest::addColumn<quint32>("number");
    QTest::addColumn<int>("md5Bytes");
    QTest::addColumn<bool>("twice");

    QTest::newRow("no round running") << quint16(0) << 7u << 16 << false;
    QTest::newRow("another activity") << quint16(1) << 8u << 16 << false;
    QTest::newRow("a digest of the wrong length") << quint16(1) << 7u << 15 << false;
    QTest::newRow("an identity held already") << quint16(1) << 7u << 16 << true;
}

void tst_FileReceiveHelper::announcementsThatAreIgnored()
{
    QFETCH(quint16, stage);
    QFETCH(quint32, number);
    QFETCH(int, md5Bytes);
    QFETCH(bool, twice);

    m_helper->ChangeStage(stage, 7, 0);
    const QByteArray content = contentOf(3000);
    if (twice) {
        announce(4, content);
        takeSent();
    }
    const QByteArray other = contentOf(5000, 1);
    m_helper->AppendFile(4, quint64(other.size()), md5Of(other).left(md5Bytes), sha256Of(other), QStringLiteral("x"),
                         number);
    QVERIFY(takeSent().empty());
    QVERIFY(!QFile::exists(dataPath(QStringLiteral("Default"), other)));
    FileStock *stock = m_helper->receivingStock().find(4);
    QCOMPARE(stock != nullptr, twice);
    if (stock)
        QCOMPARE(stock->size(), quint64(3000));
}

void tst_FileReceiveHelper::onlyFixedFoldersAreTaken_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Vote") << QStringLiteral("Vote") << QStringLiteral("Vote");
    QTest::newRow("TrueOrFalse") << QStringLiteral("TrueOrFalse") << QStringLiteral("TrueOrFalse");
    QTest::newRow("a way out of the folder") << QStringLiteral("../../x") << QStringLiteral("Default");
    QTest::newRow("an absolute path") << QStringLiteral("/tmp") << QStringLiteral("Default");
    QTest::newRow("the progress folder") << QStringLiteral("FileMeta") << QStringLiteral("Default");
}

void tst_FileReceiveHelper::onlyFixedFoldersAreTaken()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);

    m_helper->setFolder(folder);
    QCOMPARE(m_helper->folder(), expected);
    m_helper->ChangeStage(1, 7, 0);
    const QByteArray content = contentOf(100);
    announce(2, content);
    QVERIFY(QFile::exists(dataPath(expected, content)));
}

void tst_FileReceiveHelper::earlierContentIsReusedOnlyWhenItsDigestsMatch_data()
{
    QTest::addColumn<quint16>("stage");
    QTest::addColumn<QString>("stored"); // what the earlier round left on disk

    QTest::newRow("prepare, intact") << quint16(1) << "intact";
    QTest::newRow("prepare, one byte changed") << quint16(1) << "one byte changed";
    QTest::newRow("compensation, intact") << quint16(3) << "intact";
    QTest::newRow("compensation, one byte changed") << quint16(3) << "one byte changed";
    QTest::newRow("compensation, MD5 right, SHA-256 wrong") << quint16(3) << "md5 twin";
}

void tst_FileReceiveHelper::earlierContentIsReusedOnlyWhenItsDigestsMatch()
{
    QFETCH(quint16, stage);
    QFETCH(QString, stored);
    const bool intact = stored == QLatin1String("intact");

    // An earlier round left the whole file and a progress file that says so.
    const QByteArray content = Md5Twins::original(contentOf(3 * 1280 + 17));
    m_helper->ChangeStage(1, 6, 0);
    announce(9, content, 6);
    {
        FileStock *stock = m_helper->receivingStock().find(9);
        QFile file(stock->filePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = content;
        if (stored == QLatin1String("one byte changed"))
            bytes[1500] = char(bytes[1500] ^ 0x40);
        else if (stored == QLatin1String("md5 twin"))
            bytes = Md5Twins::twin(content);
        file.write(bytes);
        file.close();
        for (quint32 n = 1; n <= stock->pieceCount(); ++n)
            stock->setBit(n);
        stock->setReceivedBytes(quint64(content.size()));
    }
    m_helper->ChangeStage(0, 0, 0);
    takeSent();

    // The next round announces the same content under another identity.
    QSignalSpy progress(m_helper.get(), &FileReceiveHelper::fileProgress);
    m_helper->ChangeStage(stage, 7, 1);
    announce(3, content);
    // Nothing is claimed before the content was checked.
    for (const Sent &s : takeSent())
        QVERIFY2(s.type != WireConst::DistributeProgress || s.value == 0, "reported before the check");

    std::vector<Sent> sent;
    QTRY_VERIFY([&] {
        for (const Sent &s : takeSent())
            sent.push_back(s);
        for (const Sent &s : sent)
            if (s.type == WireConst::DistributeProgress && s.identity == 3)
                return true;
        return false;
    }());
    const Sent *report = nullptr;
    for (const Sent &s : sent)
        if (s.type == WireConst::DistributeProgress)
            report = &s;
    QVERIFY(report);
    QCOMPARE(report->value, intact ? 4u : 0u);
    QCOMPARE(m_helper->isComplete(3), intact);
    QCOMPARE(progress.last()[1].toUInt(), intact ? 4u : 0u);
    FileStock *stock = m_helper->receivingStock().find(3);
    QCOMPARE(stock->receivedBytes(), intact ? quint64(content.size()) : quint64(0));
    QCOMPARE(stock->testBit(1), intact);
    // The emptied state is on disk too, so a later round does not reuse the file either.
    FileStock reread(3, quint64(content.size()), nullptr);
    reread.folder = stock->folder;
    reread.progressFolderName = stock->progressFolderName;
    reread.md5 = stock->md5;
    reread.sha256 = stock->sha256;
    QVERIFY(reread.loadProgress());
    QCOMPARE(reread.receivedBytes(), stock->receivedBytes());

    // In compensation an emptied file is asked for again.
    if (stage == 3 && !intact) {
        QTRY_VERIFY([&] {
            for (const Sent &s : takeSent())
                sent.push_back(s);
            for (const Sent &s : sent)
                if (s.type == WireConst::DistributeNeed)
                    return true;
            return false;
        }());
        for (const Sent &s : sent)
            if (s.type == WireConst::DistributeNeed)
                QCOMPARE(s.ids, std::vector<quint32>{3});
    } else {
        for (const Sent &s : sent)
            QVERIFY(s.type != WireConst::DistributeNeed);
    }
}

void tst_FileReceiveHelper::askIsAnsweredAfterTheRecorderWrote()
{
    const quint64 size = 2500ull * 1280;
    const QByteArray content = contentOf(size);
    m_helper->setMulticastAddress(QStringLiteral("239.1.2.3"));
    m_helper->ChangeStage(1, 7, 0);
    announce(5, content);
    takeSent();
    m_helper->ChangeStage(2, 7, 1);
    QVERIFY(m_helper->recorder());
    QVERIFY(m_helper->recorder()->isStarted());
    FileStock *stock = m_helper->receivingStock().find(5);
    stock->setBit(9);
    stock->setBit(1001);
    // Pieces still on their way through the recorder when the ask comes.
    for (quint32 n : {1u, 2000u, 2500u})
        QVERIFY(m_udper->pieceQueue().push(pieceItem(5, n, content.mid(int((n - 1) * 1280), 1280), Central)));

    DistributeAskCommand ask;
    ask.identities = {5};
    ask.firstPieces = {1};
    ask.lastPieces = {2500};
    m_helper->AnswerAsk(&ask);

    std::vector<Sent> sent;
    QTRY_COMPARE([&] {
        for (const Sent &s : takeSent())
            sent.push_back(s);
        return int(sent.size());
    }(), 3);
    const quint32 firsts[] = {1, 1001, 2001};
    const quint32 counts[] = {1000, 1000, 500};
    const int bytes[] = {125, 125, 63};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sent[size_t(i)].type, quint32(WireConst::DistributeReport));
        QCOMPARE(sent[size_t(i)].number, 7u);
        QCOMPARE(sent[size_t(i)].identity, 5u);
        QCOMPARE(sent[size_t(i)].value, firsts[i]);
        QCOMPARE(sent[size_t(i)].extra, counts[i]);
        QCOMPARE(sent[size_t(i)].bitmap.size(), bytes[i]);
    }
    // Piece 1 and 9 in the first run, 1001 and 2000 in the second, 2500 (its 500th) in the last.
    QByteArray first(125, '\0');
    first[0] = char(0x80);
    first[1] = char(0x80);
    QCOMPARE(sent[0].bitmap, first);
    QByteArray second(125, '\0');
    second[0] = char(0x80);
    second[124] = char(0x01);
    QCOMPARE(sent[1].bitmap, second);
    QByteArray third(63, '\0');
    third[62] = char(0x10);
    QCOMPARE(sent[2].bitmap, third);
    QCOMPARE(stock->receivedBytes(), 3ull * 1280);
}

void tst_FileReceiveHelper::multicastIsHeardFromTheAnnouncement_data()
{
    QTest::addColumn<quint16>("next");
    QTest::newRow("1 -> 2: the same recorder goes on") << quint16(2);
    QTest::newRow("1 -> 3: nothing multicast, the recorder stops") << quint16(3);
}

void tst_FileReceiveHelper::multicastIsHeardFromTheAnnouncement()
{
    // The central starts its first pass as it changes the stage; a seat that joined the group
    // only then would lose the pass's first pieces.
    QFETCH(quint16, next);
    const QByteArray content = contentOf(6 * 1280);
    m_helper->setMulticastAddress(QStringLiteral("239.1.2.3"));
    m_helper->ChangeStage(1, 7, 0);
    FileRecorder *recorder = m_helper->recorder();
    QVERIFY(recorder);
    QVERIFY(recorder->isStarted());
    QVERIFY(m_udper->acceptPieces.load());
    announce(8, content);
    FileStock *stock = m_helper->receivingStock().find(8);
    QVERIFY(stock);
    for (quint32 n = 1; n <= 3; ++n)
        QVERIFY(m_udper->pieceQueue().push(pieceItem(8, n, content.mid(int((n - 1) * 1280), 1280), Central)));
    QTRY_COMPARE(stock->presentCount(), 3u);
    m_helper->ChangeStage(next, 7, 1);
    if (next == 2) {
        QCOMPARE(m_helper->recorder(), recorder);
        QVERIFY(recorder->isStarted());
    } else {
        QVERIFY(!m_helper->recorder());
        QVERIFY(!m_udper->acceptPieces.load());
        QVERIFY(m_helper->requireWorker());
    }
}

void tst_FileReceiveHelper::askForAFileThatCannotBeStoredIsAnsweredAtOnce()
{
    const QByteArray content = contentOf(2500ull * 1280);
    // A folder where the file should be: the seat cannot create it.
    QVERIFY(QDir().mkpath(dataPath(QStringLiteral("Default"), content)));
    m_helper->setMulticastAddress(QStringLiteral("239.1.2.3"));
    m_helper->ChangeStage(1, 7, 0);
    announce(6, content);
    QVERIFY(m_helper->failedStock().find(6));
    QVERIFY(!m_helper->receivingStock().find(6));
    std::vector<Sent> sent = takeSent();
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(sent[0].extra, quint32(FileReceiveHelper::StatusCreateFailed));

    m_helper->ChangeStage(2, 7, 1);
    DistributeAskCommand ask;
    ask.identities = {6};
    ask.firstPieces = {1};
    ask.lastPieces = {2500};
    m_helper->AnswerAsk(&ask);
    // Without waiting for the recorder.
    sent = takeSent();
    QCOMPARE(int(sent.size()), 3);
    const quint32 firsts[] = {1, 1001, 2001};
    const quint32 counts[] = {1000, 1000, 500};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sent[size_t(i)].type, quint32(WireConst::DistributeReport));
        QCOMPARE(sent[size_t(i)].value, firsts[i]);
        QCOMPARE(sent[size_t(i)].extra, counts[i]);
        QVERIFY(sent[size_t(i)].bitmap.isEmpty());
    }
}

// A central that announces a file of 2^40 bytes: refused before anything is made, reported as a
// file the seat cannot size, and never fetched.
void tst_FileReceiveHelper::hostileCentralSizeIsRefused()
{
    m_helper->setFreeSpaceProbe([](const QString &) { return qint64(1) << 30; });
    m_helper->ChangeStage(1, 7, 0);
    const QByteArray md5(16, 'm');
    const QByteArray sha(32, 's');
    m_helper->AppendFile(9, quint64(1) << 40, md5, sha, QStringLiteral("huge"), 7);
    const FileStock *failed = m_helper->failedStock().find(9);
    QVERIFY(failed);
    // Its pieces are counted, not kept: no bitmap of 100 MB for a file that is not there.
    QCOMPARE(failed->pieceCount(), FileStock::pieceCountOf(quint64(1) << 40));
    QCOMPARE(failed->bitmapSize(), 0);
    QVERIFY(!failed->testBit(1));
    QVERIFY(!m_helper->receivingStock().find(9));
    QVERIFY(!QFile::exists(m_helper->filePath(md5, sha)));
    std::vector<Sent> sent = takeSent();
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(sent[0].extra, quint32(FileReceiveHelper::StatusResizeFailed));

    // What fits with the reserve left is still taken.
    const QByteArray content = contentOf(5000);
    announce(10, content);
    QVERIFY(m_helper->receivingStock().find(10));
}

// Asks past a file's pieces are cut to them, and however much a central asks for, the seat sends
// no more reports than its burst at once and its rate after that.
void tst_FileReceiveHelper::asksAreClampedAndRateBound()
{
    qint64 clock = 0;
    m_helper->setReportBudget([&clock] { return clock; }, 5, 2);
    m_helper->setFreeSpaceProbe([](const QString &) { return qint64(1) << 30; });
    m_helper->ChangeStage(1, 7, 0);
    announce(3, contentOf(2500));
    m_helper->AppendFile(9, quint64(1) << 40, QByteArray(16, 'm'), QByteArray(32, 's'), QStringLiteral("huge"), 7);
    takeSent();

    DistributeAskCommand ask;
    ask.identities = {3};
    ask.firstPieces = {1};
    ask.lastPieces = {0xFFFFFFFFu};
    m_helper->AnswerAsk(&ask);
    std::vector<Sent> sent = takeSent();
    QCOMPARE(int(std::count_if(sent.begin(), sent.end(), [](const Sent &s) { return s.type == WireConst::DistributeReport; })), 1);
    QCOMPARE(sent[0].extra, 2u);

    ask.identities = {9};
    m_helper->AnswerAsk(&ask);
    QCOMPARE(int(takeSent().size()), 4);
    m_helper->AnswerAsk(&ask);
    QCOMPARE(int(takeSent().size()), 0);
    clock += 999;
    m_helper->AnswerAsk(&ask);
    QCOMPARE(int(takeSent().size()), 1);
    clock += 1000;
    m_helper->AnswerAsk(&ask);
    QCOMPARE(int(takeSent().size()), 2);
}

void tst_FileReceiveHelper::peersOutsideTheSessionAreIgnored_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("local");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<bool>("taken");

    QTest::newRow("a seat of the network") << "192.168.5.23" << "192.168.5.40" << 24 << true;
    QTest::newRow("the central of a /16") << "10.1.200.1" << "10.1.3.7" << 16 << true;
    QTest::newRow("another network") << "192.168.6.23" << "192.168.5.40" << 24 << false;
    QTest::newRow("the seat itself") << "192.168.5.40" << "192.168.5.40" << 24 << false;
    QTest::newRow("loopback from a network link") << "127.0.0.1" << "192.168.5.40" << 24 << false;
    QTest::newRow("loopback of a loopback session") << "127.0.0.1" << "127.0.0.1" << 8 << true;
    QTest::newRow("a network address from a loopback session") << "192.168.5.23" << "127.0.0.1" << 8 << false;
    QTest::newRow("multicast") << "239.1.2.3" << "192.168.5.40" << 24 << false;
    QTest::newRow("limited broadcast") << "255.255.255.255" << "192.168.5.40" << 24 << false;
    QTest::newRow("the network's broadcast") << "192.168.5.255" << "192.168.5.40" << 24 << false;
    QTest::newRow("the network's own address") << "192.168.5.0" << "192.168.5.40" << 24 << false;
    QTest::newRow("unspecified") << "0.0.0.0" << "192.168.5.40" << 24 << false;
    QTest::newRow("not an address") << "central.example" << "192.168.5.40" << 24 << false;
    QTest::newRow("no link") << "192.168.5.23" << "" << 24 << false;
    QTest::newRow("prefix unknown") << "192.168.5.23" << "192.168.5.40" << -1 << false;
    QTest::newRow("IPv6") << "fe80::1" << "192.168.5.40" << 24 << false;
}

void tst_FileReceiveHelper::peersOutsideTheSessionAreIgnored()
{
    QFETCH(QString, peer);
    QFETCH(QString, local);
    QFETCH(int, prefix);
    QFETCH(bool, taken);
    QCOMPARE(FileReceiveHelper::isSessionPeer(peer, local, prefix), taken);
}

void tst_FileReceiveHelper::seatJoiningARunningRoundStartsWithTheLastFile_data()
{
    QTest::addColumn<quint16>("stage");
    QTest::newRow("multicast stage: the recorder") << quint16(2);
    QTest::newRow("compensation: peers asked for") << quint16(3);
}

void tst_FileReceiveHelper::seatJoiningARunningRoundStartsWithTheLastFile()
{
    QFETCH(quint16, stage);

    m_helper->setMulticastAddress(QStringLiteral("239.1.2.3"));
    m_helper->ChangeStage(stage, 7, 2);
    announce(1, contentOf(3000));
    QVERIFY(!m_helper->recorder());
    QVERIFY(!m_helper->requireWorker());
    announce(2, contentOf(4000, 1));
    if (stage == 2) {
        QVERIFY(m_helper->recorder());
        QVERIFY(m_helper->recorder()->isStarted());
        QVERIFY(m_udper->acceptPieces.load());
    } else {
        QVERIFY(m_helper->requireWorker());
        std::vector<quint32> asked;
        for (const Sent &s : takeSent())
            if (s.type == WireConst::DistributeNeed)
                asked = s.ids;
        QCOMPARE(asked, (std::vector<quint32>{1, 2}));
    }
    m_helper->ChangeStage(0, 0, 0);
    QTRY_VERIFY(!m_helper->recorder());
    QVERIFY(!m_helper->requireWorker());
    QVERIFY(!m_udper->acceptPieces.load());
    QVERIFY(m_helper->receivingStock().identities().isEmpty());
}

void tst_FileReceiveHelper::leavingTheMulticastStageWritesAndSavesWhatArrived_data()
{
    QTest::addColumn<quint16>("next");
    QTest::newRow("2 -> 0, the round ends") << quint16(0);
    QTest::newRow("2 -> 3, compensation") << quint16(3);
}

void tst_FileReceiveHelper::leavingTheMulticastStageWritesAndSavesWhatArrived()
{
    QFETCH(quint16, next);

    const quint64 size = 30 * 1280;
    const QByteArray content = contentOf(size);
    QVERIFY(multicastTwelvePieces(content));
    m_helper->ChangeStage(next, 7, 1);
    // The recorder drains on its own thread; the stage's work follows.
    QTRY_VERIFY(!m_helper->recorder());
    QCOMPARE(m_helper->requireWorker() != nullptr, next == 3);

    QFile file(dataPath(QStringLiteral("Default"), content));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(12 * 1280), content.left(12 * 1280));
    QFile progress(progressPath(QStringLiteral("Default"), content));
    QVERIFY(progress.open(QIODevice::ReadOnly));
    const QByteArray saved = progress.readAll();
    QCOMPARE(saved.size(), 24 + 4);
    QCOMPARE(saved.left(8), QByteArray::fromHex("000000000000" "3c00"));
    QCOMPARE(saved.mid(24), QByteArray::fromHex("fff00000"));
}

// A seat killed in the middle of a stage keeps what it saved last: pieces that arrive while the
// stage runs reach the progress file within a few seconds, with no stage change.
void tst_FileReceiveHelper::piecesArrivingMidStageAreSavedWithoutAStageChange()
{
    const quint64 size = 30 * 1280;
    const QByteArray content = contentOf(size);
    QVERIFY(multicastTwelvePieces(content));

    QFile progress(progressPath(QStringLiteral("Default"), content));
    const auto saved = [&progress] {
        if (!progress.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray bytes = progress.readAll();
        progress.close();
        return bytes;
    };
    // The recorder holds the last few pieces back; those it wrote are saved in time.
    QTRY_VERIFY_WITH_TIMEOUT(saved().mid(24, 1) == QByteArray::fromHex("ff"), 4 * FileReceiveHelper::ProgressSaveMs);
    FileStock *stock = m_helper->receivingStock().find(8);
    QVERIFY(stock);
    QCOMPARE(m_helper->stage(), quint16(2));
    const QByteArray bytes = saved();
    QCOMPARE(bytes.size(), 24 + 4);
    // The byte count agrees with the bitmap it was saved with.
    int pieces = 0;
    for (char b : bytes.mid(24))
        pieces += __builtin_popcount(uint8_t(b));
    QCOMPARE(bytes.left(8).toHex(), QByteArray::number(qulonglong(pieces) * 1280, 16).rightJustified(16, '0'));
}

void tst_FileReceiveHelper::compensationServiceNamesItsPort()
{
    QCOMPARE(m_helper->compensationPort(), quint16(0));
    m_helper->startCompensationHost();
    QTRY_VERIFY(m_helper->compensationPort() != 0);
    m_helper->stopCompensationHost();
    QCOMPARE(m_helper->compensationPort(), quint16(0));
}

void tst_FileReceiveHelper::reportsWaitForRoomInTheOutbox_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("full outbox: waits until the link takes one") << true;
    QTest::newRow("closed outbox (not logged in): dropped") << false;
}

void tst_FileReceiveHelper::reportsWaitForRoomInTheOutbox()
{
    QFETCH(bool, open);

    SeatOutbox &box = m_link->outbox();
    int filled = 0;
    for (auto filler = std::make_unique<DistributeFileCommand>(); box.post(filler.get());
         filler = std::make_unique<DistributeFileCommand>()) {
        filler.release();
        ++filled;
    }
    QVERIFY(filled > 0);
    if (!open)
        box.close();
    // The link's sender thread takes the first command a moment later.
    std::thread sender([&box] {
        QThread::msleep(50);
        delete box.take();
    });
    m_helper->ChangeStage(1, 7, 0);
    announce(4, contentOf(100));
    sender.join();
    int progress = 0;
    while (BasicCommand *command = box.take()) {
        if (command->head.type == WireConst::DistributeProgress)
            ++progress;
        delete command;
    }
    QCOMPARE(progress, open ? 1 : 0);
}

QTEST_GUILESS_MAIN(tst_FileReceiveHelper)
#include "tst_FileReceiveHelper.moc"
