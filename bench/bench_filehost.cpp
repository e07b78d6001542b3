// bench-libs: files net core
// One 200 MB download from the file host over loopback, in MB/s and CPU seconds, beside `cat` of
// the same file into a TCP socket as the base.
//   bench_filehost [MEGABYTES]
// Two hostile seats against the host (run inside scripts/netns.sh: they send from 127.0.0.2 on):
//   bench_filehost --chart-under-stalls [RUNS] [ADDRESSES]
//     five downloads of a 64 MB file in Team, from one address (or spread over ADDRESSES), that are
//     never read; meanwhile the seat's own client fetches the 140-byte seat chart and then a 1 MiB
//     file of the same folder: their times per run, beside the chart's with no stalls as the base.
//   bench_filehost --upload-flood FOLDER ADDRESSES MEGABYTES
//     linked seats from ADDRESSES addresses each upload a file of MEGABYTES into FOLDER (the host's
//     data root; put it on a small file system): what was stored, what was refused, the space left
//     and the folders refused uploads left behind.
#include "FakeSeatAddressBook.h"
#include "FileBytes.h"
#include "PublishedFile.h"
#include "RawFileLink.h"

#include "core/ByteCodec.h"
#include "files/client/FtpDownloadWorker.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/FileCommands.h"
#include "files/link/FtpHostWorker.h"
#include "net/wire/TransVerify.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStorageInfo>
#include <QThread>
#include <QTemporaryDir>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A connection to the host's port on 127.0.0.1, from `source` (host order; 0: the system's choice)
// with a receive buffer of `receiveBuffer` bytes (0: the system's).
int connectTo(quint16 port, quint32 source = 0, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (source != 0) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(source);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool waitListening(FtpHostWorker &host)
{
    for (int i = 0; i < 1000 && host.port() == 0; ++i)
        QThread::msleep(10);
    return host.port() != 0;
}

// The seat's client fetches a file of Team; its time in ms, -1 when it did not end with status 1.
qint64 fetchChart(quint16 port, const QString &key, const std::vector<int> &stalled)
{
    QTemporaryDir seat;
    FtpDownloadWorker worker;
    QElapsedTimer clock;
    clock.start();
    worker.begin(QStringLiteral("127.0.0.1"), port, QStringLiteral("Team"), key, 0, 0, seat.path(),
                 QStringLiteral("Team"), key, 30000, true);
    qint64 keptAlive = 0;
    while (worker.started() || !worker.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
        // The stalled links stay alive as a client's would.
        if (clock.elapsed() - keptAlive > 5000) {
            keptAlive = clock.elapsed();
            for (const int fd : stalled)
                RawFileLink::writeAll(fd, QByteArray(2, '\0'));
        }
        if (clock.elapsed() > 60000)
            return -1;
    }
    const qint64 ms = clock.elapsed();
    return worker.status() == 1 ? ms : -1;
}

int chartUnderStalls(int runs, int addresses)
{
    const QByteArray chart(140, 'c');
    const QString key(96, QLatin1Char('a'));
    const QString notes = QStringLiteral("notes.bin");
    std::printf("five stalled downloads from %d address(es)\n", addresses);
    std::printf("%-6s %16s %16s %18s\n", "run", "chart alone ms", "chart ms", "1 MiB file ms");
    QList<qint64> base;
    QList<qint64> attacked;
    QList<qint64> bulk;
    for (int run = 1; run <= runs; ++run) {
        QTemporaryDir dir;
        const QString published = dir.filePath(QStringLiteral("FtpServer"));
        if (!publishFile(published, QStringLiteral("Team"), key, chart)
            || !publishFile(published, QStringLiteral("Team"), notes, QByteArray(1024 * 1024, 'n'))
            || !publishFile(published, QStringLiteral("Team"), QStringLiteral("big.bin"), QByteArray(64 << 20, 'b')))
            return 1;
        FtpHostWorker host(QStringLiteral("127.0.0.1"), 0, published, dir.filePath(QStringLiteral("FileCollection")),
                           QStringLiteral("Seat_%1_%2"));
        host.startHost(0);
        if (!waitListening(host))
            return 1;
        const qint64 alone = fetchChart(host.port(), key, {});
        // Five downloads from one address that never read; the host fills what buffers it can.
        std::vector<int> stalled;
        for (int i = 0; i < 5; ++i) {
            const int fd = connectTo(host.port(), 0x7F000002 + quint32(i % qMax(1, addresses)), 4096);
            if (fd < 0 || !RawFileLink::writeAll(fd, RawFileLink::requestFrame(1, QStringLiteral("Team"), QStringLiteral("big.bin"))))
                return 1;
            stalled.push_back(fd);
        }
        QThread::msleep(1000);
        const qint64 under = fetchChart(host.port(), key, stalled);
        const qint64 file = fetchChart(host.port(), notes, stalled);
        for (const int fd : stalled)
            ::close(fd);
        host.stopHost();
        base.append(alone);
        attacked.append(under);
        bulk.append(file);
        std::printf("%-6d %16lld %16lld %18lld\n", run, static_cast<long long>(alone),
                    static_cast<long long>(under), static_cast<long long>(file));
        std::fflush(stdout);
    }
    const auto median = [](QList<qint64> values) {
        std::sort(values.begin(), values.end());
        return static_cast<long long>(values.at(values.size() / 2));
    };
    std::printf("%-6s %16lld %16lld %18lld\n", "median", median(base), median(attacked), median(bulk));
    std::printf("(ms from the seat client's start to its end with status 1; -1: it failed)\n");
    return 0;
}

// One seat's upload of `content` into the session's batch from `source`: the host's finish code,
// -1 when the link ended first.
int uploadFrom(quint16 port, quint32 source, qint64 batch, int row, int column, const QByteArray &content)
{
    const int fd = connectTo(port, source);
    if (fd < 0)
        return -1;
    const int code = RawFileLink::upload(fd, QString::number(batch), QStringLiteral("homework.bin"), row, column, content);
    ::close(fd);
    return code;
}

int uploadFlood(const QString &root, int addresses, qint64 megabytes)
{
    const QString published = root + QStringLiteral("/FtpServer");
    const QString collection = root + QStringLiteral("/FileCollection");
    QDir().mkpath(published);
    QDir().mkpath(collection);
    constexpr qint64 Batch = 20240510101010000;
    FakeSeatAddressBook seats;
    seats.setRunning(true);
    FtpHostWorker host(QStringLiteral("127.0.0.1"), 0, published, collection, QStringLiteral("Seat_%1_%2"), &seats);
    host.startHost(0);
    if (!waitListening(host))
        return 1;
    host.setUploadBatch(Batch);
    host.configureSeats(Batch);
    const qint64 freeBefore = QStorageInfo(root).bytesAvailable();
    QByteArray content(int(megabytes * 1024 * 1024), '\0');
    for (int i = 0; i < content.size(); i += 4096)
        content[i] = char(i / 4096);
    int stored = 0;
    int refused = 0;
    int leftFolders = 0;
    qint64 lowest = freeBefore;
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < addresses; ++k) {
        const int row = 1 + k / 10;
        const int column = 1 + k % 10;
        const quint32 source = 0x7F000002 + quint32(k);
        seats.link(row, column, QStringLiteral("127.0.0.%1").arg(2 + k));
        const int code = uploadFrom(host.port(), source, Batch, row, column, content);
        const QString seatFolder = collection + QStringLiteral("/%1/Seat_%2_%3").arg(Batch).arg(row).arg(column);
        if (code == 1) {
            ++stored;
        } else {
            ++refused;
            leftFolders += QFileInfo::exists(seatFolder) ? 1 : 0;
        }
        lowest = qMin(lowest, QStorageInfo(root).bytesAvailable());
    }
    host.stopHost();
    const double mib = 1024.0 * 1024.0;
    std::printf("%-34s %12s\n", "upload flood", "value");
    std::printf("%-34s %12d\n", "addresses (one upload each)", addresses);
    std::printf("%-34s %12lld\n", "upload size MiB", static_cast<long long>(megabytes));
    std::printf("%-34s %12d\n", "stored", stored);
    std::printf("%-34s %12d\n", "refused", refused);
    std::printf("%-34s %12.1f\n", "free before MiB", double(freeBefore) / mib);
    std::printf("%-34s %12.1f\n", "lowest free MiB", double(lowest) / mib);
    std::printf("%-34s %12.1f\n", "bytes under the root MiB", double(bytesUnder(root)) / mib);
    std::printf("%-34s %12d\n", "folders left by refused uploads", leftFolders);
    std::printf("%-34s %12.1f\n", "seconds", double(clock.elapsed()) / 1000.0);
    return 0;
}

// Downloads Team/big.bin; returns the data bytes received.
qint64 downloadFromHost(quint16 port)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return -1;
    FileRequestCommand request(1, 77);
    const QByteArray challenge = QUuid::createUuid().toRfc4122();
    std::memcpy(request.challenge.data(), challenge.constData(), 16);
    TransVerify().sign(request.challenge.data(), request.tag.data());
    request.folder.setText(QStringLiteral("Team"));
    request.name.setText(QStringLiteral("big.bin"));
    if (!request.write() || ::write(fd, request.data, size_t(request.length)) != request.length) {
        ::close(fd);
        return -1;
    }
    // Read in large blocks, so the client's own system calls do not set the pace.
    qint64 received = 0;
    std::vector<uint8_t> buffer(1 << 20);
    size_t filled = 0;
    bool done = false;
    while (!done) {
        const ssize_t r = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (r <= 0)
            break;
        filled += size_t(r);
        size_t pos = 0;
        while (filled - pos >= 2) {
            const int type = buffer[pos] >> 3;
            const size_t n = size_t(((buffer[pos] & 7) << 8) | buffer[pos + 1]);
            if (filled - pos < 2 + n)
                break;
            if (type == 7 || type == 8)
                received += qint64(n) - 4;
            pos += 2 + n;
            if (type == 8 || type == 6) {
                done = true;
                break;
            }
        }
        std::memmove(buffer.data(), buffer.data() + pos, filled - pos);
        filled -= pos;
    }
    ::close(fd);
    return received;
}

// cat FILE into one end of a loopback TCP connection; returns the bytes read at the other end.
qint64 catIntoSocket(const QString &path, double &catCpu)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(server, 1) != 0
        || ::getsockname(server, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return -1;
    const int sender = connectTo(ntohs(a.sin_port));
    const int receiver = ::accept(server, nullptr, nullptr);
    ::close(server);
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    const pid_t child = fork();
    if (child == 0) {
        ::dup2(sender, 1);
        ::close(receiver);
        const QByteArray file = path.toLocal8Bit();
        execlp("cat", "cat", file.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    ::close(sender);
    qint64 received = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t r = ::read(receiver, buffer.data(), buffer.size());
        if (r <= 0)
            break;
        received += r;
    }
    ::close(receiver);
    int status = 0;
    waitpid(child, &status, 0);
    catCpu = cpuSeconds(RUSAGE_CHILDREN) - before;
    return received;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--chart-under-stalls")
        return chartUnderStalls(argc > 2 ? QByteArray(argv[2]).toInt() : 5,
                                argc > 3 ? QByteArray(argv[3]).toInt() : 1);
    if (mode == "--upload-flood" && argc > 4)
        return uploadFlood(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                           QByteArray(argv[4]).toLongLong());
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const qint64 size = megabytes * 1024 * 1024;
    QTemporaryDir dir;
    const QString published = dir.filePath(QStringLiteral("FtpServer"));
    DownloadResumeRecord record(published, QStringLiteral("Team"), QStringLiteral("big.bin"));
    QDir().mkpath(published + QStringLiteral("/Team"));
    {
        QFile file(record.dataPath());
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, '\0');
        for (qint64 written = 0; written < size; written += block.size()) {
            for (int i = 0; i < block.size(); i += 64)
                block[i] = char(written / 64 + i);
            file.write(block);
        }
    }
    record.totalSize = record.offset = quint64(size);
    if (!record.save())
        return 1;
    record.close();

    FtpHostWorker host(QStringLiteral("127.0.0.1"), 0, published, dir.filePath(QStringLiteral("FileCollection")),
                       QStringLiteral("Seat_%1_%2"));
    host.startHost(0);
    for (int i = 0; i < 1000 && host.port() == 0; ++i)
        QThread::msleep(10);
    if (host.port() == 0)
        return 1;

    double catCpu = 0;
    QElapsedTimer clock;
    clock.start();
    const double readerBefore = cpuSeconds(RUSAGE_SELF);
    const qint64 catBytes = catIntoSocket(record.dataPath(), catCpu);
    const double catSeconds = clock.nsecsElapsed() / 1e9;
    catCpu += cpuSeconds(RUSAGE_SELF) - readerBefore;

    clock.restart();
    const double hostBefore = cpuSeconds(RUSAGE_SELF);
    const qint64 hostBytes = downloadFromHost(host.port());
    const double hostSeconds = clock.nsecsElapsed() / 1e9;
    const double hostCpu = cpuSeconds(RUSAGE_SELF) - hostBefore;
    host.stopHost();

    const double mb = double(size) / (1024 * 1024);
    std::printf("%-28s %10s %10s %10s %8s\n", "transfer", "bytes ok", "MB/s", "CPU s", "ratio");
    std::printf("%-28s %10s %10.1f %10.2f %8.2f\n", "cat into a TCP socket", catBytes == size ? "yes" : "NO",
                mb / catSeconds, catCpu, 1.0);
    std::printf("%-28s %10s %10.1f %10.2f %8.2f\n", "file host download", hostBytes == size ? "yes" : "NO",
                mb / hostSeconds, hostCpu, (mb / hostSeconds) / (mb / catSeconds));
    std::printf("(CPU: both ends of the transfer; ratio: throughput against the base)\n");
    return catBytes == size && hostBytes == size ? 0 : 1;
}
