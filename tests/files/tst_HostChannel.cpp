#include "FakeSeatAddressBook.h"
#include "FileBytes.h"
#include "PublishedFile.h"

#include "files/client/FtpDownloadWorker.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/FileCommands.h"
#include "files/link/FtpHostWorker.h"
#include "net/wire/TransVerify.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/ioctl.h>
#include <sys/resource.h>

namespace {

// A signed request as a client sends it.
QByteArray requestFrame(quint8 type, quint32 id, const QString &folder, const QString &name)
{
    FileRequestCommand request(type, id);
    const QByteArray challenge = QUuid::createUuid().toRfc4122();
    std::memcpy(request.challenge.data(), challenge.constData(), 16);
    TransVerify().sign(request.challenge.data(), request.tag.data());
    request.folder.setText(folder);
    request.name.setText(name);
    if (!request.write())
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(request.data), request.length);
}

// Stores a file the way the central publishes one: the data and a complete sidecar.
void publish(const QString &dir, const QString &sub, const QString &name, qint64 size)
{
    QDir().mkpath(dir + QLatin1Char('/') + sub);
    QFile data(dir + QLatin1Char('/') + sub + QLatin1Char('/') + name);
    QVERIFY(data.open(QIODevice::WriteOnly));
    QVERIFY(data.resize(size));
    data.close();
    DownloadResumeRecord record(dir, sub, name);
    record.totalSize = quint64(size);
    record.offset = quint64(size);
    QVERIFY(record.save());
    record.close();
}

// CPU time of the whole process, in milliseconds.
qint64 processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Waits until a watched second costs the process less than a tenth of it in CPU time, for at most
// 30 s. The host may still be filling the system's buffers when the client stops reading; a thread
// that spins never settles, on a loaded machine neither, where it still takes its share of a core.
bool settles()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        const qint64 before = processCpuMs();
        QElapsedTimer watched;
        watched.start();
        QTest::qWait(1000);
        const qint64 cpu = processCpuMs() - before;
        if (cpu * 10 < watched.elapsed())
            return true;
        qInfo() << cpu << "ms of CPU in" << watched.elapsed() << "ms";
    }
    return false;
}

bool readAtLeast(QTcpSocket &socket, qint64 n)
{
    QElapsedTimer waited;
    waited.start();
    while (socket.bytesAvailable() < n && waited.elapsed() < 30000)
        socket.waitForReadyRead(100);
    return socket.bytesAvailable() >= n;
}

// Waits until a download the client does not read has stopped coming: the bytes the system holds
// for the client no longer grow.
bool waitStalled(QTcpSocket &socket)
{
    int held = -1;
    int steady = 0;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        int now = 0;
        if (::ioctl(int(socket.socketDescriptor()), FIONREAD, &now) != 0)
            return false;
        steady = now > 0 && now == held ? steady + 1 : 0;
        if (steady >= 3)
            return true;
        held = now;
        QTest::qWait(100);
    }
    return false;
}

// Whether the host has closed its end of the client's connection, seen in the system's table of
// this network namespace without reading anything: the host's socket is gone or no longer
// established.
bool hostClosed(const QTcpSocket &client)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QString hostEnd = QStringLiteral("0100007F:%1").arg(client.peerPort(), 4, 16, QLatin1Char('0')).toUpper();
    const QString clientEnd = QStringLiteral(":%1").arg(client.localPort(), 4, 16, QLatin1Char('0')).toUpper();
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        if (fields.size() > 3 && fields[1] == hostEnd && fields[2].endsWith(clientEnd))
            return fields[3] != QLatin1String("01");
    }
    return true;
}

// Reads until the host's close arrives; gives up when nothing comes for 30 s.
bool waitClosed(QTcpSocket &socket)
{
    QElapsedTimer quiet;
    quiet.start();
    while (socket.state() != QAbstractSocket::UnconnectedState && quiet.elapsed() < 30000) {
        if (!socket.readAll().isEmpty())
            quiet.restart();
        socket.waitForReadyRead(100);
    }
    return socket.state() == QAbstractSocket::UnconnectedState;
}

// Reads a whole download of `size` bytes that follows a request; true when the last chunk came.
// Gives up when nothing comes for 30 s: a loaded machine is slow, a stalled host sends nothing.
bool downloadWhole(QTcpSocket &socket, qint64 size)
{
    QByteArray got;
    int at = 0;
    qint64 data = 0;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 30000) {
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(100);
        const QByteArray more = socket.readAll();
        if (more.isEmpty())
            continue;
        quiet.restart();
        got.remove(0, at);
        at = 0;
        got += more;
        while (got.size() - at >= 2) {
            const int length = ((quint8(got[at]) & 7) << 8) | quint8(got[at + 1]);
            if (got.size() - at < 2 + length)
                break;
            const int type = quint8(got[at]) >> 3;
            if (type == FileLink::Chunk || type == FileLink::LastChunk)
                data += length - 4;
            at += 2 + length;
            if (type == FileLink::LastChunk) {
                if (data != size)
                    qWarning() << "download ended after" << data << "of" << size;
                return data == size;
            }
            if (type == FileLink::Finish) {
                qWarning() << "download finished after" << data << "bytes";
                return false;
            }
        }
    }
    qWarning() << "download stopped after" << data << "bytes";
    return false;
}

constexpr qint64 BulkSize = 16 * 1024 * 1024;
const QString Bulk = QStringLiteral("bulk");
const QString Team = QStringLiteral("Team");

// The host on every local address, on the test's clock; no session runs unless a test starts one
// in `seats`.
struct HostFixture
{
    QTemporaryDir dir;
    std::shared_ptr<std::atomic<qint64>> clock = std::make_shared<std::atomic<qint64>>(0);
    FakeSeatAddressBook seats;
    std::unique_ptr<FtpHostWorker> host;

    QString published() const { return dir.filePath(QStringLiteral("FtpServer")); }

    bool start(int total = FileLink::MaxConnections, int perAddress = FileLink::ConnectionsPerAddress)
    {
        host = std::make_unique<FtpHostWorker>(QStringLiteral("0.0.0.0"), 0, published(),
                                               dir.filePath(QStringLiteral("FileCollection")),
                                               QStringLiteral("Seat_%1_%2"), &seats);
        auto c = clock;
        host->setLinkClock([c]() { return c->load(); });
        host->setConnectionLimits(total, perAddress);
        host->startHost(0);
        // The port is set in the host's thread just before it tells it has launched.
        return QTest::qWaitFor([this]() { return host->port() != 0; }, 30000);
    }

    // A connection from a source address of the loopback range.
    std::unique_ptr<QTcpSocket> connectFrom(const QString &source)
    {
        auto socket = std::make_unique<QTcpSocket>();
        if (!source.isEmpty())
            socket->bind(QHostAddress(source));
        socket->connectToHost(QStringLiteral("127.0.0.1"), host->port());
        if (!socket->waitForConnected(5000))
            return nullptr;
        return socket;
    }

    // A client from `source` that asks for the bulk file and never reads: once it returns, the
    // host's transfer waits for it with a slot held (or, unless `holdsSlot`, may wait for one).
    std::unique_ptr<QTcpSocket> neverReading(const QString &source, bool holdsSlot = true)
    {
        std::unique_ptr<QTcpSocket> client = connectFrom(source);
        if (!client)
            return client;
        client->setReadBufferSize(1);
        client->write(requestFrame(FileLink::DownloadRequest, 1, Team, Bulk));
        client->flush();
        if (holdsSlot && !waitStalled(*client))
            return nullptr;
        return client;
    }

    int teamSlots() const { return host->downloadContext().inUse(Team); }
    bool teamWaitedFor() const { return host->downloadContext().isWaitedFor(Team); }
    int teamSlotsOf(const QString &address) const { return host->downloadContext().heldBy(Team, address); }
};

// The host's transfers look again at least every 100 ms: this long without a change means none.
void severalSlices()
{
    QTest::qWait(5 * FileLink::CheckSliceMs);
}

} // namespace

// The link supervision of a host connection, stepped with the host's own clock, and the host
// against clients that hold its connections and download slots: downloads that are never read,
// one address asking for many, and a flood of connections that send nothing but keep-alives.
class tst_HostChannel : public QObject
{
    Q_OBJECT

private slots:
    void supervisionFollowsTheClock()
    {
        HostFixture f;
        QVERIFY(f.start());
        std::unique_ptr<QTcpSocket> client = f.connectFrom(QString());
        QVERIFY(client);

        // A request read and answered at t = 5000 marks both the receipt and the send.
        f.clock->store(5000);
        client->write(requestFrame(FileLink::DownloadRequest, 41, QStringLiteral("Team"), QStringLiteral("missing")));
        QVERIFY(readAtLeast(*client, 7));
        QCOMPARE(client->read(7).toHex(), QByteArray("300500000029fd")); // finish 253

        // 20000 ms of silence is not yet too long; 20000 ms without sending asks for a keep-alive.
        f.clock->store(25000);
        QVERIFY(readAtLeast(*client, 2));
        QCOMPARE(client->read(2).toHex(), QByteArray("0000"));
        QCOMPARE(client->state(), QAbstractSocket::ConnectedState);

        // One millisecond more and the host drops the link.
        f.clock->store(25001);
        QVERIFY(waitClosed(*client));
        f.host->stopHost();
    }

    // A client asks for a large file, never reads, and sends a few hundred more requests for it
    // once the host waits for it: the connection's threads wait instead of spinning, its time
    // limit still ends it and its download slot comes back, and stopping the host does not wait
    // for it. (A request the host sees before it waits only starts the same download again.)
    void neverReadingClientIsDropped()
    {
        HostFixture f;
        publish(f.published(), QStringLiteral("Team"), QStringLiteral("chart"), 64 * 1024 * 1024);
        QVERIFY(f.start());
        QByteArray more;
        for (quint32 id = 2; id <= 301; ++id)
            more += requestFrame(FileLink::DownloadRequest, id, QStringLiteral("Team"), QStringLiteral("chart"));
        auto stall = [&f, &more]() {
            std::unique_ptr<QTcpSocket> client = f.connectFrom(QString());
            if (!client)
                return client;
            client->setReadBufferSize(1);
            client->write(requestFrame(FileLink::DownloadRequest, 1, QStringLiteral("Team"), QStringLiteral("chart")));
            client->flush();
            // Held by this client from here on: the file is larger than every buffer on the way.
            if (!waitStalled(*client) || f.host->downloadContext().inUse(QStringLiteral("Team")) != 1)
                return std::unique_ptr<QTcpSocket>();
            client->write(more);
            client->flush();
            return client;
        };

        std::unique_ptr<QTcpSocket> stuck = stall();
        QVERIFY(stuck);
        QTRY_COMPARE_WITH_TIMEOUT(stuck->bytesToWrite(), qint64(0), 30000);

        // Nothing moves now; a spinning thread would keep taking CPU.
        QVERIFY(settles());
        QVERIFY(!hostClosed(*stuck));

        // The time limit fires although the client still holds the link. The host reads what the
        // client sent at some step of its clock, so the clock goes on in whole limits until the
        // host closes; then the slot is free, and behind what was sent before the client finds
        // the link closed.
        QTRY_VERIFY_WITH_TIMEOUT((f.clock->fetch_add(FileLink::SilentMs + 1), hostClosed(*stuck)), 30000);
        QCOMPARE(f.host->downloadContext().inUse(QStringLiteral("Team")), 0);
        stuck->setReadBufferSize(0);
        QVERIFY(waitClosed(*stuck));

        // A second one like it is still held when the host stops: the stop is prompt.
        std::unique_ptr<QTcpSocket> another = stall();
        QVERIFY(another);
        QElapsedTimer stopping;
        stopping.start();
        f.host->stopHost();
        QVERIFY2(stopping.elapsed() < 8000, qPrintable(QString::number(stopping.elapsed())));
    }

    // Five downloads of a large file that are never read take every slot of the Team folder;
    // the seat chart, fetched by the seat's own client, still comes at once (the clock does not
    // move, so no time limit frees anything). A file one byte larger than a chart can be waits for
    // a slot.
    void chartComesWhileBulkDownloadsStall_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("comes");
        QTest::newRow("a chart of 140 bytes") << 140 << true;
        QTest::newRow("32767 bytes, the largest that takes no slot") << int(FileLink::SlotFreeBytes) << true;
        QTest::newRow("32768 bytes: waits for a slot") << int(FileLink::SlotFreeBytes + 1) << false;
    }
    void chartComesWhileBulkDownloadsStall()
    {
        QFETCH(int, size);
        QFETCH(bool, comes);
        HostFixture f;
        publish(f.published(), Team, Bulk, BulkSize);
        const QByteArray chart(size, 'c');
        const QString key(96, QLatin1Char('a'));
        QVERIFY(publishFile(f.published(), Team, key, chart));
        QVERIFY(f.start());
        std::vector<std::unique_ptr<QTcpSocket>> stalled;
        for (int i = 0; i < FileLink::DownloadsPerFolder; ++i) {
            stalled.push_back(f.neverReading(QStringLiteral("127.0.0.%1").arg(2 + i)));
            QVERIFY(stalled.back());
        }
        QCOMPARE(f.teamSlots(), FileLink::DownloadsPerFolder);

        QTemporaryDir seat;
        FtpDownloadWorker worker;
        worker.begin(QStringLiteral("127.0.0.1"), f.host->port(), Team, key, 0, 0, seat.path(), Team, key, 30000, true);
        if (comes) {
            QTRY_VERIFY_WITH_TIMEOUT(!worker.started() && worker.isFinished(), 30000);
            QCOMPARE(worker.status(), 1);
            QCOMPARE(readAll(seat.path() + QStringLiteral("/Team/") + key), chart);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(f.teamWaitedFor(), 30000);
            QVERIFY(!worker.isFinished());
        }
        QCOMPARE(f.teamSlots(), FileLink::DownloadsPerFolder);
        f.host->stopHost();
        QTRY_VERIFY_WITH_TIMEOUT(!worker.started() && worker.isFinished(), 30000);
    }

    // A download whose reader has taken nothing for the stall limit gives its slot up, and its
    // link ends, once another request waits for the folder: not at the limit, not while nobody
    // waits.
    void stalledDownloadGivesItsSlotUp()
    {
        HostFixture f;
        publish(f.published(), Team, Bulk, BulkSize);
        QVERIFY(f.start());
        std::vector<std::unique_ptr<QTcpSocket>> stalled;
        for (int i = 0; i < FileLink::DownloadsPerFolder; ++i) {
            stalled.push_back(f.neverReading(QStringLiteral("127.0.0.%1").arg(2 + i)));
            QVERIFY(stalled.back());
        }
        const auto anyClosed = [&stalled] {
            return std::any_of(stalled.begin(), stalled.end(), [](const std::unique_ptr<QTcpSocket> &s) {
                return hostClosed(*s);
            });
        };

        // At the limit a waiting request finds every slot still held.
        std::unique_ptr<QTcpSocket> early = f.neverReading(QStringLiteral("127.0.0.20"), false);
        QVERIFY(early);
        QTRY_VERIFY(f.teamWaitedFor());
        f.clock->store(FileLink::StalledDownloadMs);
        severalSlices();
        QCOMPARE(f.teamSlots(), FileLink::DownloadsPerFolder);
        QVERIFY(!anyClosed());

        // Past it, with nobody waiting any more, they keep their slots.
        early.reset();
        QTRY_VERIFY(!f.teamWaitedFor());
        f.clock->store(FileLink::StalledDownloadMs + 1);
        severalSlices();
        QCOMPARE(f.teamSlots(), FileLink::DownloadsPerFolder);
        QVERIFY(!anyClosed());

        // A reader that asks now gets a slot and the whole file: a stalled download gave its slot
        // up and was closed. Each stalled download looks for a waiting request on its own thread,
        // so how many of the others also saw the reader waiting before it got its slot (and closed
        // too) depends on how the threads ran; the slots held never pass the bound.
        std::unique_ptr<QTcpSocket> reader = f.connectFrom(QStringLiteral("127.0.0.21"));
        QVERIFY(reader);
        reader->write(requestFrame(FileLink::DownloadRequest, 2, Team, Bulk));
        QVERIFY(downloadWhole(*reader, BulkSize));
        QTRY_VERIFY(anyClosed());
        QVERIFY(f.teamSlots() <= FileLink::DownloadsPerFolder);
        f.host->stopHost();
    }

    // One address asking for many downloads holds only its share of the folder's slots, a
    // linked seat's address two and any other one; another address's download goes on at once.
    void oneAddressHoldsOnlyItsShare_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("share");
        QTest::newRow("address of no seat: one slot") << false << FileLink::DownloadsPerOtherAddress;
        QTest::newRow("a linked seat's address: two slots") << true << FileLink::DownloadsPerSeatAddress;
    }
    void oneAddressHoldsOnlyItsShare()
    {
        QFETCH(bool, linked);
        QFETCH(int, share);
        HostFixture f;
        publish(f.published(), Team, Bulk, BulkSize);
        const QString greedy = QStringLiteral("127.0.0.2");
        f.seats.setRunning(true);
        if (linked)
            f.seats.link(1, 1, greedy);
        QVERIFY(f.start());
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < FileLink::DownloadsPerFolder; ++i) {
            held.push_back(f.neverReading(greedy, false));
            QVERIFY(held.back());
        }
        QTRY_VERIFY(f.teamSlotsOf(greedy) == share && f.teamWaitedFor());
        severalSlices();
        QCOMPARE(f.teamSlots(), share);

        std::unique_ptr<QTcpSocket> other = f.connectFrom(QStringLiteral("127.0.0.3"));
        QVERIFY(other);
        other->write(requestFrame(FileLink::DownloadRequest, 2, Team, Bulk));
        QVERIFY(downloadWhole(*other, BulkSize));
        QCOMPARE(f.teamSlotsOf(greedy), share);
        f.host->stopHost();
    }

    // A download held up by a reader that takes nothing still ends on the reader's next frame,
    // and its slot comes back at once.
    void blockedDownloadEndsOnItsPeersFrame_data()
    {
        QTest::addColumn<QByteArray>("frame");
        FileFinishCommand finish(1, FileLink::FinishComplete);
        QVERIFY(finish.write());
        QTest::newRow("finish") << QByteArray(reinterpret_cast<const char *>(finish.data), finish.length);
        QTest::newRow("another download request")
            << requestFrame(FileLink::DownloadRequest, 2, Team, QStringLiteral("missing"));
    }
    void blockedDownloadEndsOnItsPeersFrame()
    {
        QFETCH(QByteArray, frame);
        HostFixture f;
        publish(f.published(), Team, Bulk, BulkSize);
        QVERIFY(f.start());
        std::unique_ptr<QTcpSocket> client = f.neverReading(QStringLiteral("127.0.0.2"));
        QVERIFY(client);
        QCOMPARE(f.teamSlots(), 1);
        client->write(frame);
        client->flush();
        QTRY_COMPARE_WITH_TIMEOUT(f.teamSlots(), 0, 30000);
        f.host->stopHost();
    }

    // Connections that only keep the link alive, from many addresses and more than the host
    // keeps: a client that comes after them still downloads, and a download that runs is never
    // the one pushed out.
    void idleFloodGivesWay()
    {
        HostFixture f;
        const qint64 size = 16 * 1024 * 1024;
        publish(f.published(), QStringLiteral("Team"), QStringLiteral("chart"), size);
        QVERIFY(f.start(16, 4));

        // A download that waits for its reader the whole time the flood comes.
        std::unique_ptr<QTcpSocket> serving = f.connectFrom(QStringLiteral("127.0.0.1"));
        QVERIFY(serving);
        serving->setReadBufferSize(1);
        serving->write(requestFrame(FileLink::DownloadRequest, 1, QStringLiteral("Team"), QStringLiteral("chart")));
        QVERIFY(waitStalled(*serving));

        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 40; ++i) {
            idle.push_back(f.connectFrom(QStringLiteral("127.0.0.%1").arg(2 + i % 10)));
            QVERIFY(idle.back());
            idle.back()->write(QByteArray(2, '\0'));
        }
        // The host keeps at most its bound, the serving one among them.
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(idle.begin(), idle.end(), [](const std::unique_ptr<QTcpSocket> &s) {
                                     s->waitForReadyRead(1);
                                     return s->state() == QAbstractSocket::UnconnectedState;
                                 }) >= 40 - 15, 30000);
        serving->setReadBufferSize(0);
        QVERIFY(downloadWhole(*serving, size));

        std::unique_ptr<QTcpSocket> newcomer = f.connectFrom(QStringLiteral("127.0.0.1"));
        QVERIFY(newcomer);
        newcomer->write(requestFrame(FileLink::DownloadRequest, 2, QStringLiteral("Team"), QStringLiteral("chart")));
        QVERIFY(downloadWhole(*newcomer, size));
        f.host->stopHost();
    }
};

QTEST_MAIN(tst_HostChannel)
#include "tst_HostChannel.moc"
