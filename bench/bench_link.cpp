// bench-libs: net core platform
// The central's control link under a class: a full class (10 x 10, 100 seats) and a half class
// (50 seats) log in at once over real sockets, then stay silent with keep-alives. The central
// runs in a child process of its own so that its CPU, threads and memory are its alone: the link
// server, the UDP receiver, the announcer and the discovery as the program runs them, and a tick
// that empties the seats' inbound rings when the link queues a command (the session's tick while
// no round runs), and a seat-chart lookup per login that queries a record store as the program's
// does for a key it has not cached. The seats are plain sockets driven from one thread of this process. Then 100
// idle seats as the program runs them: each a seat link (SeatLinkWorker, with its sender), all in
// a second child process, logged in to the central and silent but for their keep-alives; both
// processes' CPU and wake-ups. Every seat connects from an address of its own (127.0.1.x), as in
// a classroom: the central lets only a few connections of one address wait for admission; and
// from there it announces itself every 3 s, as every instance of the program does, so the central
// hears 100 announcements every 3 s (the class login burst has no announcing seats).
// A figure counts only when every seat was admitted (linked). Last, wrong-password logins: a
// hostile host keeps four connections per address sending a login with a wrong password, each
// coming straight back as soon as the central closes it, from 1, 60, 1 000 and 2 200 addresses
// (127.2.x.y; more than the central remembers refused addresses of), against a central of 50 seats
// with a password; what the central spends meanwhile (CPU, threads, descriptors) and how long
// real seats from other addresses take to log in with the right one. Run it inside
// scripts/netns.sh.
//   usage: bench_link [--idle SECONDS (30)] [--flood SECONDS (20)] [--flood-addresses 1,60,1000,2200]
//                     [--flood-rate PER_SECOND (0: no bound)] [--base PATH]
// --idle 0 leaves out the class and idle tables; --flood-rate holds both codes to the same load. --base names a bench_link built from the code to
// compare with; its processes run first, on the same seats and the same machine, in the same run.
#include "RawSeatLink.h"

#include "net/boxes/CallbackCoopName.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/CallbackSignIn.h"
#include "net/boxes/CallbackState.h"
#include "net/boxes/CallbackVorelind.h"
#include "net/wire/CommandFactory.h"
#include "net/boxes/ContextChannel.h"
#include "net/discovery/DnsAnnouncement.h"
#include "net/discovery/DnsCaster.h"
#include "net/discovery/DnsDiscovery.h"
#include "net/discovery/IDnsHost.h"
#include "net/discovery/IDnsHostData.h"
#include "net/discovery/IDnsObserver.h"
#include "net/link/ISeatClocker.h"
#include "net/link/ISeatDispatch.h"
#include "net/link/ISeatFile.h"
#include "net/link/ISeatLimit.h"
#include "net/wire/LoginCommand.h"
#include "net/link/ISeatAgent.h"
#include "net/link/SeatHostWorker.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/SeatComData.h"
#include "net/wire/WireConst.h"
#include "platform/NetworkAdapters.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr quint32 VersionHigh = (1u << 16) | 6u;
constexpr quint32 VersionLow = 2u << 16;
constexpr int LoginDeadlineMs = 15000;

// The address seat i (from 0) connects from.
QString seatAddress(int i)
{
    return QStringLiteral("127.0.1.%1").arg(1 + i);
}

// ---- the central (child process) ----

// The session's tick while no round runs: it sleeps until the link queues a seat's command, then
// empties the inbound rings in the GUI thread.
struct IdleTick : ISeatDispatch
{
    void dispatch() override {}
    void instruct() override {}
    void commandQueued() override
    {
        if (!due.exchange(true))
            QMetaObject::invokeMethod(qApp, [this] { run(); }, Qt::QueuedConnection);
    }
    const RoutedCodes &tickRoutes() const override { return routes; }
    void run();

    CommandRoutes<> routes;
    std::atomic<bool> due{false};
    std::function<void()> drain;
};

void IdleTick::run()
{
    due = false;
    if (drain)
        drain();
}

// The central's seat-chart lookup as the program makes it for a key it has not cached: a
// connection of the calling thread's own to the record store, one query, closed again.
struct ChartStore : ISeatFile
{
    ChartStore()
    {
        const QString name = QStringLiteral("charts_setup");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(dir.filePath(QStringLiteral("records.db")));
            if (db.open())
                QSqlQuery(db).exec(QStringLiteral("create table history (title text, type int, content text)"));
        }
        QSqlDatabase::removeDatabase(name);
    }
    int fileOfIdentity(const QString &key) override
    {
        const QString name = QStringLiteral("charts_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
        int revision = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(dir.filePath(QStringLiteral("records.db")));
            QSqlQuery query(db);
            if (db.open() && query.prepare(QStringLiteral("select content from history where type = 3 and title = :title"))) {
                query.bindValue(QStringLiteral(":title"), key);
                if (query.exec() && query.next())
                    revision = query.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return revision;
    }
    QTemporaryDir dir;
};
struct Clocker : ISeatClocker
{
    qint64 identity() override { return 20261214150102123LL; }
    qint64 clockMSecs() override { return 1700000000000LL + clock.elapsed(); }
    QElapsedTimer clock;
};
struct NoLimit : ISeatLimit
{
    bool isIpLimited() override { return false; }
    bool matchIp(const QString &) override { return true; }
    bool isMacLimited() override { return false; }
    bool matchMac(const QString &) override { return true; }
};
struct Seat
{
    NoLimit limit;
    ContextChannel context;
    CallbackDirect direct;
    CallbackVorelind vorelind;
    CallbackState state;
    CallbackCoopName coopName;
    CallbackSignIn signIn;
};

// The central's network part as the announcer reads it: the link server's seats and a chart of the
// class.
struct AnnouncedHost : IDnsHost, IDnsHostData
{
    AnnouncedHost(SeatHostWorker &worker, int rows, int columns) : worker(worker), rows(rows), columns(columns) {}
    quint16 dnsFilePort() override { return 40001; }
    void dnsFillSeats(DnsSeatInfo &info) override { worker.collectSeats(info.occupiedSeats, info.freeSeats); }
    QString dnsNetCardAddress() override { return worker.hostAddress(); }
    quint16 dnsSeatPort() override { return worker.seatPort(); }
    bool dnsPasswordRequired() override { return false; }
    void dnsStoreSeatFile(const QByteArray &blob, int, DnsSeatInfo &info) override
    {
        const QByteArray key = QCryptographicHash::hash(blob, QCryptographicHash::Md5)
            + QCryptographicHash::hash(blob, QCryptographicHash::Sha256);
        std::memcpy(info.seatFileKey, key.constData(), size_t(key.size()));
    }
    qint64 batch() override { return 1; }
    int seatFileRevision() override { return 1; }
    QByteArray seatFileData() override
    {
        SeatComData chart;
        chart.rowCount = rows;
        chart.columnCount = columns;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c)
                chart.seats.append(SeatData(r, c, QStringLiteral("seat %1-%2").arg(r).arg(c)));
        return chart.toByteArray();
    }
    int rowCount() override { return rows; }
    int columnCount() override { return columns; }

    SeatHostWorker &worker;
    int rows;
    int columns;
};

struct NoObserver : IDnsObserver
{
    void onAnnouncement(const QList<DnsAnnouncement *> &) override {}
};

// Announcements go out from one address (the machine's adapter in a classroom).
struct CastFrom : INetworkAdapters
{
    explicit CastFrom(const QString &address) : address(address) {}
    QList<QHostAddress> castAddresses() const override { return {address}; }
    QHostAddress address;
};

// A seat's instance runs no session: it announces the plain form.
struct NoSession : IDnsHost, IDnsHostData
{
    quint16 dnsFilePort() override { return 0; }
    void dnsFillSeats(DnsSeatInfo &) override {}
    QString dnsNetCardAddress() override { return QString(); }
    quint16 dnsSeatPort() override { return 0; }
    bool dnsPasswordRequired() override { return false; }
    void dnsStoreSeatFile(const QByteArray &, int, DnsSeatInfo &) override {}
    qint64 batch() override { return 0; }
    int seatFileRevision() override { return 0; }
    QByteArray seatFileData() override { return QByteArray(); }
    int rowCount() override { return 0; }
    int columnCount() override { return 0; }
};

int runCentral(int rows, int columns, const QString &password)
{
    IdleTick dispatch;
    ChartStore files;
    Clocker clocker;
    clocker.clock.start();
    std::vector<std::unique_ptr<Seat>> seats;
    SeatHostWorker worker(VersionHigh, VersionLow);
    worker.setDispatch(&dispatch);
    if (!password.isEmpty())
        worker.setPassword(password);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            seats.emplace_back(new Seat);
            Seat &s = *seats.back();
            worker.addSeat(SeatPosition(quint8(r), quint8(c)), &s.limit, &s.context, &s.direct, &s.vorelind, &s.state,
                           &s.coopName, &s.signIn);
        }
    }
    worker.start(QStringLiteral("127.0.0.1"), quint8(rows), quint8(columns), &clocker, &files);
    while (worker.seatPort() == 0)
        QThread::msleep(5);
    std::printf("port %u\n", unsigned(worker.seatPort()));
    std::fflush(stdout);
    dispatch.drain = [&seats] {
        for (auto &s : seats)
            while (BasicCommand *c = s->context.inbound().pop())
                delete c;
    };
    // Both roles of the program hear the discovery group, announce and listen for announcements.
    const QUuid instance = QUuid::createUuid();
    TransUdper udper(true);
    udper.start(QString::fromLatin1(WireConst::DiscoveryGroup), QStringLiteral("0.0.0.0"), WireConst::DiscoveryPort, 0,
                true);
    AnnouncedHost host(worker, rows, columns);
    DnsCaster caster(instance, AppVersion(1, 6, 2, 0), std::make_unique<CastFrom>(QStringLiteral("127.0.0.1")));
    caster.setHost(&host, &host);
    caster.start();
    DnsDiscovery discovery(instance, &udper);
    NoObserver observer;
    discovery.addObserver(&observer);
    discovery.start();
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
        char byte;
        if (::read(0, &byte, 1) <= 0)
            QCoreApplication::quit();
    });
    QCoreApplication::exec();
    discovery.stop();
    caster.stop();
    udper.stop();
    worker.stop();
    worker.clearSeats();
    return 0;
}

// ---- the seat links (child process) ----

// The seat tick's table routes nothing here: the links drop what the central sends but the login.
struct ReadyAgent : ISeatAgent
{
    int refreshSeatKey() override { return 0; }
    quint16 fileReceivePort() override { return 40001; }
    bool ready() override { return true; }
    const RoutedCodes &tickRoutes() const override { return routes; }
    CommandRoutes<> routes;
};

// Logs every seat of the class in over its own seat link, prints "linked N" once all are in (or
// the deadline passed), and keeps them linked until its standard input closes.
int runSeatLinks(quint16 port, int rows, int columns)
{
    ReadyAgent agent;
    NoSession noSession;
    std::vector<std::unique_ptr<SeatLinkWorker>> links;
    // Every instance announces itself every 3 s, a seat's the plain form: the central hears them.
    std::vector<std::unique_ptr<DnsCaster>> casters;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            links.emplace_back(new SeatLinkWorker(VersionHigh, VersionLow));
            const QString address = seatAddress(int(links.size()) - 1);
            links.back()->setLocalAddress(address);
            casters.emplace_back(new DnsCaster(QUuid::createUuid(), AppVersion(1, 6, 2, 0),
                                               std::make_unique<CastFrom>(address)));
            casters.back()->setHost(&noSession, &noSession);
            // Seats start at different moments: their announcements spread over the period.
            DnsCaster *caster = casters.back().get();
            QTimer::singleShot(int(casters.size()) * WireConst::CastIntervalMs / (rows * columns), caster,
                               [caster] { caster->start(); });
            links.back()->begin(&agent, QStringLiteral("127.0.0.1"), port, r, c, false, QString());
        }
    }
    // The seat tick's part: the events the links queue are taken, once all are in and at the end.
    const auto drain = [&links] {
        for (auto &link : links)
            while (BasicCommand *event = link->takeEvent())
                delete event;
    };
    QElapsedTimer since;
    since.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        int linked = 0;
        for (auto &link : links)
            linked += link->loginStatus() == SeatLinkWorker::LoggedIn ? 1 : 0;
        drain();
        if (linked < int(links.size()) && since.elapsed() < LoginDeadlineMs)
            return;
        poll.stop();
        std::printf("linked %d\n", linked);
        std::fflush(stdout);
    });
    poll.start(100);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
        char byte;
        if (::read(0, &byte, 1) <= 0)
            QCoreApplication::quit();
    });
    QCoreApplication::exec();
    for (auto &caster : casters)
        caster->stop();
    for (auto &link : links)
        link->end();
    drain();
    return 0;
}

// ---- the seats (this process) ----

struct Child
{
    pid_t pid = -1;
    int toChild = -1;
    quint16 port = 0; // the central's seat port
    int linked = 0;   // the seat links' logins
};

// Starts exe with the arguments and returns the child with the first line it printed read by
// `scan` (the pipe to its standard input stays open until finish).
template <typename Scan>
Child spawn(const std::string &exe, const std::vector<std::string> &arguments, Scan scan)
{
    Child c;
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return c;
    c.pid = ::fork();
    if (c.pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[1]);
        ::close(out[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 2);
        std::vector<char *> argv{const_cast<char *>(exe.c_str())};
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    c.toChild = in[1];
    FILE *reply = ::fdopen(out[0], "r");
    if (reply) {
        scan(reply, c);
        std::fclose(reply);
    }
    return c;
}

using Central = Child;

Central launch(const std::string &exe, int rows, int columns, const std::string &password = std::string())
{
    std::vector<std::string> arguments{"--central", std::to_string(rows), std::to_string(columns)};
    if (!password.empty())
        arguments.push_back(password);
    return spawn(exe, arguments, [](FILE *reply, Child &c) {
        unsigned port = 0;
        if (std::fscanf(reply, "port %u", &port) == 1)
            c.port = quint16(port);
    });
}

Child launchSeatLinks(const std::string &exe, quint16 port, int rows, int columns)
{
    return spawn(exe, {"--seats", std::to_string(port), std::to_string(rows), std::to_string(columns)},
                 [](FILE *reply, Child &c) {
                     int linked = 0;
                     if (std::fscanf(reply, "linked %d", &linked) == 1)
                         c.linked = linked;
                 });
}

void finish(Central &c)
{
    if (c.toChild >= 0)
        ::close(c.toChild);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(c.pid, &status, WNOHANG) == c.pid)
            return;
        QThread::msleep(50);
    }
    ::kill(c.pid, SIGKILL);
    ::waitpid(c.pid, &status, 0);
}

// CPU time of every thread of the process, in nanoseconds.
qint64 cpuNs(pid_t pid)
{
    qint64 total = 0;
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(base + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

// Voluntary context switches (sleeps that ended) of every thread of the process.
qint64 wakeUps(pid_t pid)
{
    qint64 total = 0;
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(base + QLatin1Char('/') + task + QStringLiteral("/status"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(24).trimmed().toLongLong();
    }
    return total;
}

qint64 statusField(pid_t pid, const char *name)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(int(std::strlen(name))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

using RawSeatLink::keepAliveFrame;
using RawSeatLink::loginFrame;

struct SeatSocket
{
    int fd = -1;
    int row = 0;
    int column = 0;
    bool connected = false;
    bool answered = false;
    bool admitted = false;
    bool closed = false;
    qint64 answerNs = 0;
    QByteArray buffer;
};

bool sendAll(int fd, const QByteArray &bytes)
{
    int done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

// Reads what arrived; returns the codes of the whole frames.
std::vector<quint32> readFrames(SeatSocket &s, std::vector<QByteArray> *frames = nullptr)
{
    std::vector<QByteArray> got;
    if (!RawSeatLink::readFrames(s.fd, s.buffer, got))
        s.closed = true;
    std::vector<quint32> codes;
    for (const QByteArray &frame : got) {
        codes.push_back(RawSeatLink::codeOf(frame));
        if (frames)
            frames->push_back(frame);
    }
    return codes;
}

struct Figures
{
    int seats = 0;
    int admitted = 0;
    int firstAttempt = 0;
    double p50Ms = 0;
    double p95Ms = 0;
    double maxMs = 0;
    double loginCpuMs = 0;
    double idleCpuPercent = 0;
    double idleWakeUps = 0;
    qint64 threads = 0;
    qint64 rssKb = 0;
};

Figures measure(const std::string &exe, int rows, int columns, int idleSeconds)
{
    Figures f;
    f.seats = rows * columns;
    Central central = launch(exe, rows, columns);
    if (central.port == 0) {
        std::fprintf(stderr, "central did not start: %s\n", exe.c_str());
        finish(central);
        return f;
    }
    QThread::msleep(300);
    const qint64 cpuBefore = cpuNs(central.pid);

    std::vector<SeatSocket> seats(size_t(f.seats));
    QElapsedTimer clock;
    clock.start();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(central.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < f.seats; ++i) {
        SeatSocket &s = seats[size_t(i)];
        s.row = 1 + i / columns;
        s.column = 1 + i % columns;
        s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, qPrintable(seatAddress(i)), &from.sin_addr);
        ::bind(s.fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
        ::connect(s.fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    int pending = f.seats;
    while (pending > 0 && clock.elapsed() < LoginDeadlineMs) {
        std::vector<pollfd> fds;
        for (const SeatSocket &s : seats)
            fds.push_back(pollfd{s.fd, short(s.answered || s.closed ? 0 : (s.connected ? POLLIN : POLLOUT)), 0});
        ::poll(fds.data(), fds.size(), 50);
        for (size_t i = 0; i < seats.size(); ++i) {
            SeatSocket &s = seats[i];
            if (s.answered || s.closed || !fds[i].revents)
                continue;
            if (!s.connected) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0 || !sendAll(s.fd, loginFrame(s.row, s.column))) {
                    s.closed = true;
                    --pending;
                    continue;
                }
                s.connected = true;
                continue;
            }
            std::vector<QByteArray> frames;
            const std::vector<quint32> codes = readFrames(s, &frames);
            for (size_t c = 0; c < codes.size(); ++c) {
                if (codes[c] != WireConst::LoginResult || s.answered)
                    continue;
                LoginResultCommand result;
                s.answered = true;
                s.answerNs = clock.nsecsElapsed();
                s.admitted = CommandFactory::readFrame(result, reinterpret_cast<const uint8_t *>(frames[c].constData()),
                                                      frames[c].size())
                             && result.result > 0;
                --pending;
            }
            if (s.closed && !s.answered)
                --pending;
        }
    }
    // What the central spent on the burst: accepting, admitting, threads, first flushes.
    QThread::msleep(500);
    f.loginCpuMs = double(cpuNs(central.pid) - cpuBefore) / 1e6;

    std::vector<double> latencies;
    for (SeatSocket &s : seats) {
        if (!s.admitted)
            continue;
        ++f.admitted;
        latencies.push_back(double(s.answerNs) / 1e6);
        tcp_info info{};
        socklen_t length = sizeof info;
        if (::getsockopt(s.fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_total_retrans == 0)
            ++f.firstAttempt;
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        const auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, size_t(q * double(latencies.size())))]; };
        f.p50Ms = at(0.50);
        f.p95Ms = at(0.95);
        f.maxMs = latencies.back();
    }

    // Silence: the seats only send their keep-alive every 12 s, as a seat does.
    const qint64 idleCpu = cpuNs(central.pid);
    const qint64 idleWakes = wakeUps(central.pid);
    QElapsedTimer idle;
    idle.start();
    qint64 nextKeepAlive = 0;
    while (idle.elapsed() < qint64(idleSeconds) * 1000) {
        if (idle.elapsed() >= nextKeepAlive) {
            for (SeatSocket &s : seats)
                if (s.admitted && !s.closed)
                    sendAll(s.fd, keepAliveFrame());
            nextKeepAlive += WireConst::KeepAliveAfterMs;
        }
        std::vector<pollfd> fds;
        for (const SeatSocket &s : seats)
            fds.push_back(pollfd{s.fd, short(s.closed ? 0 : POLLIN), 0});
        ::poll(fds.data(), fds.size(), 200);
        for (size_t i = 0; i < seats.size(); ++i)
            if (fds[i].revents)
                readFrames(seats[i]);
    }
    const double idleNs = double(idle.nsecsElapsed());
    f.idleCpuPercent = 100.0 * double(cpuNs(central.pid) - idleCpu) / idleNs;
    f.idleWakeUps = double(wakeUps(central.pid) - idleWakes) / (idleNs / 1e9);
    f.threads = statusField(central.pid, "Threads:");
    f.rssKb = statusField(central.pid, "VmRSS:");
    int stillLinked = 0;
    for (SeatSocket &s : seats) {
        stillLinked += s.admitted && !s.closed ? 1 : 0;
        ::close(s.fd);
    }
    if (stillLinked != f.admitted)
        std::fprintf(stderr, "%d of %d seats lost their link while idle\n", f.admitted - stillLinked, f.admitted);
    finish(central);
    return f;
}

// ---- wrong-password logins ----

constexpr int FloodPerAddress = 4;
// Real seats that log in while the flood lasts, one after another, each from an address of its own.
constexpr int FloodSeats = 4;

// Flood address i (from 0): 127.2.0.1 on, 250 to a third byte, beside the seats' 127.0.1.x.
QString floodAddress(int i)
{
    return QStringLiteral("127.2.%1.%2").arg(i / 250).arg(1 + i % 250);
}

// Open descriptors of the process.
qint64 openDescriptors(pid_t pid)
{
    return qint64(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                      .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                      .size());
}

// A non-blocking connection from `from` to the central's seat port.
int connectFrom(const QString &from, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, qPrintable(from), &source.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    return fd;
}

struct FloodFigures
{
    int addresses = 0;
    double attemptsPerSecond = 0;
    double refusalsPerSecond = 0;
    double cpuPercent = 0;
    double meanThreads = 0;
    qint64 peakThreads = 0;
    qint64 peakDescriptors = 0;
    int seatsAdmitted = 0;
    double seatLoginMs = -1; // the slowest admitted seat's; -1: none admitted
};

// One real seat's login during the flood: it connects and sends its login as a seat does.
struct FloodSeat
{
    SeatSocket socket;
    qint64 startNs = 0;
    double loginMs = -1;
};

// `rate`: new connections a second at most (0: each comes back as soon as the central closes it).
FloodFigures measureFlood(const std::string &exe, int addresses, int seconds, int rate)
{
    FloodFigures f;
    f.addresses = addresses;
    Central central = launch(exe, 5, 10, "pw");
    if (central.port == 0) {
        std::fprintf(stderr, "central did not start: %s\n", exe.c_str());
        finish(central);
        return f;
    }
    QThread::msleep(300);
    const QByteArray wrong = loginFrame(1, 1, QStringLiteral("wrong"));
    std::vector<SeatSocket> flood(size_t(addresses * FloodPerAddress));
    qint64 attempts = 0;
    qint64 refusals = 0;
    const auto open = [&](size_t i) {
        SeatSocket &s = flood[i];
        s = SeatSocket();
        s.fd = connectFrom(floodAddress(int(i) / FloodPerAddress), central.port);
        ++attempts;
    };
    for (size_t i = 0; i < flood.size(); ++i)
        open(i);
    // Closed connections waiting for the rate to let them come back.
    std::vector<size_t> closed;

    // The real seats log in at a fifth, two fifths... of the flood, each to a seat of its own.
    std::vector<FloodSeat> seats(FloodSeats);
    const qint64 cpuBefore = cpuNs(central.pid);
    qint64 threadSum = 0;
    int samples = 0;
    qint64 nextSample = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds) * 1000) {
        while (!closed.empty() && (rate <= 0 || attempts - qint64(flood.size()) < rate * clock.elapsed() / 1000)) {
            open(closed.back());
            closed.pop_back();
        }
        for (int k = 0; k < FloodSeats; ++k) {
            FloodSeat &seat = seats[size_t(k)];
            if (seat.socket.fd < 0 && clock.elapsed() >= qint64(seconds) * 1000 * (k + 1) / (FloodSeats + 1)) {
                seat.socket.fd = connectFrom(seatAddress(k), central.port);
                seat.socket.column = 1 + k;
                seat.startNs = clock.nsecsElapsed();
            }
        }
        std::vector<pollfd> fds;
        for (const SeatSocket &s : flood)
            fds.push_back(pollfd{s.fd, short(s.connected ? POLLIN : POLLOUT), 0});
        for (const FloodSeat &seat : seats) {
            const SeatSocket &s = seat.socket;
            const bool waiting = s.fd >= 0 && !s.answered && !s.closed;
            fds.push_back(pollfd{waiting ? s.fd : -1, short(s.connected ? POLLIN : POLLOUT), 0});
        }
        ::poll(fds.data(), fds.size(), 20);
        for (size_t i = 0; i < flood.size(); ++i) {
            SeatSocket &s = flood[i];
            if (s.fd < 0 || !fds[i].revents)
                continue;
            if (!s.connected) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error == 0 && sendAll(s.fd, wrong)) {
                    s.connected = true;
                    continue;
                }
                s.closed = true;
            } else {
                for (quint32 code : readFrames(s))
                    refusals += code == WireConst::LoginResult ? 1 : 0;
            }
            if (s.closed) {
                ::close(s.fd);
                s.fd = -1;
                closed.push_back(i);
            }
        }
        for (size_t k = 0; k < seats.size(); ++k) {
            FloodSeat &seat = seats[k];
            SeatSocket &s = seat.socket;
            if (!fds[flood.size() + k].revents)
                continue;
            if (!s.connected) {
                s.connected = sendAll(s.fd, loginFrame(1, s.column, QStringLiteral("pw")));
                s.closed = !s.connected;
                continue;
            }
            std::vector<QByteArray> frames;
            const std::vector<quint32> codes = readFrames(s, &frames);
            for (size_t c = 0; c < codes.size(); ++c) {
                LoginResultCommand result;
                if (codes[c] == WireConst::LoginResult
                    && CommandFactory::readFrame(result, reinterpret_cast<const uint8_t *>(frames[c].constData()),
                                                 frames[c].size())) {
                    s.answered = true;
                    if (result.result > 0)
                        seat.loginMs = double(clock.nsecsElapsed() - seat.startNs) / 1e6;
                }
            }
        }
        if (clock.elapsed() >= nextSample) {
            nextSample += 100;
            const qint64 threads = statusField(central.pid, "Threads:");
            threadSum += threads;
            ++samples;
            f.peakThreads = std::max(f.peakThreads, threads);
            f.peakDescriptors = std::max(f.peakDescriptors, openDescriptors(central.pid));
        }
    }
    const double elapsedNs = double(clock.nsecsElapsed());
    f.cpuPercent = 100.0 * double(cpuNs(central.pid) - cpuBefore) / elapsedNs;
    f.attemptsPerSecond = double(attempts) / (elapsedNs / 1e9);
    f.refusalsPerSecond = double(refusals) / (elapsedNs / 1e9);
    f.meanThreads = samples > 0 ? double(threadSum) / samples : 0;
    for (const FloodSeat &seat : seats) {
        if (seat.loginMs < 0)
            continue;
        ++f.seatsAdmitted;
        f.seatLoginMs = std::max(f.seatLoginMs, seat.loginMs);
    }
    for (SeatSocket &s : flood)
        if (s.fd >= 0)
            ::close(s.fd);
    for (FloodSeat &seat : seats)
        if (seat.socket.fd >= 0)
            ::close(seat.socket.fd);
    finish(central);
    return f;
}

void printFloodRow(const char *label, const FloodFigures &f)
{
    const double cpuUsPerAttempt = f.attemptsPerSecond > 0 ? f.cpuPercent * 1e4 / f.attemptsPerSecond : 0;
    std::printf("%-6s %5d %10.0f %10.1f %7.1f %8.1f %9.1f %9lld %8lld %4d/%d %10.1f\n", label, f.addresses,
                f.attemptsPerSecond, f.refusalsPerSecond, f.cpuPercent, cpuUsPerAttempt, f.meanThreads,
                static_cast<long long>(f.peakThreads), static_cast<long long>(f.peakDescriptors), f.seatsAdmitted,
                FloodSeats, f.seatLoginMs);
}

// 100 seat links logged in to the central, then idle: what each side spends.
struct IdleFigures
{
    int linked = 0;
    double centralCpuPercent = 0;
    double centralWakeUps = 0;
    double seatsCpuPercent = 0;
    double seatsWakeUps = 0;
};

IdleFigures measureSeatLinks(const std::string &exe, int rows, int columns, int idleSeconds)
{
    IdleFigures f;
    Central central = launch(exe, rows, columns);
    if (central.port == 0) {
        std::fprintf(stderr, "central did not start: %s\n", exe.c_str());
        finish(central);
        return f;
    }
    Child seats = launchSeatLinks(exe, central.port, rows, columns);
    f.linked = seats.linked;
    // The logins' replays and first keep-alives settle.
    QThread::msleep(2000);
    const qint64 centralCpu = cpuNs(central.pid);
    const qint64 centralWakes = wakeUps(central.pid);
    const qint64 seatsCpu = cpuNs(seats.pid);
    const qint64 seatsWakes = wakeUps(seats.pid);
    QElapsedTimer idle;
    idle.start();
    QThread::msleep(static_cast<unsigned long>(idleSeconds) * 1000);
    const double idleNs = double(idle.nsecsElapsed());
    f.centralCpuPercent = 100.0 * double(cpuNs(central.pid) - centralCpu) / idleNs;
    f.centralWakeUps = double(wakeUps(central.pid) - centralWakes) / (idleNs / 1e9);
    f.seatsCpuPercent = 100.0 * double(cpuNs(seats.pid) - seatsCpu) / idleNs;
    f.seatsWakeUps = double(wakeUps(seats.pid) - seatsWakes) / (idleNs / 1e9);
    finish(seats);
    finish(central);
    return f;
}

void printIdleRow(const char *label, int seats, const IdleFigures &f)
{
    std::printf("%-6s %5d %7d %12.3f %14.1f %10.3f %12.0f %14.2f%s\n", label, seats, f.linked, f.centralCpuPercent,
                f.centralWakeUps, f.seatsCpuPercent, f.seatsWakeUps, f.seatsWakeUps / std::max(1, seats),
                f.linked == seats ? "" : "  (not all linked: no figure)");
}

void printRow(const char *label, const Figures &f)
{
    std::printf("%-6s %5d %8d %9d %8.1f %8.1f %8.1f %9.2f %9.3f %9.1f %7lld %8lld%s\n", label, f.seats, f.admitted,
                f.firstAttempt, f.p50Ms, f.p95Ms, f.maxMs, f.loginCpuMs / std::max(1, f.admitted), f.idleCpuPercent,
                f.idleWakeUps, static_cast<long long>(f.threads), static_cast<long long>(f.rssKb / 1024),
                f.admitted == f.seats ? "" : "  (not all admitted: no figure)");
}

// "1,60,1000": the address counts of the flood rows.
std::vector<int> addressCounts(const char *list)
{
    std::vector<int> counts;
    for (const QString &part : QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (part.toInt() > 0)
            counts.push_back(part.toInt());
    return counts;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--central") == 0) {
        QCoreApplication app(argc, argv);
        return runCentral(std::atoi(argv[2]), std::atoi(argv[3]), argc >= 5 ? QString::fromLocal8Bit(argv[4]) : QString());
    }
    if (argc >= 5 && std::strcmp(argv[1], "--seats") == 0) {
        QCoreApplication app(argc, argv);
        return runSeatLinks(quint16(std::atoi(argv[2])), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    QCoreApplication app(argc, argv);
    int idleSeconds = 30;
    int floodSeconds = 20;
    std::vector<int> floodAddresses{1, 60, 1000, 2200};
    int floodRate = 0;
    std::string base;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--idle") == 0)
            idleSeconds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--flood") == 0)
            floodSeconds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--base") == 0)
            base = argv[i + 1];
        else if (std::strcmp(argv[i], "--flood-addresses") == 0)
            floodAddresses = addressCounts(argv[i + 1]);
        else if (std::strcmp(argv[i], "--flood-rate") == 0)
            floodRate = std::atoi(argv[i + 1]);
    }
    ::signal(SIGPIPE, SIG_IGN);
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string now = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);

    if (idleSeconds > 0) {
        std::printf("Seats log in at once, then stay silent %d s with keep-alives every %d ms.\n", idleSeconds,
                    WireConst::KeepAliveAfterMs);
        std::printf("%-6s %5s %8s %9s %8s %8s %8s %9s %9s %9s %7s %8s\n", "code", "seats", "admitted", "1st try",
                    "p50 ms", "p95 ms", "max ms", "cpu ms/lg", "idle cpu%", "wakes/s", "threads", "rss MiB");
        struct Class { int rows, columns; };
        for (const Class c : {Class{10, 10}, Class{5, 10}}) {
            if (!base.empty())
                printRow("before", measure(base, c.rows, c.columns, idleSeconds));
            printRow("now", measure(now, c.rows, c.columns, idleSeconds));
        }
        std::printf("1st try: admitted without any retransmission (no connection attempt dropped by the kernel).\n"
                    "cpu ms/lg: central CPU over the burst per admitted seat; idle cpu%%: of one core while silent;\n"
                    "wakes/s: the central's threads waking from sleep, per second while silent.\n\n");

        std::printf("100 seat links as the program runs them, logged in, then idle %d s.\n", idleSeconds);
        std::printf("%-6s %5s %7s %12s %14s %10s %12s %14s\n", "code", "seats", "linked", "central cpu%",
                    "central wakes/s", "seats cpu%", "seats wakes/s", "wakes/s a seat");
        if (!base.empty())
            printIdleRow("before", 100, measureSeatLinks(base, 10, 10, idleSeconds));
        printIdleRow("now", 100, measureSeatLinks(now, 10, 10, idleSeconds));
        std::printf("cpu%%: of one core; wakes/s: the threads of the process waking from sleep, per second. The seat\n"
                    "links share one process; a seat's own process adds its session tick (every 10 ms) to them.\n");
    }
    std::printf("\nWrong-password logins for %d s, %d connections per address, each back as soon as it is closed",
                floodSeconds, FloodPerAddress);
    if (floodRate > 0)
        std::printf(" (at most %d new connections a second)", floodRate);
    std::printf(";\n%d real seats log in one after another meanwhile, each from an address of its own.\n", FloodSeats);
    std::printf("%-6s %5s %10s %10s %7s %8s %9s %9s %8s %6s %10s\n", "code", "addrs", "attempts/s", "judged/s", "cpu%",
                "us/att", "threads", "peak thr", "peak fd", "seats", "seat ms");
    for (const int addresses : floodAddresses) {
        if (!base.empty())
            printFloodRow("before", measureFlood(base, addresses, floodSeconds, floodRate));
        printFloodRow("now", measureFlood(now, addresses, floodSeconds, floodRate));
    }
    std::printf("judged/s: refusals the flood received; cpu%%: of one core; us/att: the central's CPU time per\n"
                "connection attempt, in microseconds (the flood comes back as fast as the central lets it go, so\n"
                "a faster central meets more attempts); threads: the central's, mean of\n"
                "samples every 100 ms; seats: the real seats admitted before the flood ended; seat ms: the\n"
                "slowest admitted seat's time from its connect to its admission (-1: none).\n");
    return 0;
}
