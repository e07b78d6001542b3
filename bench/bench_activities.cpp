// bench-libs: classroom_central history net core platform
// A vote under a class: 100 seats (10 x 10, the largest seat map) and 300 seats (15 x 20, three
// classes' worth on one link server) log in at once over real sockets and answer one vote. The
// central runs in a child process of its own (link server, roster, dispatch tick every 20 ms and
// the real vote controller writing its records), so that its threads and memory are its alone;
// the seats are plain sockets driven from one thread of this process. Run it inside
// scripts/netns.sh.
//   usage: bench_activities
// Figures: the time until every seat was admitted; the answer-to-rank latency as a seat sees it
// (its answer 94 sent until its rank 95 arrives) and as the teacher sees it (the link accepting
// the answer until the tick has put the rank on the seat's tile); the longest run of the central
// tick while the answers came in; the central's threads and resident memory.
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/NetHostPart.h"
#include "classroom/central/activities/ResponderModule.h"
#include "classroom/central/session/SeatDispatchService.h"
#include "classroom/central/activities/SignInModule.h"
#include "classroom/central/activities/TrueOrFalseModule.h"
#include "classroom/central/activities/VoteModule.h"
#include "classroom/central/collection/FileCollectionModule.h"
#include "files/distribute/central/FileDistributeHelper.h"
#include "classroom/central/distribution/FileDistributeModule.h"
#include "classroom/central/session/ISessionActivity.h"
#include "core/DbTableHelper.h"
#include "core/MenuArgPart.h"
#include "core/VoteOption_VModel.h"
#include "history/DbCollectionLog.h"
#include "history/HistoryDBModel.h"
#include "history/LogGlobal.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/CommandFactory.h"
#include "net/wire/LoginCommand.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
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
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr quint32 VersionHigh = (1u << 16) | 6u;
constexpr quint32 VersionLow = 2u << 16;
constexpr int DeadlineMs = 20000;
constexpr int Options = 4;

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// ---- the central (child process) ----

int runCentral(int rows, int columns)
{
    QTemporaryDir dir;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(dir.filePath(QStringLiteral("bench.db")));
    db.open();
    {
        DbCollectionLog collection;
        collection.createModels();
        for (BaseDBModel *prototype : collection.models())
            DbTableHelper::syncTable(prototype->tableName(), prototype->metaObject(), db);
        HistoryDBModel history;
        DbTableHelper::syncTable(history.tableName(), history.metaObject(), db);
    }
    db.close();
    LogGlobal log;
    log.setDatabase(db);
    log.resetSession(rows, columns, rows * columns);
    log.beginSession(0, 0, 0);

    SeatHostWorker seatHost(VersionHigh, VersionLow);
    MenuArgPart menuArg(nullptr);
    NetHostPart netHost(nullptr, [] { return quint16(4321); }, &seatHost);
    netHost.setRootFolder(dir.filePath(QStringLiteral("FtpServer")));
    MemberPart roster(&seatHost);
    roster.setLog(&log);
    FileDistributeHelper sender(&seatHost);
    SignInModule signIn(&seatHost, &roster);
    ResponderModule responder(&seatHost, &roster);
    FileDistributeModule distribution(&seatHost, nullptr, &sender, &roster, nullptr);
    VoteModule vote(&seatHost, &roster);
    TrueOrFalseModule trueOrFalse(&seatHost, &roster);
    FileCollectionModule collection(nullptr);
    // The share modules and the watches over seats stream nothing during these rounds: the
    // session runs without them.
    SeatDispatchService service(&sender, &roster, &netHost, &menuArg, &seatHost, &collection);
    for (ISessionActivity *activity : std::initializer_list<ISessionActivity *>{&vote, &responder, &trueOrFalse,
                                                                               &distribution, &signIn})
        service.addActivity(*activity);
    service.setLog(&log);
    vote.runner().setLog(&log);

    std::vector<double> rankMs;
    QList<CentralSeat_VModel *> tiles;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            auto *tile = new CentralSeat_VModel;
            tile->setRow(r);
            tile->setColumn(c);
            tile->setName(QStringLiteral("S%1-%2").arg(r).arg(c));
            QObject::connect(tile, &CentralSeat_VModel::voteTimeChanged, [tile, &rankMs, &log] {
                if (tile->voteRank() > 0)
                    rankMs.push_back(double(log.clockMSecs() - tile->voteTime()));
            });
            tiles << tile;
        }
    }
    roster.setSeats(tiles);
    for (CentralSeat_VModel *tile : tiles) {
        seatHost.addSeat(tile->position(), tile, &tile->context(), &tile->direct(), &tile->vorelind(), &tile->state(),
                         &tile->coopName(), &tile->signIn());
    }
    seatHost.start(QStringLiteral("127.0.0.1"), quint8(rows), quint8(columns), &log, &netHost);
    while (seatHost.seatPort() == 0)
        QThread::msleep(5);
    std::printf("port %u\n", unsigned(seatHost.seatPort()));
    std::fflush(stdout);

    // The session's 20 ms tick, timed.
    double longestTickMs = 0;
    bool timing = false;
    QTimer tick;
    tick.setInterval(SeatDispatchService::TickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        QElapsedTimer t;
        t.start();
        service.onDispathTick();
        if (timing)
            longestTickMs = std::max(longestTickMs, double(t.nsecsElapsed()) / 1e6);
    });
    tick.start();

    // Orders from the seats' process, one a line: "vote" opens and begins a vote, "report" prints
    // the figures; end of input ends the run.
    QSocketNotifier orders(0, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&orders, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n <= 0) {
            orders.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray order = pending.left(end);
            pending.remove(0, end + 1);
            if (order == "vote") {
                vote.init();
                vote.changeTopic(QStringLiteral("Which?"));
                for (int i = 0; i < Options; ++i)
                    vote.configOptionList().at(i)->setContent(QStringLiteral("Option %1").arg(i));
                timing = true;
                vote.begin();
            } else if (order == "report") {
                timing = false;
                QStringList counts;
                for (VoteOption_VModel *o : vote.resultOptionList())
                    counts << QString::number(o->count());
                vote.end();
                vote.release();
                std::printf("tick %.2f\nrank %.1f %.1f %zu\ncounts %s\n", longestTickMs, percentile(rankMs, 0.5),
                            percentile(rankMs, 0.95), rankMs.size(), qPrintable(counts.join(QLatin1Char(' '))));
                std::fflush(stdout);
            }
        }
    });
    const int rc = QCoreApplication::exec();
    tick.stop();
    seatHost.stop();
    seatHost.clearSeats();
    roster.clearSeats();
    return rc;
}

// ---- the seats (this process) ----

struct Central
{
    pid_t pid = -1;
    int toChild = -1;
    FILE *fromChild = nullptr;
    quint16 port = 0;
};

Central launch(const std::string &exe, int rows, int columns)
{
    Central c;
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
        const char *log = std::getenv("BENCH_CENTRAL_LOG");
        const int quiet = ::open(log ? log : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(quiet, 2);
        const std::string r = std::to_string(rows);
        const std::string col = std::to_string(columns);
        ::execl(exe.c_str(), exe.c_str(), "--central", r.c_str(), col.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    c.toChild = in[1];
    c.fromChild = ::fdopen(out[0], "r");
    unsigned port = 0;
    if (c.fromChild && std::fscanf(c.fromChild, "port %u", &port) == 1)
        c.port = quint16(port);
    return c;
}

void finish(Central &c)
{
    if (c.toChild >= 0)
        ::close(c.toChild);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(c.pid, &status, WNOHANG) == c.pid)
            break;
        QThread::msleep(50);
    }
    if (::waitpid(c.pid, &status, WNOHANG) == 0) {
        ::kill(c.pid, SIGKILL);
        ::waitpid(c.pid, &status, 0);
    }
    if (c.fromChild)
        std::fclose(c.fromChild);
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

QByteArray framed(BasicCommand &command)
{
    command.write();
    QByteArray out;
    out.append(char((command.length >> 8) & 0xFF));
    out.append(char(command.length & 0xFF));
    out.append(reinterpret_cast<const char *>(command.data), command.length);
    return out;
}

QByteArray loginFrame(int row, int column)
{
    LoginCommand login;
    login.head.type = WireConst::Login;
    login.position = SeatPosition(quint8(row), quint8(column));
    login.mac.setText(QStringLiteral("00-1A-2B-3C-%1-%2").arg(row, 2, 16, QLatin1Char('0')).arg(column, 2, 16, QLatin1Char('0')));
    login.peerFilePort = 40001;
    login.version = 6;
    login.systemType = 1;
    return framed(login);
}

struct SeatSocket
{
    int fd = -1;
    int row = 0;
    int column = 0;
    int index = 0;
    bool connected = false;
    bool admitted = false;
    bool refused = false;
    bool closed = false;
    bool answered = false;
    bool ranked = false;
    int rank = 0;
    qint64 answerSentNs = 0;
    qint64 rankNs = 0;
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

std::vector<QByteArray> readFrames(SeatSocket &s)
{
    std::vector<QByteArray> frames;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(s.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0) {
            s.closed = true;
            break;
        }
        if (n < 0)
            break;
        s.buffer.append(chunk, int(n));
    }
    while (s.buffer.size() >= 2) {
        const int length = (uchar(s.buffer[0]) << 8) | uchar(s.buffer[1]);
        if (s.buffer.size() < 2 + length)
            break;
        frames.push_back(s.buffer.mid(2, length));
        s.buffer.remove(0, 2 + length);
    }
    return frames;
}

quint32 word(const QByteArray &frame, int at)
{
    if (frame.size() < at + 4)
        return 0;
    const auto *b = reinterpret_cast<const uchar *>(frame.constData()) + at;
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
}

struct Figures
{
    int seats = 0;
    int admitted = 0;
    int ranked = 0;
    double loginAllMs = 0;
    double seatP50 = 0, seatP95 = 0;
    double centralP50 = 0, centralP95 = 0;
    double longestTickMs = 0;
    QString counts;
    qint64 threads = 0;
    qint64 rssKb = 0;
};

// Polls every seat until done() or the deadline, handing each frame to onFrame.
template <typename Frame, typename Done>
void pump(std::vector<SeatSocket> &seats, const QElapsedTimer &clock, Frame onFrame, Done done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < DeadlineMs) {
        std::vector<pollfd> fds;
        for (const SeatSocket &s : seats)
            fds.push_back(pollfd{s.fd, short(s.closed ? 0 : (s.connected ? POLLIN : POLLOUT)), 0});
        ::poll(fds.data(), fds.size(), 20);
        for (size_t i = 0; i < seats.size(); ++i) {
            SeatSocket &s = seats[i];
            if (s.closed || !fds[i].revents)
                continue;
            if (!s.connected) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0 || !sendAll(s.fd, loginFrame(s.row, s.column))) {
                    s.closed = true;
                    continue;
                }
                s.connected = true;
                continue;
            }
            for (const QByteArray &frame : readFrames(s))
                onFrame(s, frame, clock.nsecsElapsed());
        }
    }
}

Figures measure(const std::string &exe, int rows, int columns)
{
    Figures f;
    f.seats = rows * columns;
    Central central = launch(exe, rows, columns);
    if (central.port == 0) {
        std::fprintf(stderr, "central did not start\n");
        finish(central);
        return f;
    }
    QThread::msleep(300);
    std::vector<SeatSocket> seats(size_t(f.seats));
    QElapsedTimer clock;
    clock.start();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(central.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < f.seats; ++i) {
        SeatSocket &s = seats[size_t(i)];
        s.index = i;
        s.row = 1 + i / columns;
        s.column = 1 + i % columns;
        s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(s.fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }

    qint64 lastAdmitNs = 0;
    auto onFrame = [&](SeatSocket &s, const QByteArray &frame, qint64 now) {
        const quint32 code = word(frame, 0);
        if (code == WireConst::LoginResult && !s.admitted && !s.refused) {
            LoginResultCommand result;
            const bool ok = CommandFactory::readFrame(result, reinterpret_cast<const uint8_t *>(frame.constData()),
                                                      frame.size())
                            && result.result > 0;
            s.admitted = ok;
            s.refused = !ok;
            if (ok)
                lastAdmitNs = std::max(lastAdmitNs, now);
        } else if (code == WireConst::VoteBegin && !s.answered) {
            VoteAnswerCommand answer;
            answer.head.type = WireConst::VoteAnswer;
            answer.head.number = word(frame, 4);
            answer.options = {quint8(s.index % Options)};
            s.answerSentNs = clock.nsecsElapsed();
            s.answered = sendAll(s.fd, framed(answer));
        } else if (code == WireConst::VoteReply && s.answered && !s.ranked) {
            s.ranked = true;
            s.rankNs = now;
            s.rank = int(word(frame, 8));
        }
    };
    auto answeredOrRefused = [&](bool (*what)(const SeatSocket &)) {
        return [&seats, what] {
            for (const SeatSocket &s : seats)
                if (!s.closed && !what(s))
                    return false;
            return true;
        };
    };
    pump(seats, clock, onFrame, answeredOrRefused([](const SeatSocket &s) { return s.admitted || s.refused; }));
    for (const SeatSocket &s : seats)
        f.admitted += s.admitted ? 1 : 0;
    f.loginAllMs = double(lastAdmitNs) / 1e6;

    QThread::msleep(500);
    const char vote[] = "vote\n";
    ::write(central.toChild, vote, sizeof vote - 1);
    pump(seats, clock, onFrame, answeredOrRefused([](const SeatSocket &s) { return !s.admitted || s.ranked; }));
    QThread::msleep(300);

    std::vector<double> seatMs;
    for (const SeatSocket &s : seats) {
        if (!s.ranked || s.rank <= 0)
            continue;
        ++f.ranked;
        seatMs.push_back(double(s.rankNs - s.answerSentNs) / 1e6);
    }
    f.seatP50 = percentile(seatMs, 0.5);
    f.seatP95 = percentile(seatMs, 0.95);
    f.threads = statusField(central.pid, "Threads:");
    f.rssKb = statusField(central.pid, "VmRSS:");

    const char report[] = "report\n";
    ::write(central.toChild, report, sizeof report - 1);
    char line[512];
    size_t counted = 0;
    for (int i = 0; i < 4 && std::fgets(line, sizeof line, central.fromChild); ++i) {
        if (std::sscanf(line, "tick %lf", &f.longestTickMs) == 1)
            continue;
        if (std::sscanf(line, "rank %lf %lf %zu", &f.centralP50, &f.centralP95, &counted) >= 2)
            continue;
        if (std::strncmp(line, "counts ", 7) == 0)
            f.counts = QString::fromLatin1(line + 7).trimmed();
    }
    for (SeatSocket &s : seats)
        ::close(s.fd);
    finish(central);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--central") == 0) {
        QCoreApplication app(argc, argv);
        return runCentral(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    ::signal(SIGPIPE, SIG_IGN);
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string exe = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);

    std::printf("Seats log in at once and answer one vote (option = seat index mod %d).\n", Options);
    std::printf("%5s %8s %7s %10s %9s %9s %9s %9s %8s %7s %8s  %s\n", "seats", "admitted", "ranked", "login ms",
                "seat p50", "seat p95", "tick p50", "tick p95", "tick max", "threads", "rss MiB", "counts");
    struct Class { int rows, columns; };
    for (const Class c : {Class{10, 10}, Class{15, 20}}) {
        const Figures f = measure(exe, c.rows, c.columns);
        std::printf("%5d %8d %7d %10.1f %9.2f %9.2f %9.1f %9.1f %8.2f %7lld %8lld  %s\n", f.seats, f.admitted,
                    f.ranked, f.loginAllMs, f.seatP50, f.seatP95, f.centralP50, f.centralP95, f.longestTickMs,
                    static_cast<long long>(f.threads), static_cast<long long>(f.rssKb / 1024), qPrintable(f.counts));
    }
    std::printf("login ms: from the first connect until the last seat was admitted.\n"
                "seat p50/p95: a seat's answer (94) sent until its rank (95) came back, ms.\n"
                "tick p50/p95: the link accepting an answer until the tick put the rank on the tile (host clock, ms).\n"
                "tick max: the longest run of the central's 20 ms tick from the vote's start to the report, ms.\n");
    return 0;
}
