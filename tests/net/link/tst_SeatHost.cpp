#include "net/link/ISeatHostWorker.h"
#include "net/link/SeatHost.h"
#include "net/wire/WireConst.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace {
struct NoWorker : ISeatHostWorker
{
    void onCommand(ISeatChannel *, const uint8_t *, int) override {}
    void onChannelClosed(ISeatChannel *) override {}
};

// Starts a non-blocking connect to 127.0.0.1:port; -1 when no socket could be made.
int beginConnect(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    return fd;
}

// The connections whose handshake the kernel completed before the deadline.
int establishedBy(const std::vector<int> &fds, int ms)
{
    std::vector<bool> done(fds.size(), false);
    int count = 0;
    QDeadlineTimer deadline(ms);
    while (count < int(fds.size()) && !deadline.hasExpired()) {
        std::vector<pollfd> waiting;
        std::vector<size_t> index;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!done[i]) {
                waiting.push_back(pollfd{fds[i], POLLOUT, 0});
                index.push_back(i);
            }
        }
        if (::poll(waiting.data(), waiting.size(), int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        for (size_t w = 0; w < waiting.size(); ++w) {
            if (!(waiting[w].revents & (POLLOUT | POLLERR | POLLHUP)))
                continue;
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(waiting[w].fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0) {
                done[index[w]] = true;
                ++count;
            }
        }
    }
    return count;
}
} // namespace

class tst_SeatHost : public QObject
{
    Q_OBJECT

private slots:
    // A full class and every unadmitted connection the server allows connect at once while the
    // server thread is busy: the kernel queues them all, none is dropped to retry a second later.
    void loginBurstIsQueued()
    {
        const int seats = WireConst::MaxClassSeats;
        const int pendingLimit = 2 * seats;
        NoWorker worker;
        SeatHost host(&worker);
        host.setPendingLimits(pendingLimit, 0);
        QVERIFY(host.listen(QStringLiteral("127.0.0.1"), 0));

        // This thread is the server's and runs no event loop meanwhile: nothing is accepted.
        std::vector<int> fds;
        for (int i = 0; i < seats + pendingLimit; ++i) {
            const int fd = beginConnect(host.port());
            QVERIFY(fd >= 0);
            fds.push_back(fd);
        }
        const int established = establishedBy(fds, 5000);
        for (int fd : fds)
            ::close(fd);
        host.close();
        QCOMPARE(established, seats + pendingLimit);
    }

    // Waiting connections are taken a few per turn of the server thread's event loop, so what
    // else that thread has to do (stop, logouts, ended connections) runs in between even while
    // a flood keeps the queue full.
    void queueIsTakenAFewPerTurn()
    {
        const int waiting = 200;
        NoWorker worker;
        SeatHost host(&worker);
        host.setPendingLimits(2 * WireConst::MaxClassSeats, 0);
        QVERIFY(host.listen(QStringLiteral("127.0.0.1"), 0));
        std::vector<int> fds;
        for (int i = 0; i < waiting; ++i) {
            const int fd = beginConnect(host.port());
            QVERIFY(fd >= 0);
            fds.push_back(fd);
        }
        QCOMPARE(establishedBy(fds, 5000), waiting);

        // A marker posted again at every turn records how many connections were taken by then.
        std::vector<int> taken;
        std::function<void()> mark = [&] {
            taken.push_back(host.channelCount());
            if (host.channelCount() < waiting)
                QMetaObject::invokeMethod(&host, mark, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(&host, mark, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(host.channelCount(), waiting, 30000);
        QTRY_COMPARE(taken.back(), waiting);
        int largestTurn = 0;
        for (size_t i = 1; i < taken.size(); ++i)
            largestTurn = qMax(largestTurn, taken[i] - taken[i - 1]);
        for (int fd : fds)
            ::close(fd);
        host.close();
        QVERIFY2(largestTurn <= AcceptTurns::PerTurn, qPrintable(QString::number(largestTurn)));
    }
};

QTEST_GUILESS_MAIN(tst_SeatHost)
#include "tst_SeatHost.moc"
