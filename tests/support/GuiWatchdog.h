#pragma once

// A watchdog for the GUI thread of a test driver: a timer on the GUI thread marks every turn of
// its event loop, and a thread of its own looks at the mark. When the GUI thread has neither
// turned nor worked for the stall time (it waits: it has not been running, nor had the processor,
// in that time; a thread that is merely slow, such as a start-up step on a loaded machine, is
// left alone) it prints
//   watchdog: GUI thread stalled for <ms> ms
// and the stack of every thread of the process (gdb attached in batch mode; where gdb cannot be
// started, each thread's name, state, kernel wait channel and kernel stack), once per stall, so
// that a driver that stops answering shows at once where it waits. gdb is started with
// posix_spawn: this process is never forked, so a lock another thread holds cannot stop a child.
// gdb stops the whole process while it reads the stacks: on a loaded machine, with a flood's
// thousand threads, that took half a minute, longer than the control link's silence limit, and the
// stop itself dropped the seats of a test that was only slow. So the stall time is long enough
// that a driver waiting that long has failed its test already.
//   KESTRANEL_WATCHDOG_MS   the stall time (30000 by default; 0 turns the watchdog off)

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

class GuiWatchdog
{
public:
    static constexpr int DefaultStallMs = 30000;

    // Call on the GUI thread once the application object exists.
    explicit GuiWatchdog(int stallMs = stallFromEnvironment())
        : m_stall(std::chrono::milliseconds(stallMs)), m_guiThread(long(::syscall(SYS_gettid)))
    {
        if (stallMs <= 0)
            return;
        // gdb may attach to this process even where the kernel limits tracing to parents.
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        m_beat.setInterval(100);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { m_turns.fetch_add(1, std::memory_order_relaxed); });
        m_beat.start();
        m_thread = std::thread([this] { watch(); });
    }

    ~GuiWatchdog()
    {
        m_beat.stop();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    GuiWatchdog(const GuiWatchdog &) = delete;
    GuiWatchdog &operator=(const GuiWatchdog &) = delete;

    static int stallFromEnvironment()
    {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("KESTRANEL_WATCHDOG_MS", &ok);
        return ok ? ms : DefaultStallMs;
    }

    // How many stalls were reported, and how many of those reports are printed whole.
    int reports() const { return m_reports.load(); }
    int finishedReports() const { return m_finished.load(); }

private:
    using Clock = std::chrono::steady_clock;

    // The GUI thread's state letter and its processor time in clock ticks.
    bool sampleGuiThread(char &state, long long &ticks) const
    {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(m_guiThread));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The name in parentheses may hold spaces: the fields follow its closing one.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return false;
        state = fields.at(0).isEmpty() ? '?' : fields.at(0).at(0);
        ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
        return true;
    }

    void watch()
    {
        const auto interval = std::chrono::milliseconds(250);
        const long long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        quint64 seen = m_turns.load(std::memory_order_relaxed);
        Clock::time_point waitingSince = Clock::now();
        long long lastTicks = 0;
        char state = '?';
        sampleGuiThread(state, lastTicks);
        bool reported = false;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, interval, [this] { return m_stop; })) {
            long long ticks = lastTicks;
            sampleGuiThread(state, ticks);
            // Working: it ran for a good part of the interval, or waits for the processor.
            const bool working = state == 'R' || (ticks - lastTicks) * 1000 >= ticksPerSecond * 100;
            lastTicks = ticks;
            const quint64 now = m_turns.load(std::memory_order_relaxed);
            if (now != seen || working) {
                if (now != seen)
                    reported = false;
                seen = now;
                waitingSince = Clock::now();
                continue;
            }
            const auto stalled = Clock::now() - waitingSince;
            if (reported || stalled < m_stall)
                continue;
            reported = true;
            lock.unlock();
            report(std::chrono::duration_cast<std::chrono::milliseconds>(stalled).count(), state);
            lock.lock();
        }
    }

    void report(long long stalledMs, char state)
    {
        m_reports.fetch_add(1);
        std::fprintf(stderr, "watchdog: GUI thread stalled for %lld ms (waiting, state %c), stacks of every thread follow\n",
                     stalledMs, state);
        std::fflush(stderr);
        if (!printWithGdb())
            printFromProc();
        std::fprintf(stderr, "watchdog: end of stacks\n");
        std::fflush(stderr);
        m_finished.fetch_add(1);
    }

    // gdb's output goes to this process's stderr.
    static bool printWithGdb()
    {
        const std::string pid = std::to_string(::getpid());
        // Without separate debug files and scripts: attaching stops the whole process, so keep it short.
        std::vector<std::string> args{"gdb", "-nx", "-batch", "-iex", "set auto-load off", "-iex",
                                      "set debug-file-directory /nonexistent", "-p", pid, "-ex", "set pagination off",
                                      "-ex", "set print thread-events off", "-ex", "thread apply all bt 40"};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        pid_t child = 0;
        const int failed = posix_spawnp(&child, "gdb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0)
            return false;
        // gdb stops this thread too while it is attached; a gdb that never ends is ended.
        int status = 0;
        for (int waited = 0; waited < 1200; ++waited) {
            const pid_t done = ::waitpid(child, &status, WNOHANG);
            if (done == child)
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (done < 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }

    static QByteArray readProc(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
    }

    static void printFromProc()
    {
        const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &tid : tasks) {
            const QString base = QStringLiteral("/proc/self/task/") + tid;
            std::fprintf(stderr, "thread %s \"%s\" wchan %s syscall %s\n%s\n", qPrintable(tid),
                         readProc(base + QStringLiteral("/comm")).constData(),
                         readProc(base + QStringLiteral("/wchan")).constData(),
                         readProc(base + QStringLiteral("/syscall")).constData(),
                         readProc(base + QStringLiteral("/stack")).constData());
        }
    }

    const std::chrono::milliseconds m_stall;
    const long m_guiThread;
    QTimer m_beat;
    std::atomic<quint64> m_turns{0};
    std::atomic<int> m_reports{0};
    std::atomic<int> m_finished{0};
    std::mutex m_mutex; // guards m_stop
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
