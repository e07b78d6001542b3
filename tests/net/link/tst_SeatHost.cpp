#include "net/link/ISeatChannel.h"
#include "net/link/ISeatHostWorker.h"
#include "net/link/LoginLobby.h"
#include "net/link/SeatHost.h"
#include "net/wire/WireConst.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

namespace {
struct NoWorker : ISeatHostWorker
{
    void onCommand(ISeatChannel *, const uint8_t *, int) override {}
    void onChannelClosed(ISeatChannel *) override {}
};

// Counts the frames the channels hand on (from their threads).
struct CountingWorker : ISeatHostWorker
{
    std::atomic<int> frames{0};
    void onCommand(ISeatChannel *, const uint8_t *, int) override { ++frames; }
    void onChannelClosed(ISeatChannel *) override {}
};

// Refuses every login as the link worker refuses a wrong password: in the lobby, before any thread.
struct RefusingWorker : ISeatHostWorker
{
    std::atomic<int> judged{0};
    std::atomic<int> frames{0};
    void onCommand(ISeatChannel *, const uint8_t *, int) override { ++frames; }
    void onChannelClosed(ISeatChannel *) override {}
    qint64 refusalOf(const uint8_t *, int, const QString &) override
    {
        ++judged;
        return WireConst::RefusedPassword;
    }
};

// Counts the read events of the lobby's socket notifiers (every one but the listener's) in this
// thread: a held login stays in its socket, so a notifier left on would fire at every turn.
struct LobbyWakes : QObject
{
    explicit LobbyWakes(qintptr listener) : listener(listener) { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct) {
            const auto *notifier = qobject_cast<QSocketNotifier *>(target);
            if (notifier && notifier->socket() != listener)
                ++count;
        }
        return false;
    }
    const qintptr listener;
    int count = 0;
};

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A connected blocking socket to 127.0.0.1:port (the handshake needs no accept), -1 on failure;
// from the loopback address `from` when one is given.
int connectTo(quint16 port, const char *from = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    if (from && (::inet_pton(AF_INET, from, &source.sin_addr) != 1
                 || ::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0)) {
        ::close(fd);
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// Whether the server has closed the connection (reads away what it sent first, into `sent` when
// given).
bool closedByServer(int fd, QByteArray *sent = nullptr)
{
    char buffer[256];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
            return true;
        if (n < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK;
        if (sent)
            sent->append(buffer, int(n));
    }
}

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
        const auto takenNow = [&host] { return host.channelCount() + host.waitingCount(); };
        std::function<void()> mark = [&] {
            taken.push_back(takenNow());
            if (takenNow() < waiting)
                QMetaObject::invokeMethod(&host, mark, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(&host, mark, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(takenNow(), waiting, 30000);
        QTRY_COMPARE(taken.back(), waiting);
        int largestTurn = 0;
        for (size_t i = 1; i < taken.size(); ++i)
            largestTurn = qMax(largestTurn, taken[i] - taken[i - 1]);
        for (int fd : fds)
            ::close(fd);
        host.close();
        QVERIFY2(largestTurn <= AcceptTurns::PerTurn, qPrintable(QString::number(largestTurn)));
    }

    // What the head of a connection's bytes says: only whole keep-alives (empty frames or frames
    // of the keep-alive code) may be read away while it waits; anything else begins its first
    // frame and earns it a thread. Short of a decision, the bytes that must have come before the
    // head says more (the socket's low-water mark while the connection waits).
    void lobbyReadsTheHead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<int>("consumed");
        QTest::addColumn<int>("needed");
        QTest::newRow("nothing") << QByteArray() << false << 0 << 2;
        QTest::newRow("one byte of a length") << hex("00") << false << 0 << 2;
        QTest::newRow("three empty frames") << hex("000000000000") << false << 6 << 8;
        QTest::newRow("keep-alive command") << hex("0008 00000000 00000000") << false << 10 << 12;
        QTest::newRow("keep-alive command, half of it") << hex("0000 0008 00000000") << false << 2 << 12;
        QTest::newRow("login head after an empty frame") << hex("0000 000c 00000001 00000000") << true << 2 << -1;
        QTest::newRow("length of a login, head not yet there") << hex("0000 000c 0000") << false << 2 << 12;
        QTest::newRow("frame shorter than a head") << hex("0003 000000") << true << 0 << -1;
        QTest::newRow("keep-alive code longer than looked at") << hex("0100 00000000 00000000") << true << 0 << -1;
    }

    void lobbyReadsTheHead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, frame);
        QFETCH(int, consumed);
        QFETCH(int, needed);
        int read = -1;
        int need = -1;
        const auto head =
            LoginLobby::readHead(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size(), read, &need);
        QCOMPARE(head == LoginLobby::Head::Frame, frame);
        QCOMPARE(read, consumed);
        QCOMPARE(need, needed);
    }

    // A flood of connections that send only keep-alives waits without threads: only the one
    // that sends a login gets its channel, and its frame goes on at once. The waiting ones are
    // closed once the admission time has passed on the link's clock, not before.
    void idleConnectionsWaitWithoutAThread()
    {
        const int idle = 20;
        std::atomic<qint64> now{1000};
        CountingWorker worker;
        SeatHost host(&worker, [&now] { return now.load(); });
        host.setPendingLimits(2 * idle, 0);
        QVERIFY(host.listen(QStringLiteral("127.0.0.1"), 0));

        // This thread is the server's: every connection has sent its bytes before it is taken.
        std::vector<int> idleFds;
        for (int i = 0; i < idle; ++i) {
            const int fd = connectTo(host.port());
            QVERIFY(fd >= 0);
            QVERIFY(sendAll(fd, i % 2 ? hex("00000000") : hex("0008 00000000 00000000")));
            idleFds.push_back(fd);
        }
        const int login = connectTo(host.port());
        QVERIFY(login >= 0);
        QVERIFY(sendAll(login, hex("0000 000c 00000001 00000000 00000000")));

        QTRY_COMPARE_WITH_TIMEOUT(host.waitingCount() + host.channelCount(), idle + 1, 10000);
        QCOMPARE(host.channelCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(worker.frames.load(), 1, 10000);

        // One that hangs up leaves at once, while the link clock stands.
        ::close(idleFds.back());
        idleFds.pop_back();
        QTRY_COMPARE(host.waitingCount(), idle - 1);

        now += WireConst::AdmitWithinMs;
        QTest::qWait(3 * LoginLobby::SweepMs);
        QCOMPARE(host.waitingCount(), idle - 1);
        for (int fd : idleFds)
            QVERIFY(!closedByServer(fd));
        now += 1;
        QTRY_COMPARE(host.waitingCount(), 0);
        for (int fd : idleFds) {
            QTRY_VERIFY(closedByServer(fd));
            ::close(fd);
        }
        ::close(login);
        host.close();
    }

    // A peer that comes straight back after a refused login costs the server a descriptor while it
    // waits, not a thread: a refused login is answered in the lobby, after a refusal the logins of
    // that address wait there, the next one is judged once the back-off has passed on the link's
    // clock (not a millisecond before), the wait grows with each refusal, and a login from another
    // address goes on at once.
    void refusedLoginsWaitWithoutAThread()
    {
        const int flood = 12;
        const QByteArray login = hex("0000 000c 00000001 0000004d 00000000");
        std::atomic<qint64> now{1000};
        RefusingWorker worker;
        SeatHost host(&worker, [&now] { return now.load(); });
        host.setPendingLimits(2 * flood, 0);
        QVERIFY(host.listen(QStringLiteral("127.0.0.1"), 0));

        const int first = connectTo(host.port(), "127.0.0.3");
        QVERIFY(first >= 0);
        QVERIFY(sendAll(first, login));
        QByteArray answer;
        QTRY_VERIFY(closedByServer(first, &answer));
        ::close(first);
        // The login's number, the refusal, nothing granted; then the end of the connection.
        QCOMPARE(answer.toHex(), hex("0019 00000002 0000004d fffffffffffffffe 0000 00 00 00 00000000").toHex());
        QCOMPARE(worker.judged.load(), 1);

        // All but the last send their login with the connection; the last once it was taken.
        LobbyWakes wakes(host.socketDescriptor());
        std::vector<int> fds;
        for (int i = 0; i < flood; ++i) {
            const int fd = connectTo(host.port(), "127.0.0.3");
            QVERIFY(fd >= 0);
            QVERIFY(i == flood - 1 || sendAll(fd, login));
            fds.push_back(fd);
        }
        QTRY_COMPARE_WITH_TIMEOUT(host.waitingCount(), flood, 10000);
        QVERIFY(sendAll(fds.back(), login));
        QTRY_COMPARE_WITH_TIMEOUT(host.heldCount(), flood, 10000);
        QCOMPARE(host.channelCount(), 0);
        // Held logins are not looked at while they wait: only the late login woke the lobby.
        QTest::qWait(3 * LoginLobby::SweepMs);
        QCOMPARE(wakes.count, 1);

        const int other = connectTo(host.port(), "127.0.0.4");
        QVERIFY(other >= 0);
        QVERIFY(sendAll(other, login));
        QTRY_COMPARE(worker.judged.load(), 2);
        QTRY_VERIFY(closedByServer(other));
        ::close(other);

        // A held peer that hangs up is let go at once, its login never judged.
        ::close(fds.back());
        fds.pop_back();
        QTRY_COMPARE(host.waitingCount(), flood - 1);

        // The waits of the first refusal and the second, each counted from its refusal.
        for (const qint64 wait : {LoginBackoff::waitAfter(1), LoginBackoff::waitAfter(2)}) {
            const int judged = worker.judged.load();
            now += wait - 1;
            QTest::qWait(3 * LoginLobby::SweepMs);
            QCOMPARE(worker.judged.load(), judged);
            now += 1;
            QTRY_COMPARE(worker.judged.load(), judged + 1);
            QCOMPARE(host.heldCount(), host.waitingCount());
        }
        QCOMPARE(host.waitingCount(), flood - 3);
        // No login ever reached a channel.
        QCOMPARE(host.channelCount(), 0);
        QCOMPARE(worker.frames.load(), 0);
        for (int fd : fds)
            ::close(fd);
        host.close();
    }

    // A connection counts against the bounds of unadmitted connections from its lobby to its
    // thread, whatever its first frame: past a bound the idlest is closed at once, in the lobby or
    // in its thread, while the link clock stands (not at its thread's next time limit). A thread
    // started for another command than a login is not given up for a newcomer: the newcomer is
    // closed when only such threads are in its way, and they take at most half the places. One
    // pushed out that sends a command before the lobby has closed it gets no thread: its command is
    // never read.
    void everyFirstFrameCountsAgainstTheBounds_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("perAddress");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("threadsStay");
        // What the first connections send as the newcomers come, before the lobby looks again.
        QTest::addColumn<QByteArray>("then");
        const QByteArray handsUp = hex("0008 0000001f 00000001");
        const QByteArray login = hex("000c 00000001 0000004d 00000000");
        const QByteArray keepAlive = hex("0008 00000000 00000000");
        QTest::newRow("raised hands from one address: the newcomers go")
            << handsUp << 1 << 0 << 3 << 3 << 3 << true << QByteArray();
        QTest::newRow("raised hands from many addresses: half threads, the idlest waiting go")
            << handsUp << 12 << 6 << 0 << 6 << 3 << true << QByteArray();
        QTest::newRow("logins not admitted from one address: the idlest go")
            << login << 1 << 0 << 3 << 3 << 3 << false << QByteArray();
        QTest::newRow("keep-alives from many addresses: the idlest go")
            << keepAlive << 12 << 5 << 0 << 5 << 0 << false << QByteArray();
        QTest::newRow("keep-alives, then raised hands from those pushed out: closed unread")
            << keepAlive << 12 << 5 << 0 << 5 << 0 << false << handsUp;
    }

    void everyFirstFrameCountsAgainstTheBounds()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, sources);
        QFETCH(int, total);
        QFETCH(int, perAddress);
        QFETCH(int, kept);
        QFETCH(int, threads);
        QFETCH(bool, threadsStay);
        QFETCH(QByteArray, then);
        const int connections = 12;
        std::atomic<qint64> now{1000};
        CountingWorker worker;
        SeatHost host(&worker, [&now] { return now.load(); });
        host.setPendingLimits(total, perAddress);
        QVERIFY(host.listen(QStringLiteral("127.0.0.1"), 0));
        std::vector<int> fds;
        const auto open = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const QByteArray from = QStringLiteral("127.0.1.%1").arg(1 + int(fds.size()) % sources).toLatin1();
                const int fd = connectTo(host.port(), from.constData());
                QVERIFY(fd >= 0);
                QVERIFY(sendAll(fd, first));
                fds.push_back(fd);
            }
        };
        // The first ones settle in their threads (or the lobby) before the others come.
        open(kept);
        QTRY_COMPARE_WITH_TIMEOUT(worker.frames.load(), threads, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(host.waitingCount(), kept - threads, 10000);
        open(connections - kept);
        // This thread is the server's: the newcomers are taken (and push the first ones out) in the
        // same turn in which these bytes are seen.
        if (!then.isEmpty()) {
            for (int i = 0; i < kept; ++i)
                QVERIFY(sendAll(fds[size_t(i)], then));
        }
        const auto closed = [&fds] {
            return int(std::count_if(fds.begin(), fds.end(), [](int fd) { return closedByServer(fd); }));
        };
        QTRY_COMPARE(closed(), connections - kept);
        QCOMPARE(host.pendingCount(), kept);
        QTRY_COMPARE(host.channelCount() + host.waitingCount(), kept);
        QCOMPARE(host.channelCount(), threads);
        for (int i = 0; i < threads; ++i)
            QCOMPARE(!closedByServer(fds[size_t(i)]), threadsStay);
        // What those pushed out sent later was never read.
        if (!then.isEmpty())
            QCOMPARE(worker.frames.load(), threads);
        QCOMPARE(now.load(), qint64(1000));
        for (int fd : fds)
            ::close(fd);
        host.close();
    }

    // Connections that begin with anything but a login share UnadmittedThreads threads; the others
    // wait in the lobby, in their place in the pool, until a thread is free. A login still goes on
    // at once, and the admission time on the link's clock ends the waits and the threads alike.
    void otherFirstFramesShareFewThreads()
    {
        const int waiting = 3;
        const int hands = WireConst::UnadmittedThreads + waiting;
        std::atomic<qint64> now{1000};
        CountingWorker worker;
        SeatHost host(&worker, [&now] { return now.load(); });
        host.setPendingLimits(4 * hands, 0);
        host.setMaxCheckWait(20);
        QVERIFY(host.listen(QStringLiteral("127.0.0.1"), 0));
        std::vector<int> fds;
        for (int i = 0; i < hands; ++i) {
            const int fd = connectTo(host.port());
            QVERIFY(fd >= 0);
            QVERIFY(sendAll(fd, hex("0008 0000001f 00000001")));
            fds.push_back(fd);
        }
        QTRY_COMPARE_WITH_TIMEOUT(host.channelCount() + host.heldCount(), hands, 10000);
        QTRY_COMPARE(worker.frames.load(), WireConst::UnadmittedThreads);
        QCOMPARE(host.channelCount(), WireConst::UnadmittedThreads);
        QCOMPARE(host.pendingCount(), hands);

        const int login = connectTo(host.port());
        QVERIFY(login >= 0);
        QVERIFY(sendAll(login, hex("000c 00000001 0000004d 00000000")));
        QTRY_COMPARE(worker.frames.load(), WireConst::UnadmittedThreads + 1);
        QCOMPARE(host.channelCount(), WireConst::UnadmittedThreads + 1);
        QCOMPARE(host.heldCount(), waiting);

        // The login's thread counts among them until its seat is admitted: of the first two
        // connections, which had threads, the one that ends first leaves none to the waiting ones.
        ::close(fds.front());
        fds.erase(fds.begin());
        QTRY_COMPARE(host.channelCount(), WireConst::UnadmittedThreads);
        ::close(fds.front());
        fds.erase(fds.begin());
        QTRY_COMPARE(worker.frames.load(), WireConst::UnadmittedThreads + 2);
        QCOMPARE(host.heldCount(), waiting - 1);
        QCOMPARE(host.channelCount(), WireConst::UnadmittedThreads);

        now += WireConst::AdmitWithinMs + 1;
        QTRY_COMPARE(host.waitingCount(), 0);
        QTRY_COMPARE(host.channelCount(), 0);
        QCOMPARE(host.pendingCount(), 0);
        for (int fd : fds) {
            QTRY_VERIFY(closedByServer(fd));
            ::close(fd);
        }
        ::close(login);
        host.close();
    }

    // A login longer than any frame of the link is not waited for: the lobby closes it unread,
    // asks no one, and the address's next login waits for its back-off.
    void overlongLoginIsClosedUnread()
    {
        std::atomic<qint64> now{1000};
        RefusingWorker worker;
        SeatHost host(&worker, [&now] { return now.load(); });
        host.setPendingLimits(8, 0);
        QVERIFY(host.listen(QStringLiteral("127.0.0.1"), 0));
        const int overlong = connectTo(host.port(), "127.0.0.5");
        QVERIFY(overlong >= 0);
        QVERIFY(sendAll(overlong, hex("ea5e 00000001 0000004d")));
        QTRY_VERIFY(closedByServer(overlong));
        ::close(overlong);
        const int next = connectTo(host.port(), "127.0.0.5");
        QVERIFY(next >= 0);
        QVERIFY(sendAll(next, hex("000c 00000001 0000004d 00000000")));
        QTRY_COMPARE(host.heldCount(), 1);
        QCOMPARE(worker.judged.load(), 0);
        QCOMPARE(worker.frames.load(), 0);
        QCOMPARE(host.channelCount(), 0);
        ::close(next);
        host.close();
    }

    // A connection whose frame has only begun is not looked at again until the rest has come: a
    // peer that sends part of a frame and stops does not keep the server's thread turning. Then a
    // login goes on to its channel, and the frames after it (a short one too) reach the channel;
    // a peer that ends instead is let go at once.
    void partOfAFrameWaitsUnlooked_data()
    {
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("login");
        const QByteArray login = hex("000c 00000001 0000004d 00000000");
        QTest::newRow("one byte of a length") << login.left(1) << login.mid(1) << true;
        QTest::newRow("half a head") << login.left(6) << login.mid(6) << true;
        QTest::newRow("a login's head") << login.left(10) << login.mid(10) << true;
        QTest::newRow("half a keep-alive command") << hex("0008 0000") << hex("0000 00000000") << false;
        QTest::newRow("a login's head, then the end") << login.left(10) << QByteArray() << false;
    }

    void partOfAFrameWaitsUnlooked()
    {
        QFETCH(QByteArray, part);
        QFETCH(QByteArray, rest);
        QFETCH(bool, login);
        std::atomic<qint64> now{1000};
        CountingWorker worker;
        SeatHost host(&worker, [&now] { return now.load(); });
        host.setPendingLimits(8, 0);
        QVERIFY(host.listen(QStringLiteral("127.0.0.1"), 0));
        LobbyWakes wakes(host.socketDescriptor());
        const int fd = connectTo(host.port());
        QVERIFY(fd >= 0);
        QVERIFY(sendAll(fd, part));
        QTRY_COMPARE(host.waitingCount(), 1);
        QTest::qWait(LoginLobby::SweepMs);
        QCOMPARE(wakes.count, 0);

        if (rest.isEmpty()) {
            ::shutdown(fd, SHUT_WR);
            QTRY_COMPARE(host.waitingCount(), 0);
            QTRY_VERIFY(closedByServer(fd));
        } else {
            QVERIFY(sendAll(fd, rest));
            QTRY_COMPARE(worker.frames.load(), login ? 1 : 0);
            QTRY_COMPARE(wakes.count, 1);
        }
        QTest::qWait(LoginLobby::SweepMs);
        QVERIFY2(wakes.count <= 1, qPrintable(QString::number(wakes.count)));
        if (!rest.isEmpty()) {
            // A frame shorter than a head, which the channel reads as unreadable.
            QVERIFY(sendAll(fd, hex("0003 000000")));
            QTRY_COMPARE(worker.frames.load(), login ? 2 : 1);
            QCOMPARE(host.waitingCount(), 0);
        }
        QCOMPARE(host.channelCount(), rest.isEmpty() ? 0 : 1);
        ::close(fd);
        host.close();
    }
};

QTEST_GUILESS_MAIN(tst_SeatHost)
#include "tst_SeatHost.moc"
