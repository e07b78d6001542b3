#include "files/compensation/CompensationChannel.h"
#include "files/compensation/CompensationCommand.h"
#include "files/compensation/CompensationDataCommand.h"
#include "files/compensation/CompensationFragmentCommand.h"
#include "files/compensation/CompensationSeriesCommand.h"
#include "files/compensation/CompensationVerifyCommand.h"
#include "files/compensation/FileCompensationHostWorker.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"
#include "net/wire/TransVerify.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr quint32 FileId = 0x0A0B0C0D;
constexpr int ServiceWaitMs = 10000;

QByteArray contentOf(int size)
{
    QByteArray bytes(size, '\0');
    char *at = bytes.data(); // once: QByteArray's operator[] checks for sharing at every byte
    for (int i = 0; i < size; ++i)
        at[i] = char((i * 31 + i / 1280) & 0xFF);
    return bytes;
}

// The fetching end as the tests drive it: blocking reads of whole frames.
class TestFetcher
{
public:
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(ServiceWaitMs);
    }

    bool send(CompensationCommand &command)
    {
        if (!command.write())
            return false;
        return sendRaw(QByteArray(reinterpret_cast<const char *>(command.buffer.data), command.buffer.length));
    }

    bool sendRaw(const QByteArray &bytes)
    {
        if (socket.write(bytes) != bytes.size())
            return false;
        return socket.waitForBytesWritten(ServiceWaitMs) || socket.bytesToWrite() == 0;
    }

    // The id of the connected answer; -1 when none came.
    int verify(const TransVerify &key, quint8 linkId = 77)
    {
        CompensationVerifyCommand verify;
        verify.sign(linkId, key);
        if (!send(verify))
            return -1;
        const QByteArray frame = nextFrame();
        if (frame.size() != 3 || TypeHeadData::typeOf(uchar(frame[0])) != Compensation::Connected)
            return -1;
        return uchar(frame[2]);
    }

    // The next whole frame, keep-alives included; empty when none came in time.
    QByteArray nextFrame(int timeoutMs = ServiceWaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (unread() < 2 || unread() < frameSize()) {
            const int left = int(timeoutMs - clock.elapsed());
            if (left <= 0 || socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
                return QByteArray();
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(std::min(left, 200)))
                continue;
            pending.remove(0, taken);
            taken = 0;
            pending += socket.readAll();
        }
        const int size = frameSize();
        const QByteArray frame = pending.mid(taken, size);
        // Taken frames are cut off only with the next read: a whole file's answer comes in
        // megabytes at a time, and cutting after every frame moved them all again.
        taken += size;
        if (taken == pending.size()) {
            pending.clear();
            taken = 0;
        }
        return frame;
    }
    // Bytes received and not yet taken as frames.
    int unread() const { return pending.size() - taken; }

    // The answer of one request, frame by frame ("6:1 6:2 7:3" or "... 5:id"), checking every
    // data frame's bytes against the file; stops after 7 or 5.
    QString answer(const QByteArray &content, QString *failure = nullptr)
    {
        QStringList parts;
        for (;;) {
            const QByteArray frame = nextFrame();
            if (frame.isEmpty()) {
                parts << QStringLiteral("timeout");
                break;
            }
            const quint8 type = TypeHeadData::typeOf(uchar(frame[0]));
            if (type == Compensation::KeepAlive)
                continue;
            auto command = CompensationCommand::fromFrame(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size());
            if (!command) {
                parts << QStringLiteral("bad frame");
                break;
            }
            if (type == Compensation::End) {
                parts << QStringLiteral("5:%1").arg(command->id);
                break;
            }
            auto *data = static_cast<CompensationDataCommand *>(command.get());
            parts << QStringLiteral("%1:%2").arg(type).arg(data->piece);
            const QByteArray expected = content.mid(int(quint64(data->piece - 1) * 1280), 1280);
            if (failure && QByteArray(reinterpret_cast<const char *>(data->payload()), data->dataLength) != expected)
                *failure = QStringLiteral("wrong bytes in piece %1").arg(data->piece);
            if (type == Compensation::LastData)
                break;
        }
        return parts.join(QLatin1Char(' '));
    }

    bool waitForClose(int timeoutMs = ServiceWaitMs)
    {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            socket.waitForReadyRead(100);
            socket.readAll();
            if (socket.state() == QAbstractSocket::UnconnectedState)
                return true;
        }
        return false;
    }

    int frameSize() const { return 2 + ((uchar(pending[taken]) & 7) << 8 | uchar(pending[taken + 1])); }

    QTcpSocket socket;
    QByteArray pending;
    int taken = 0; // bytes at the front of pending already returned as frames
};

// A served file: its bytes on disk, the owner's handle and its stock.
struct ServedFile
{
    QByteArray content;
    std::unique_ptr<QFile> file;
    FileStock *stock = nullptr;
};

// "1-3 5" -> those bits set; "all" -> complete.
void markHeld(FileStock &stock, const QString &held)
{
    if (held == QLatin1String("all")) {
        stock.markComplete();
        return;
    }
    quint64 bytes = 0;
    for (const QString &part : held.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        for (quint32 p = ends[0].toUInt(); p <= ends.value(1, ends[0]).toUInt(); ++p) {
            stock.setBit(p);
            bytes += quint64(FileStock::pieceLength(stock.size(), p));
        }
    }
    stock.setReceivedBytes(bytes);
}

} // namespace

Q_DECLARE_METATYPE(FilePieceRange)

class tst_CompensationService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clampedRanges_data();
    void clampedRanges();
    void verifyTag_data();
    void verifyTag();
    void requestsAnswered_data();
    void requestsAnswered();
    void requestsServedInTurn();
    void cancelStopsRequest();
    void permitsExhaustedWaits();
    void keepAliveAndOvertime();
    void verificationBound_data();
    void verificationBound();
    void fullHostMakesRoom();
    void badFrameClosesLink_data();
    void badFrameClosesLink();
    void closingStockStopsServing();
    void twoWorkersReportTheirRun();

private:
    ServedFile &addFile(quint32 identity, int size, const QString &held);
    void startHost();
    qint64 clockNow() const { return m_clockMs.load(); }

    QTemporaryDir m_dir;
    std::unique_ptr<FileStockManager> m_stocks;
    std::unique_ptr<FileCompensationHostWorker> m_worker;
    std::vector<std::unique_ptr<ServedFile>> m_files;
    std::atomic<qint64> m_clockMs{0};
    bool m_manualClock = false;
    int m_channelLimit = 0;
    const TransVerify m_key;
};

void tst_CompensationService::init()
{
    m_stocks = std::make_unique<FileStockManager>();
    m_manualClock = false;
    m_channelLimit = 0;
    m_clockMs = 0;
}

void tst_CompensationService::cleanup()
{
    if (m_worker)
        m_worker->stopHost();
    m_worker.reset();
    m_stocks.reset();
    m_files.clear();
}

ServedFile &tst_CompensationService::addFile(quint32 identity, int size, const QString &held)
{
    auto served = std::make_unique<ServedFile>();
    served->content = contentOf(size);
    served->file = std::make_unique<QFile>(m_dir.filePath(QStringLiteral("file%1").arg(identity)));
    served->file->open(QIODevice::ReadWrite | QIODevice::Truncate);
    served->file->write(served->content);
    served->file->flush();
    served->stock = m_stocks->create(identity, quint64(size), served->file.get());
    markHeld(*served->stock, held);
    m_files.push_back(std::move(served));
    return *m_files.back();
}

void tst_CompensationService::startHost()
{
    m_worker = std::make_unique<FileCompensationHostWorker>(QStringLiteral("127.0.0.1"), 0, m_stocks.get());
    if (m_manualClock)
        m_worker->setLinkClock([this] { return clockNow(); });
    if (m_channelLimit > 0)
        m_worker->setChannelLimits(m_channelLimit, m_channelLimit);
    m_worker->startHost(3);
    QTRY_VERIFY_WITH_TIMEOUT(m_worker->port() != 0, ServiceWaitMs);
}

void tst_CompensationService::clampedRanges_data()
{
    QTest::addColumn<QVector<FilePieceRange>>("requested");
    QTest::addColumn<QVector<FilePieceRange>>("served");

    using R = QVector<FilePieceRange>;
    QTest::newRow("inside stays") << R{{2, 4}, {6, 6}} << R{{2, 4}, {6, 6}};
    QTest::newRow("piece 0 cut to 1") << R{{0, 3}} << R{{1, 3}};
    QTest::newRow("past N cut to N") << R{{8, 4000000000u}} << R{{8, 10}};
    QTest::newRow("wholly past N dropped") << R{{11, 20}} << R{};
    QTest::newRow("reversed dropped") << R{{5, 2}, {7, 7}} << R{{7, 7}};
    QTest::newRow("piece 0 alone dropped") << R{{0, 0}} << R{};
}

void tst_CompensationService::clampedRanges()
{
    QFETCH(QVector<FilePieceRange>, requested);
    QFETCH(QVector<FilePieceRange>, served);
    QCOMPARE(CompensationChannel::servableRanges(requested, 10), served);
}

void tst_CompensationService::verifyTag_data()
{
    QTest::addColumn<bool>("rightKey");
    QTest::newRow("right tag -> own id, served") << true;
    QTest::newRow("wrong tag -> id 0, nothing served") << false;
}

void tst_CompensationService::verifyTag()
{
    QFETCH(bool, rightKey);
    const ServedFile &served = addFile(FileId, 2600, QStringLiteral("all"));
    startHost();
    TestFetcher fetcher;
    QVERIFY(fetcher.connectTo(m_worker->port()));

    // A request before any verify is dropped.
    CompensationSeriesCommand early(1, FileId, 1, 3);
    QVERIFY(fetcher.send(early));
    const TransVerify other(QByteArray("not the link key"));
    QCOMPARE(fetcher.verify(rightKey ? m_key : other, 77), rightKey ? 77 : 0);

    CompensationSeriesCommand request(2, FileId, 2, 3);
    QVERIFY(fetcher.send(request));
    if (rightKey) {
        // The first answer is the one of the request sent after the verify.
        QString failure;
        QCOMPARE(fetcher.answer(served.content, &failure), QStringLiteral("6:2 7:3"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    } else {
        // Still unverified: a right verify now is answered, and it is the next frame.
        QCOMPARE(fetcher.verify(m_key, 78), 78);
        QVERIFY(!fetcher.socket.bytesAvailable());
    }
}

void tst_CompensationService::requestsAnswered_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("request"); // "s first last" series, "f pieces" fragment, "u" unknown file
    QTest::addColumn<QString>("answer");

    const int ten = 9 * 1280 + 7; // 10 pieces, the last 7 bytes
    QTest::newRow("series of a whole file: 6 then 7")
        << ten << "all" << "s 1 10" << "6:1 6:2 6:3 6:4 6:5 6:6 6:7 6:8 6:9 7:10";
    QTest::newRow("last piece of 2600 bytes alone") << 2600 << "all" << "s 3 3" << "7:3";
    QTest::newRow("last piece missing: 5 closes") << ten << "1-9" << "s 7 10" << "6:7 6:8 6:9 5:9";
    QTest::newRow("holes skipped") << ten << "1-2 4 10" << "s 1 10" << "6:1 6:2 6:4 7:10";
    QTest::newRow("nothing held: 5 alone") << ten << "" << "s 1 10" << "5:9";
    QTest::newRow("fragment in ascending order") << ten << "all" << "f 2 4-6 9" << "6:2 6:4 6:5 6:6 7:9";
    QTest::newRow("clamped to 1..N") << 2600 << "all" << "s 0 4000000000" << "6:1 6:2 7:3";
    QTest::newRow("reversed series: 5 alone") << ten << "all" << "s 6 2" << "5:9";
    QTest::newRow("wholly past N: 5 alone") << ten << "all" << "s 11 30" << "5:9";
    QTest::newRow("empty fragment, base 0: 5 alone") << ten << "all" << "f" << "5:9";
    QTest::newRow("file not held: 5 alone") << ten << "all" << "u" << "5:9";
}

void tst_CompensationService::requestsAnswered()
{
    QFETCH(int, size);
    QFETCH(QString, held);
    QFETCH(QString, request);
    QFETCH(QString, answer);

    const ServedFile &served = addFile(FileId, size, held);
    startHost();
    TestFetcher fetcher;
    QVERIFY(fetcher.connectTo(m_worker->port()));
    QCOMPARE(fetcher.verify(m_key), 77);

    const QStringList words = request.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::unique_ptr<CompensationCommand> command;
    if (words[0] == QLatin1String("s")) {
        command = std::make_unique<CompensationSeriesCommand>(9, FileId, words[1].toUInt(), words[2].toUInt());
    } else if (words[0] == QLatin1String("f")) {
        auto fragment = std::make_unique<CompensationFragmentCommand>(9, FileId);
        for (int i = 1; i < words.size(); ++i) {
            const QStringList ends = words[i].split(QLatin1Char('-'));
            QVERIFY(fragment->addRun(ends[0].toUInt(), ends.value(1, ends[0]).toUInt()));
        }
        command = std::move(fragment);
    } else {
        command = std::make_unique<CompensationSeriesCommand>(9, FileId + 1, 1, 3);
    }
    QVERIFY(fetcher.send(*command));
    QString failure;
    QCOMPARE(fetcher.answer(served.content, &failure), answer);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Every user let go of the stock.
    QTRY_COMPARE(m_stocks->availablePermits(), FileStockManager::Permits);
}

void tst_CompensationService::requestsServedInTurn()
{
    const ServedFile &a = addFile(1, 3 * 1280, QStringLiteral("all"));
    const ServedFile &b = addFile(2, 2 * 1280 + 1, QStringLiteral("1"));
    startHost();
    TestFetcher fetcher;
    QVERIFY(fetcher.connectTo(m_worker->port()));
    QCOMPARE(fetcher.verify(m_key), 77);
    CompensationSeriesCommand first(78, 1, 1, 3);
    CompensationSeriesCommand second(79, 2, 1, 3);
    CompensationSeriesCommand third(80, 1, 2, 2);
    QVERIFY(fetcher.send(first));
    QVERIFY(fetcher.send(second));
    QVERIFY(fetcher.send(third));
    QCOMPARE(fetcher.answer(a.content), QStringLiteral("6:1 6:2 7:3"));
    QCOMPARE(fetcher.answer(b.content), QStringLiteral("6:1 5:79"));
    QCOMPARE(fetcher.answer(a.content), QStringLiteral("7:2"));
}

void tst_CompensationService::cancelStopsRequest()
{
    // Large enough that the request is still being served when the cancel arrives.
    const int pieces = 16000;
    const ServedFile &big = addFile(1, pieces * 1280, QStringLiteral("all"));
    startHost();
    TestFetcher fetcher;
    QVERIFY(fetcher.connectTo(m_worker->port()));
    QCOMPARE(fetcher.verify(m_key), 77);
    CompensationSeriesCommand request(5, 1, 1, quint32(pieces));
    CompensationSeriesCommand next(6, 1, 3, 3);
    QVERIFY(fetcher.send(request));
    QCOMPARE(TypeHeadData::typeOf(uchar(fetcher.nextFrame()[0])), quint8(Compensation::Data));
    CompensationCommand cancel(Compensation::End, 5);
    QVERIFY(fetcher.send(cancel));
    QVERIFY(fetcher.send(next));
    const QString answer = fetcher.answer(big.content);
    QVERIFY2(QRegularExpression(QStringLiteral("^(6:\\d+ )*5:5$")).match(answer).hasMatch(), qPrintable(answer.right(40)));
    QVERIFY(!answer.contains(QLatin1String("7:")));
    QCOMPARE(fetcher.answer(big.content), QStringLiteral("7:3"));
}

void tst_CompensationService::permitsExhaustedWaits()
{
    const ServedFile &a = addFile(1, 2 * 1280, QStringLiteral("all"));
    addFile(2, 100, QStringLiteral("all"));
    startHost();
    // Ten readers of the other file hold every permit of the manager.
    std::vector<std::unique_ptr<QFile>> holders;
    for (int i = 0; i < FileStockManager::Permits; ++i) {
        holders.push_back(std::make_unique<QFile>());
        QVERIFY(m_stocks->acquire(2, *holders.back()));
    }
    TestFetcher fetcher;
    QVERIFY(fetcher.connectTo(m_worker->port()));
    QCOMPARE(fetcher.verify(m_key), 77);
    CompensationSeriesCommand request(4, 1, 1, 2);
    QVERIFY(fetcher.send(request));
    // A second verify round trip: the request reached the server before its answer.
    QCOMPARE(fetcher.verify(m_key, 91), 91);
    QCOMPARE(fetcher.socket.bytesAvailable(), qint64(0));
    QVERIFY(fetcher.pending.isEmpty());
    QCOMPARE(m_stocks->users(1), 0);

    QVERIFY(m_stocks->release(2));
    QCOMPARE(fetcher.answer(a.content), QStringLiteral("6:1 7:2"));
    for (int i = 1; i < FileStockManager::Permits; ++i)
        m_stocks->release(2);
}

void tst_CompensationService::keepAliveAndOvertime()
{
    m_manualClock = true;
    addFile(1, 100, QStringLiteral("all"));
    startHost();
    TestFetcher fetcher;
    QVERIFY(fetcher.connectTo(m_worker->port()));
    QCOMPARE(fetcher.verify(m_key), 77); // server: last read and last write at 0

    // 10000 ms without writing is still quiet; one past it brings a keep-alive.
    m_clockMs = 10000;
    QCOMPARE(fetcher.verify(m_key, 78), 78); // a round trip at 10000: nothing else came before
    m_clockMs = 20001;
    QCOMPARE(fetcher.nextFrame().toHex(), QByteArray("0000"));

    // The fetcher's keep-alive counts as reading: at 20001 + 20000 the channel still lives.
    QVERIFY(fetcher.sendRaw(QByteArray(2, '\0')));
    QCOMPARE(fetcher.verify(m_key, 79), 79); // the server read both at 20001
    m_clockMs = 40001;
    QCOMPARE(fetcher.nextFrame().toHex(), QByteArray("0000")); // checked and alive: keep-alive sent
    QCOMPARE(fetcher.socket.state(), QAbstractSocket::ConnectedState);

    // One past 20000 ms without reading ends it.
    m_clockMs = 40002;
    QVERIFY(fetcher.waitForClose());
}

void tst_CompensationService::verificationBound_data()
{
    QTest::addColumn<QString>("tag"); // "none", "wrong" or "right"
    QTest::addColumn<bool>("kept");

    QTest::newRow("no verify, keep-alives only: closed at the bound") << "none" << false;
    QTest::newRow("wrong tag: id 0, then closed at the bound") << "wrong" << false;
    QTest::newRow("verified: kept past the bound") << "right" << true;
}

void tst_CompensationService::verificationBound()
{
    QFETCH(QString, tag);
    QFETCH(bool, kept);
    m_manualClock = true;
    const ServedFile &served = addFile(FileId, 2600, QStringLiteral("all"));
    startHost();
    TestFetcher fetcher;
    QVERIFY(fetcher.connectTo(m_worker->port()));
    // Connections are taken in turn: once a later one is answered, this one was taken at 0.
    TestFetcher later;
    QVERIFY(later.connectTo(m_worker->port()));
    QCOMPARE(later.verify(m_key, 70), 70);
    const TransVerify other(QByteArray("not the link key"));
    if (tag == QLatin1String("right"))
        QCOMPARE(fetcher.verify(m_key, 77), 77);
    else if (tag == QLatin1String("wrong"))
        QCOMPARE(fetcher.verify(other, 77), 0);

    // Keep-alives well inside the silence limit: they do not move the verification deadline.
    const QByteArray keepAlive(2, '\0');
    m_clockMs = 5000;
    QVERIFY(fetcher.sendRaw(keepAlive));
    m_clockMs = 10000;
    QVERIFY(fetcher.sendRaw(keepAlive));
    if (tag == QLatin1String("wrong")) {
        // Read at 10000, keep-alives before it: still open, still answered, still unverified.
        QCOMPARE(fetcher.verify(other, 78), 0);
        QCOMPARE(fetcher.socket.state(), QAbstractSocket::ConnectedState);
    }

    m_clockMs = 10001;
    if (!kept) {
        QVERIFY(fetcher.waitForClose());
        return;
    }
    // Nothing written since 0: the check at 10001 keeps the link and sends a keep-alive.
    QCOMPARE(fetcher.nextFrame().toHex(), QByteArray("0000"));
    QCOMPARE(fetcher.socket.state(), QAbstractSocket::ConnectedState);
    CompensationSeriesCommand request(3, FileId, 1, 3);
    QVERIFY(fetcher.send(request));
    QCOMPARE(fetcher.answer(served.content), QStringLiteral("6:1 6:2 7:3"));
}

void tst_CompensationService::fullHostMakesRoom()
{
    m_manualClock = true;
    m_channelLimit = 3;
    const int pieces = 16000;
    const ServedFile &big = addFile(FileId, pieces * 1280, QStringLiteral("all"));
    startHost();
    const TransVerify other(QByteArray("not the link key"));
    // Each connection's answer shows the server took it, so the order of acceptance is known.
    auto open = [this, &other](TestFetcher &fetcher, bool verified, quint8 id) {
        return fetcher.connectTo(m_worker->port()) && fetcher.verify(verified ? m_key : other, id) == (verified ? id : 0);
    };
    TestFetcher a, b, c, d, e, f;
    m_clockMs = 1;
    QVERIFY(open(a, false, 1));
    m_clockMs = 2;
    QVERIFY(open(b, true, 2));
    m_clockMs = 3;
    QVERIFY(open(c, true, 3));
    // b asks for a piece: its request is the latest activity.
    m_clockMs = 4;
    CompensationSeriesCommand first(7, FileId, 1, 1);
    QVERIFY(b.send(first));
    QCOMPARE(b.answer(big.content), QStringLiteral("7:1"));

    // Full: the idlest one gives way (a, never verified), not the newcomer.
    m_clockMs = 5;
    QVERIFY(open(d, true, 4));
    QVERIFY(a.waitForClose());
    // Again: the idlest is c, although it has verified.
    m_clockMs = 6;
    QVERIFY(open(e, true, 5));
    QVERIFY(c.waitForClose());

    // b asks for the whole file and does not read: it serves, and the next newcomer pushes out
    // the idlest of the others (d), never b.
    b.socket.setReadBufferSize(1);
    CompensationSeriesCommand whole(8, FileId, 1, quint32(pieces));
    QVERIFY(b.send(whole));
    QTRY_COMPARE(m_stocks->users(FileId), 1);
    m_clockMs = 7;
    QVERIFY(f.connectTo(m_worker->port()));
    QVERIFY(d.waitForClose());
    QCOMPARE(f.verify(m_key, 6), 6);
    b.socket.setReadBufferSize(0);
    const QString answer = b.answer(big.content);
    QVERIFY2(answer.endsWith(QStringLiteral("7:%1").arg(pieces)), qPrintable(answer.right(40)));
}

void tst_CompensationService::badFrameClosesLink_data()
{
    QTest::addColumn<bool>("verifyFirst");
    QTest::addColumn<QByteArray>("hex");

    QTest::newRow("verify one byte short") << false << QByteArray("083001") + QByteArray(47 * 2, '0');
    QTest::newRow("series with a stray byte") << true << QByteArray("180e07" "0a0b0c0d" "00000001" "00000002" "00");
    QTest::newRow("fragment count past the frame") << true << QByteArray("2011" "01" "00000001" "00000001" "0005" "0001" "0000" "0000");
    QTest::newRow("end without id") << true << QByteArray("2800");
}

void tst_CompensationService::badFrameClosesLink()
{
    QFETCH(bool, verifyFirst);
    QFETCH(QByteArray, hex);
    addFile(FileId, 100, QStringLiteral("all"));
    startHost();
    TestFetcher fetcher;
    QVERIFY(fetcher.connectTo(m_worker->port()));
    if (verifyFirst)
        QCOMPARE(fetcher.verify(m_key), 77);
    QVERIFY(fetcher.sendRaw(QByteArray::fromHex(hex)));
    QVERIFY(fetcher.waitForClose());
}

void tst_CompensationService::closingStockStopsServing()
{
    // Large enough that the fetcher, reading nothing, holds the server up mid-request.
    const int pieces = 16000;
    const ServedFile &big = addFile(1, pieces * 1280, QStringLiteral("all"));
    addFile(2, 100, QStringLiteral("all"));
    startHost();
    TestFetcher fetcher;
    QVERIFY(fetcher.connectTo(m_worker->port()));
    QCOMPARE(fetcher.verify(m_key), 77);
    CompensationSeriesCommand request(12, 1, 1, quint32(pieces));
    QVERIFY(fetcher.send(request));
    QCOMPARE(TypeHeadData::typeOf(uchar(fetcher.nextFrame()[0])), quint8(Compensation::Data));
    QTRY_COMPARE(m_stocks->users(1), 1);

    m_stocks->close(1);
    const QString answer = fetcher.answer(big.content);
    QVERIFY2(QRegularExpression(QStringLiteral("^(6:\\d+ )*5:12$")).match(answer).hasMatch(), qPrintable(answer.right(40)));
    QVERIFY(!answer.contains(QLatin1String("7:")));
    QTRY_VERIFY(!m_stocks->find(1)); // freed at its last release
    QCOMPARE(m_stocks->availablePermits(), FileStockManager::Permits);

    // A closed stock is not served again, the other one is.
    CompensationSeriesCommand again(13, 1, 1, 1);
    CompensationSeriesCommand other(14, 2, 1, 1);
    QVERIFY(fetcher.send(again));
    QVERIFY(fetcher.send(other));
    QCOMPARE(fetcher.answer(big.content), QStringLiteral("5:13"));
    QCOMPARE(fetcher.answer(m_files[1]->content), QStringLiteral("7:1"));
}

void tst_CompensationService::twoWorkersReportTheirRun()
{
    // The owner hears launched in its own thread (queued), as the seat receiver does.
    QList<QPair<int, ushort>> launched;
    const auto ownedA = std::make_unique<FileCompensationHostWorker>(QStringLiteral("127.0.0.1"), 0, m_stocks.get());
    FileCompensationHostWorker &a = *ownedA;
    connect(&a, &FileCompensationHostWorker::launched, this,
            [&launched](int run, ushort port) { launched.append({run, port}); });
    a.startHost(5);
    QTRY_COMPARE_WITH_TIMEOUT(launched.size(), 1, ServiceWaitMs);
    QCOMPARE(launched.at(0).first, 5);
    QCOMPARE(launched.at(0).second, ushort(a.port()));
    a.startHost(6); // running: nothing
    a.stopHost();
    QCOMPARE(a.port(), quint16(0));

    // A port in use: listening fails and nothing is launched.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    QList<QPair<int, ushort>> bLaunched;
    const auto ownedB = std::make_unique<FileCompensationHostWorker>(QStringLiteral("127.0.0.1"), taken.serverPort(),
                                                                     m_stocks.get());
    FileCompensationHostWorker &b = *ownedB;
    connect(&b, &FileCompensationHostWorker::launched, this,
            [&bLaunched](int run, ushort port) { bLaunched.append({run, port}); });
    b.startHost(1);
    QTRY_VERIFY(b.isRunning());
    b.stopHost();
    QCoreApplication::processEvents();
    QCOMPARE(bLaunched.size(), 0);
    QCOMPARE(b.port(), quint16(0));
}

QTEST_GUILESS_MAIN(tst_CompensationService)
#include "tst_CompensationService.moc"
