// The upload and download clients against the real file host on loopback.
#include "FileBytes.h"
#include "LoopbackFileHost.h"
#include "Md5Twins.h"
#include "PublishedFile.h"

#include "files/client/FtpDownloadWorker.h"
#include "files/client/FtpUploadWorker.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/FileChunkReader.h"
#include "files/link/FileCommands.h"
#include "files/link/FtpHostWorker.h"
#include "files/link/PublishedUploads.h"
#include "files/link/UploadQuota.h"
#include "net/wire/TransVerify.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

const QString Local = QStringLiteral("127.0.0.1");
constexpr qint64 Batch = 20240510101010000;

// Filled a buffer at a time: byte by byte, the 48 MB upload's file took seconds to make.
QByteArray randomBytes(int n, quint32 seed)
{
    const int words = (n + 3) / 4;
    QByteArray bytes(words * 4, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(bytes.data()), words);
    bytes.truncate(n);
    return bytes;
}

QByteArray digest(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QCryptographicHash::hash(bytes, algorithm);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void publish(const QString &dir, const QString &sub, const QString &name, const QByteArray &bytes)
{
    QVERIFY(publishFile(dir, sub, name, bytes));
}

// A file host on loopback over two folders of its own; a seat session runs with seat 1,1 linked
// from loopback and the seats' uploads go into the test's batch.
struct Host : LoopbackFileHost
{
    explicit Host(const QString &root, LinkClock clock = LinkClock()) : LoopbackFileHost(root, Batch, std::move(clock)) {}
};

// A loopback relay for one connection between a client and the host. The client's bytes pass
// whole; the host's pass up to a limit (none when negative) and the rest is held back. When either
// side closes, the other is closed after what was passed has been written; a held-back host's close
// is not seen (its bytes stay unread), so a test cuts the relay itself.
class HoldingRelay : public QObject
{
public:
    explicit HoldingRelay(quint16 hostPort, qint64 limit = -1) : m_hostPort(hostPort), m_limit(limit)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &HoldingRelay::accept);
        m_server.listen(QHostAddress(Local), 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    // The host's bytes passed to the client so far.
    qint64 passed() const { return m_passed; }
    // Closes the client's side once what was passed has been written, and drops the host's side.
    void cut()
    {
        if (m_client)
            m_client->disconnectFromHost();
        if (m_host)
            m_host->abort();
    }

private:
    void accept()
    {
        QTcpSocket *client = m_server.nextPendingConnection();
        if (m_client) {
            client->abort();
            return;
        }
        m_client = client;
        m_host = new QTcpSocket(this);
        m_host->setProxy(QNetworkProxy::NoProxy);
        // Held bytes stay in the kernel, so the host feels the back-pressure.
        m_host->setReadBufferSize(64 * 1024);
        connect(m_client, &QTcpSocket::readyRead, this, &HoldingRelay::forwardUp);
        connect(m_host, &QTcpSocket::connected, this, &HoldingRelay::forwardUp);
        connect(m_host, &QTcpSocket::readyRead, this, &HoldingRelay::passDown);
        connect(m_host, &QTcpSocket::disconnected, m_client, &QTcpSocket::disconnectFromHost);
        connect(m_client, &QTcpSocket::disconnected, m_host, &QTcpSocket::disconnectFromHost);
        m_host->connectToHost(QHostAddress(Local), m_hostPort);
    }
    void forwardUp()
    {
        if (m_host->state() == QAbstractSocket::ConnectedState)
            m_host->write(m_client->readAll());
    }
    void passDown()
    {
        const qint64 room = m_limit < 0 ? m_host->bytesAvailable() : qMin(m_host->bytesAvailable(), m_limit - m_passed);
        if (room <= 0)
            return;
        const QByteArray bytes = m_host->read(room);
        m_passed += bytes.size();
        m_client->write(bytes);
    }

    QTcpServer m_server;
    QTcpSocket *m_client = nullptr; // owned by the server
    QTcpSocket *m_host = nullptr;
    const quint16 m_hostPort;
    const qint64 m_limit;
    qint64 m_passed = 0;
};

// The next frame the host sends other than a keep-alive: its type and body; type -1 when none
// comes for 30 s.
QPair<int, QByteArray> nextFrame(QTcpSocket &socket, QByteArray &pending)
{
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 30000) {
        while (pending.size() >= 2) {
            const int length = ((quint8(pending[0]) & 7) << 8) | quint8(pending[1]);
            if (pending.size() < 2 + length)
                break;
            const int type = quint8(pending[0]) >> 3;
            const QByteArray body = pending.mid(2, length);
            pending.remove(0, 2 + length);
            if (type != FileLink::KeepAlive)
                return {type, body};
        }
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(100)
            && socket.state() != QAbstractSocket::ConnectedState)
            break;
        pending += socket.readAll();
    }
    return {-1, QByteArray()};
}

// The request to upload `bytes` as a client sends it, from the local address `source` (the seats'
// own client always sends from the host's side of the loopback), and the host's answer: the type
// and body of its first frame, type -1 when none comes.
QPair<int, QByteArray> askUpload(QTcpSocket &socket, QByteArray &pending, const QString &source, quint16 port,
                                 const QString &folder, const QString &name, const QByteArray &bytes, int row,
                                 int column)
{
    socket.bind(QHostAddress(source));
    socket.connectToHost(QHostAddress(Local), port);
    if (!socket.waitForConnected(5000))
        return {-1, QByteArray()};
    FileRequestCommand request(FileLink::UploadRequest, 1);
    const QByteArray challenge = QUuid::createUuid().toRfc4122();
    std::memcpy(request.challenge.data(), challenge.constData(), FileLink::ChallengeSize);
    TransVerify().sign(request.challenge.data(), request.tag.data());
    request.folder.setText(folder);
    request.name.setText(name);
    request.row = quint8(row);
    request.column = quint8(column);
    request.value = quint64(bytes.size());
    const QByteArray md5 = digest(bytes, QCryptographicHash::Md5);
    const QByteArray sha = digest(bytes, QCryptographicHash::Sha256);
    std::memcpy(request.md5.data(), md5.constData(), FileLink::Md5Size);
    std::memcpy(request.sha256.data(), sha.constData(), FileLink::Sha256Size);
    if (!request.write())
        return {-1, QByteArray()};
    socket.write(reinterpret_cast<const char *>(request.data), request.length);
    return nextFrame(socket, pending);
}

// A whole upload of `bytes` (askUpload): the request, the chunks once it is answered, then the
// host's finish code; -1 when the host answers neither.
int uploadFrom(const QString &source, quint16 port, const QString &folder, const QString &name, const QByteArray &bytes,
               int row = 0, int column = 0)
{
    QTcpSocket socket;
    QByteArray pending;
    QPair<int, QByteArray> frame = askUpload(socket, pending, source, port, folder, name, bytes, row, column);
    if (frame.first == FileLink::Response) {
        QBuffer file;
        file.setData(bytes);
        file.open(QIODevice::ReadOnly);
        FileChunkReader chunks(file, 0, quint64(bytes.size()));
        while (!chunks.done()) {
            const std::unique_ptr<FrameRecord> chunk(chunks.next());
            if (!chunk)
                return -1;
            socket.write(reinterpret_cast<const char *>(chunk->data), chunk->length);
        }
        frame = nextFrame(socket, pending);
    }
    if (frame.first != FileLink::Finish || frame.second.size() != FileLink::FinishSize - 2)
        return -1;
    return quint8(frame.second.at(4));
}

void waitEnded(FileClientWorker &worker, int ms = 30000)
{
    QTRY_VERIFY_WITH_TIMEOUT(!worker.started() && worker.isFinished(), ms);
}

// A port that refuses connections: a worker that needs none still ends as it should.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress(Local), 0);
    return server.serverPort();
}

} // namespace

class tst_FtpClients : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }

    void downloadFreshTruncatesAndVerifies_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("staleSize");
        QTest::newRow("one byte over nothing") << 1 << -1;
        QTest::newRow("1281 bytes over a longer stale file") << 1281 << 5000;
        QTest::newRow("300 KB over nothing") << 300 * 1024 << -1;
    }
    void downloadFreshTruncatesAndVerifies()
    {
        QFETCH(int, size);
        QFETCH(int, staleSize);
        QTemporaryDir root;
        Host host(root.path());
        const QByteArray bytes = randomBytes(size, 7);
        publish(host.published, QStringLiteral("Team"), QStringLiteral("chart"), bytes);
        const QString local = root.path() + QStringLiteral("/client");
        if (staleSize >= 0)
            QVERIFY(writeFile(local + QStringLiteral("/Team/chart"), randomBytes(staleSize, 9)));

        FtpDownloadWorker worker;
        worker.begin(Local, host.port, QStringLiteral("Team"), QStringLiteral("chart"), 0, 0, local,
                     QStringLiteral("Team"), QStringLiteral("chart"), 30000, true);
        waitEnded(worker);
        QCOMPARE(worker.status(), 1);
        QCOMPARE(worker.totalSize(), qlonglong(size));
        QCOMPARE(readAll(local + QStringLiteral("/Team/chart")), bytes);
        QCOMPARE(worker.sha256Hex(), QString::fromLatin1(digest(bytes, QCryptographicHash::Sha256).toHex()));
        DownloadResumeRecord record(local, QStringLiteral("Team"), QStringLiteral("chart"));
        QVERIFY(record.holdsComplete(quint64(size)));
    }

    void completeLocalCopyNeedsNoConnection()
    {
        QTemporaryDir root;
        const QString local = root.path() + QStringLiteral("/client");
        publish(local, QStringLiteral("Team"), QStringLiteral("chart"), randomBytes(4000, 3));
        FtpDownloadWorker worker;
        worker.begin(Local, closedPort(), QStringLiteral("Team"), QStringLiteral("chart"), 0, 0, local,
                     QStringLiteral("Team"), QStringLiteral("chart"), 30000, true);
        waitEnded(worker);
        QCOMPARE(worker.status(), 1);
        QCOMPARE(worker.currentSize(), qlonglong(4000));
    }

    void noHostEndsWithStatusZero()
    {
        QTemporaryDir root;
        FtpDownloadWorker worker;
        worker.begin(Local, closedPort(), QStringLiteral("Team"), QStringLiteral("chart"), 0, 0, root.path(),
                     QStringLiteral("Team"), QStringLiteral("chart"), 30000, true);
        waitEnded(worker);
        QCOMPARE(worker.status(), 0);
    }

    // The host goes down part-way: the partial file's sidecar keeps the offset of what was written,
    // and after the restart the download continues there (the host sends only the rest) and ends
    // with the host's content. The relay holds the host's bytes back after the first 40 %, so the
    // transfer is cut part-way however fast or slow the threads run.
    void interruptedDownloadResumes()
    {
        QTemporaryDir root;
        Host host(root.path());
        const int size = 8 * 1024 * 1024;
        const QByteArray bytes = randomBytes(size, 11);
        publish(host.published, QStringLiteral("Announcement"), QStringLiteral("big"), bytes);
        const QString local = root.path() + QStringLiteral("/client");

        FtpDownloadWorker worker;
        {
            HoldingRelay relay(host.port, size * 2 / 5);
            worker.begin(Local, relay.port(), QStringLiteral("Announcement"), QStringLiteral("big"), 0, 0, local,
                         QStringLiteral("Announcement"), QStringLiteral("big"), 30000, true);
            // Half of what the relay lets through is surely written before the host stops.
            QTRY_VERIFY_WITH_TIMEOUT(worker.currentSize() >= size / 5, 60000);
            host.stop();
            relay.cut();
            waitEnded(worker, 60000);
            QCOMPARE(worker.status(), 2);
            QVERIFY(relay.passed() <= size * 2 / 5);
        }
        DownloadResumeRecord partial(local, QStringLiteral("Announcement"), QStringLiteral("big"));
        QVERIFY(partial.load());
        QVERIFY(partial.offset >= quint64(size / 5) && partial.offset <= quint64(size * 2 / 5));
        partial.close();

        host.start();
        HoldingRelay relay(host.port);
        worker.begin(Local, relay.port(), QStringLiteral("Announcement"), QStringLiteral("big"), 0, 0, local,
                     QStringLiteral("Announcement"), QStringLiteral("big"), 30000, true);
        waitEnded(worker, 60000);
        QCOMPARE(worker.status(), 1);
        QVERIFY(readAll(local + QStringLiteral("/Announcement/big")) == bytes);
        QCOMPARE(worker.sha256Hex(), QString::fromLatin1(digest(bytes, QCryptographicHash::Sha256).toHex()));
        // A download started over would have needed the whole file again.
        QVERIFY2(relay.passed() < qint64(size), qPrintable(QString::number(relay.passed())));
    }

    // A resume the host cannot continue is refused: a partial local copy whose hashes no longer
    // match the host's file (both, or only the SHA-256 of a file whose MD5 collides) ends with
    // 254, an offset past the size the host recorded with 253.
    void resumeIsRefused_data()
    {
        QTest::addColumn<QString>("hostFile"); // "other", "md5 twin", "same"
        QTest::addColumn<int>("localTotalMore"); // bytes the local record claims beyond the host's
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("status");
        QTest::newRow("host's file changed -> 254") << "other" << 0 << 2560 << -2;
        QTest::newRow("MD5 right, SHA-256 wrong -> 254") << "md5 twin" << 0 << 2560 << -2;
        QTest::newRow("offset past the recorded size -> 253") << "same" << 5000 << 12560 << -3;
    }
    void resumeIsRefused()
    {
        QFETCH(QString, hostFile);
        QFETCH(int, localTotalMore);
        QFETCH(int, offset);
        QFETCH(int, status);
        QTemporaryDir root;
        Host host(root.path());
        const QByteArray old = Md5Twins::original(randomBytes(10000, 1));
        QByteArray hosted = old;
        if (hostFile == QLatin1String("other"))
            hosted = randomBytes(10000, 2);
        else if (hostFile == QLatin1String("md5 twin"))
            hosted = Md5Twins::twin(old);
        QCOMPARE(digest(hosted, QCryptographicHash::Md5) == digest(old, QCryptographicHash::Md5), hostFile != "other");
        publish(host.published, QStringLiteral("Team"), QStringLiteral("chart"), hosted);
        const QString local = root.path() + QStringLiteral("/client");
        publish(local, QStringLiteral("Team"), QStringLiteral("chart"), old);
        {
            DownloadResumeRecord record(local, QStringLiteral("Team"), QStringLiteral("chart"));
            QVERIFY(record.load());
            record.totalSize += quint64(localTotalMore);
            record.offset = quint64(offset);
            QVERIFY(record.save());
        }
        FtpDownloadWorker worker;
        worker.begin(Local, host.port, QStringLiteral("Team"), QStringLiteral("chart"), 0, 0, local,
                     QStringLiteral("Team"), QStringLiteral("chart"), 30000, true);
        waitEnded(worker);
        QCOMPARE(worker.status(), status);
        QCOMPARE(readAll(local + QStringLiteral("/Team/chart")), old);
    }

    void seatUploadCompletes_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty file") << 0;
        QTest::newRow("exactly one chunk") << 1280;
        QTest::newRow("2 MB") << 2 * 1024 * 1024;
    }
    void seatUploadCompletes()
    {
        QFETCH(int, size);
        QTemporaryDir root;
        Host host(root.path());
        host.worker->registerSeat(1, 1);
        host.worker->configureSeats(Batch);
        const QByteArray bytes = randomBytes(size, 5);
        QVERIFY(writeFile(root.path() + QStringLiteral("/seat/Files/notes.txt"), bytes));

        FtpUploadWorker worker;
        worker.begin(Local, host.port, QString::number(Batch), QStringLiteral("notes.txt"), 1, 1,
                     root.path() + QStringLiteral("/seat"), QStringLiteral("Files"), QStringLiteral("notes.txt"),
                     QString(), QString(), false);
        waitEnded(worker);
        QCOMPARE(worker.status(), 1);
        QCOMPARE(worker.uploadFileName(), QStringLiteral("notes.txt"));
        QCOMPARE(worker.currentSize(), qlonglong(size));
        const QString stored = host.collection + QStringLiteral("/%1/Seat_1_1/notes.txt").arg(Batch);
        QCOMPARE(readAll(stored), bytes);

        // The host holds it whole now: a second upload ends at once with status 1.
        worker.begin(Local, host.port, QString::number(Batch), QStringLiteral("notes.txt"), 1, 1,
                     root.path() + QStringLiteral("/seat"), QStringLiteral("Files"), QStringLiteral("notes.txt"),
                     worker.md5Hex(), worker.sha256Hex(), false);
        waitEnded(worker);
        if (size > 0) {
            QCOMPARE(worker.status(), 1);
            QCOMPARE(worker.startPosition(), qlonglong(size));
        }
    }

    // Failures found before any connection: the port refuses, so status -6 proves none was needed.
    void localUploadFailures_data()
    {
        QTest::addColumn<QString>("localName");
        QTest::addColumn<QString>("remoteName");
        QTest::addColumn<bool>("wrongExpected");
        QTest::newRow("expected hashes differ") << "a.txt" << "a.txt" << true;
        QTest::newRow("local file vanished") << "missing.txt" << "missing.txt" << false;
        QTest::newRow("request longer than one frame") << "a.txt" << QString(3000, QLatin1Char('n')) << false;
    }
    void localUploadFailures()
    {
        QFETCH(QString, localName);
        QFETCH(QString, remoteName);
        QFETCH(bool, wrongExpected);
        QTemporaryDir root;
        QVERIFY(writeFile(root.path() + QStringLiteral("/seat/Files/a.txt"), "content"));
        const QString wrong = QString(32, QLatin1Char('0'));
        FtpUploadWorker worker;
        worker.begin(Local, closedPort(), QString::number(Batch), remoteName, 1, 1, root.path() + QStringLiteral("/seat"),
                     QStringLiteral("Files"), localName, wrongExpected ? wrong : QString(),
                     wrongExpected ? QString(64, QLatin1Char('0')) : QString(), false);
        waitEnded(worker);
        QCOMPARE(worker.status(), -6);
    }

    // The host pauses a running upload when its seat is paused, and resumes it when allowed again.
    // The client sends nothing while paused: once what it had sent before has arrived, the host
    // resumes at exactly that byte.
    void pausedUploadWaitsThenCompletes()
    {
        QTemporaryDir root;
        Host host(root.path());
        host.worker->registerSeat(1, 1);
        host.worker->configureSeats(Batch);
        const QByteArray bytes = randomBytes(48 * 1024 * 1024, 13);
        QVERIFY(writeFile(root.path() + QStringLiteral("/seat/Files/video.bin"), bytes));
        const QString sidecar = DownloadResumeRecord(host.collection + QStringLiteral("/%1").arg(Batch),
                                                     QStringLiteral("Seat_1_1"), QStringLiteral("video.bin"))
                                    .metaPath();

        // The host's reports of the upload, in the order it made them.
        QList<QPair<int, qlonglong>> reports;
        connect(host.worker.get(), &FtpHostWorker::uploadProgressed, this,
                [&](uint, char status, qlonglong position) { reports.append({int(status), position}); });
        FtpUploadWorker worker;
        QList<int> statuses;
        connect(&worker, &FileClientWorker::statusChanged, this, [&] { statuses << worker.status(); });
        bool paused = false;
        connect(&worker, &FileClientWorker::currentSizeChanged, this, [&] {
            if (!paused && worker.currentSize() > 0) {
                paused = true;
                host.worker->restrictSeats(true);
            }
        });
        worker.begin(Local, host.port, QString::number(Batch), QStringLiteral("video.bin"), 1, 1,
                     root.path() + QStringLiteral("/seat"), QStringLiteral("Files"), QStringLiteral("video.bin"),
                     QString(), QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(worker.status(), 4, 30000);
        // The status and the size come from one snapshot of the link: the size is what the client
        // had sent when it took the pause in.
        const qlonglong held = worker.currentSize();
        QVERIFY(held < qlonglong(bytes.size()));
        // Everything the client sent before it paused has arrived; the seat may go on.
        QTRY_COMPARE_WITH_TIMEOUT(sidecarOffset(sidecar), held, 30000);
        host.worker->markSeat(1, 1, false);
        waitEnded(worker, 60000);
        QCOMPARE(worker.status(), 1);
        QVERIFY(statuses.contains(4));
        QCOMPARE(statuses.last(), 1);
        QVERIFY(readAll(host.collection + QStringLiteral("/%1/Seat_1_1/video.bin").arg(Batch)) == bytes);

        // The host's report that the upload goes on again names the byte where the client stopped.
        const auto resumedAt = [&]() -> qlonglong {
            bool afterPause = false;
            for (const auto &report : qAsConst(reports)) {
                if (report.first == 4)
                    afterPause = true;
                else if (afterPause && report.first == 2)
                    return report.second;
            }
            return -1;
        };
        QTRY_VERIFY(resumedAt() >= 0);
        QCOMPARE(resumedAt(), held);
    }

    // Seats put their screen reports into the published folder's "Screen", a new name each time:
    // the host keeps the newest three of one address there, resume records included, and an upload
    // given up midway leaves neither its file of zeros nor its record.
    void screenReportsKeepTheNewestFew()
    {
        QTemporaryDir root;
        Host host(root.path());
        const QString screen = host.published + QStringLiteral("/Screen");
        const QString local = root.path() + QStringLiteral("/seat/ScreenReport/shot.jpg");
        FtpUploadWorker worker;
        for (int i = 1; i <= 5; ++i) {
            QVERIFY(writeFile(local, randomBytes(3000 + i, quint32(i))));
            worker.begin(Local, host.port, QStringLiteral("Screen"), QStringLiteral("p_1_1_%1.jpg").arg(i), 0, 0,
                         root.path() + QStringLiteral("/seat"), QStringLiteral("ScreenReport"),
                         QStringLiteral("shot.jpg"), QString(), QString(), false);
            waitEnded(worker);
            QCOMPARE(worker.status(), 1);
        }
        const QStringList newest{QStringLiteral("p_1_1_3.jpg"), QStringLiteral("p_1_1_4.jpg"),
                                 QStringLiteral("p_1_1_5.jpg")};
        QCOMPARE(QDir(screen).entryList(QDir::Files, QDir::Name), newest);
        QCOMPARE(QDir(screen + QStringLiteral("/FileMeta")).entryList(QDir::Files, QDir::Name), newest);

        // Given up after its first bytes: the relay drops the link while the host writes.
        QVERIFY(writeFile(local, randomBytes(16 * 1024 * 1024, 9)));
        HoldingRelay relay(host.port);
        bool cut = false;
        connect(&worker, &FileClientWorker::currentSizeChanged, this, [&] {
            if (!cut && worker.currentSize() > 0) {
                cut = true;
                relay.cut();
            }
        });
        worker.begin(Local, relay.port(), QStringLiteral("Screen"), QStringLiteral("p_1_1_6.jpg"), 0, 0,
                     root.path() + QStringLiteral("/seat"), QStringLiteral("ScreenReport"), QStringLiteral("shot.jpg"),
                     QString(), QString(), false);
        waitEnded(worker);
        QVERIFY(cut);
        QVERIFY(worker.status() != 1);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(screen + QStringLiteral("/p_1_1_6.jpg")), 30000);
        QTRY_VERIFY(!QFile::exists(screen + QStringLiteral("/FileMeta/p_1_1_6.jpg")));
        // Its arrival made room by the oldest.
        QCOMPARE(QDir(screen).entryList(QDir::Files, QDir::Name), newest.mid(1));
    }

    // A seat spreading its uploads over many sub-folders of the published folder gets no more than
    // a few folders' newest few: the folders beyond are refused before anything of theirs is
    // written, so neither their files, records nor folders appear.
    void publishedUploadsAcrossFoldersAreBounded()
    {
        QTemporaryDir root;
        Host host(root.path());
        const QString local = root.path() + QStringLiteral("/seat/ScreenReport/shot.jpg");
        QVERIFY(writeFile(local, randomBytes(2000, 7)));
        constexpr int Folders = PublishedUploads::DefaultFolders + 3;
        constexpr int PerFolder = PublishedUploads::DefaultKeep + 1;
        FtpUploadWorker worker;
        int accepted = 0;
        for (int f = 1; f <= Folders; ++f) {
            for (int i = 1; i <= PerFolder; ++i) {
                worker.begin(Local, host.port, QStringLiteral("F%1").arg(f), QStringLiteral("p_1_1_%1.jpg").arg(i), 0, 0,
                             root.path() + QStringLiteral("/seat"), QStringLiteral("ScreenReport"),
                             QStringLiteral("shot.jpg"), QString(), QString(), false);
                waitEnded(worker);
                accepted += worker.status() == 1 ? 1 : 0;
                QCOMPARE(worker.status() == 1, f <= PublishedUploads::DefaultFolders);
            }
        }
        QCOMPARE(accepted, PublishedUploads::DefaultFolders * PerFolder);
        QStringList kept;
        QDirIterator files(host.published, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            kept.append(QDir(host.published).relativeFilePath(files.next()));
        kept.sort();
        QStringList expected;
        for (int f = 1; f <= PublishedUploads::DefaultFolders; ++f) {
            for (int i = PerFolder - PublishedUploads::DefaultKeep + 1; i <= PerFolder; ++i) {
                expected.append(QStringLiteral("F%1/FileMeta/p_1_1_%2.jpg").arg(f).arg(i));
                expected.append(QStringLiteral("F%1/p_1_1_%2.jpg").arg(f).arg(i));
            }
        }
        expected.sort();
        QCOMPARE(kept, expected);
        QCOMPARE(QDir(host.published).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                 PublishedUploads::DefaultFolders);

        // The bound is the address's own: another linked seat still has its few folders, those
        // the first one holds and others.
        const QString second = QStringLiteral("127.0.0.2");
        host.seats.link(1, 2, second);
        const QByteArray report = randomBytes(2000, 8);
        QCOMPARE(uploadFrom(second, host.port, QStringLiteral("F%1").arg(Folders), QStringLiteral("p_1_2.jpg"), report),
                 int(FileLink::FinishComplete));
        QCOMPARE(uploadFrom(second, host.port, QStringLiteral("F1"), QStringLiteral("p_1_2.jpg"), report),
                 int(FileLink::FinishComplete));
        QCOMPARE(uploadFrom(second, host.port, QStringLiteral("F2"), QStringLiteral("p_1_2.jpg"), report),
                 int(FileLink::FinishUnavailable));
        QCOMPARE(readAll(host.published + QStringLiteral("/F%1/p_1_2.jpg").arg(Folders)), report);

        // A new session starts the count again.
        host.worker->configureSeats(Batch);
        worker.begin(Local, host.port, QStringLiteral("F%1").arg(Folders), QStringLiteral("again.jpg"), 0, 0,
                     root.path() + QStringLiteral("/seat"), QStringLiteral("ScreenReport"), QStringLiteral("shot.jpg"),
                     QString(), QString(), false);
        waitEnded(worker);
        QCOMPARE(worker.status(), 1);
    }

    // Uploads from many seats' addresses, each far within its own quota, never take the disk
    // below the reserve: the host's free space is what a small disk would show as they fill
    // it. An upload that would is refused with 253 (the seat shows 空间不足) before anything of
    // it is written, its folder included.
    void uploadsKeepTheDiskAboveTheReserve()
    {
        QTemporaryDir root;
        Host host(root.path());
        host.worker->configureSeats(Batch);
        constexpr qint64 Room = 64 * 1024;
        const auto used = [&host] { return bytesUnder(host.published) + bytesUnder(host.collection); };
        host.worker->uploadQuota().setFreeSpaceProbe(
            [used](const QString &) { return UploadQuota::DefaultReserve + Room - used(); });

        constexpr int Addresses = 8;
        const QByteArray homework = randomBytes(20 * 1024, 21);
        int stored = 0;
        for (int k = 1; k <= Addresses; ++k) {
            const QString address = QStringLiteral("127.0.0.%1").arg(k + 1);
            host.seats.link(2, k, address);
            const int code = uploadFrom(address, host.port, QString::number(Batch), QStringLiteral("homework.bin"),
                                        homework, 2, k);
            const QString seatFolder = host.collection + QStringLiteral("/%1/Seat_2_%2").arg(Batch).arg(k);
            if (code == FileLink::FinishComplete) {
                ++stored;
                QCOMPARE(readAll(seatFolder + QStringLiteral("/homework.bin")), homework);
            } else {
                QCOMPARE(code, int(FileLink::FinishUnavailable));
                QVERIFY2(!QFileInfo::exists(seatFolder), qPrintable(seatFolder));
            }
            QVERIFY2(used() <= Room, qPrintable(QString::number(used())));
        }
        QCOMPARE(stored, int(Room / homework.size()));

        // The seat's own client is refused the same way.
        QVERIFY(writeFile(root.path() + QStringLiteral("/seat/Files/notes.txt"), homework));
        FtpUploadWorker worker;
        worker.begin(Local, host.port, QString::number(Batch), QStringLiteral("notes.txt"), 1, 1,
                     root.path() + QStringLiteral("/seat"), QStringLiteral("Files"), QStringLiteral("notes.txt"),
                     QString(), QString(), false);
        waitEnded(worker);
        QCOMPARE(worker.status(), -3);
        QVERIFY(!QFileInfo::exists(host.collection + QStringLiteral("/%1/Seat_1_1").arg(Batch)));
    }

    // An upload that runs holds the room it declared until it ends: beside it, one that would take
    // the disk below the reserve is refused before anything of it is written, its folder included,
    // and one that still fits is stored; once the running one ends unfinished, its room is free
    // again. The disk's free space stays as the test sets it (what the running upload has not sent
    // lies in it still), and the host's clock stands, so that no time limit ends the running one.
    void uploadsBesideARunningOneKeepTheFloor()
    {
        QTemporaryDir root;
        Host host(root.path(), [] { return qint64(0); });
        host.worker->configureSeats(Batch);
        constexpr qint64 Room = 64 * 1024;
        constexpr qint64 Free = UploadQuota::DefaultReserve + Room;
        host.worker->uploadQuota().setFreeSpaceProbe([](const QString &) { return Free; });
        const auto seatFolder = [&host](int column) {
            return host.collection + QStringLiteral("/%1/Seat_2_%2").arg(Batch).arg(column);
        };
        const auto address = [](int column) { return QStringLiteral("127.0.0.%1").arg(column + 1); };
        for (int k = 1; k <= 3; ++k)
            host.seats.link(2, k, address(k));

        // Seat (2, 1) is answered for 40 KiB and sends nothing yet.
        const QByteArray video = randomBytes(40 * 1024, 31);
        QTcpSocket running;
        QByteArray pending;
        QCOMPARE(askUpload(running, pending, address(1), host.port, QString::number(Batch), QStringLiteral("video.bin"),
                           video, 2, 1)
                     .first,
                 int(FileLink::Response));

        const QByteArray homework = randomBytes(40 * 1024, 32);
        QCOMPARE(uploadFrom(address(2), host.port, QString::number(Batch), QStringLiteral("homework.bin"), homework, 2, 2),
                 int(FileLink::FinishUnavailable));
        QVERIFY2(!QFileInfo::exists(seatFolder(2)), qPrintable(seatFolder(2)));
        const QByteArray notes = randomBytes(Room - video.size(), 33);
        QCOMPARE(uploadFrom(address(3), host.port, QString::number(Batch), QStringLiteral("notes.bin"), notes, 2, 3),
                 int(FileLink::FinishComplete));
        QCOMPARE(readAll(seatFolder(3) + QStringLiteral("/notes.bin")), notes);

        running.abort();
        QTRY_VERIFY(host.worker->uploadQuota().fitsAboveReserve(homework.size(), Free));
        QCOMPARE(uploadFrom(address(2), host.port, QString::number(Batch), QStringLiteral("homework.bin"), homework, 2, 2),
                 int(FileLink::FinishComplete));
        QCOMPARE(readAll(seatFolder(2) + QStringLiteral("/homework.bin")), homework);
    }

private:
    // The offset the host's sidecar of an upload holds; -1 while it cannot be read.
    static qlonglong sidecarOffset(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = file.read(64);
        if (bytes.size() < 64)
            return -1;
        qlonglong offset = 0;
        for (int i = 56; i < 64; ++i)
            offset = (offset << 8) | quint8(bytes[i]);
        return offset;
    }
};

QTEST_MAIN(tst_FtpClients)
#include "tst_FtpClients.moc"
