// bench-libs: files net core
// One 200 MB download from the file host over loopback, in MB/s and CPU seconds, beside `cat` of
// the same file into a TCP socket as the base.
//   bench_filehost [MEGABYTES]
#include "core/ByteCodec.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/FileCommands.h"
#include "files/link/FtpHostWorker.h"
#include "net/wire/TransVerify.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>
#include <QTemporaryDir>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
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
