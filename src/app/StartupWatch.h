#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Watches the start from a thread of its own, so that a start that stalls says where, even when
// the GUI thread is the one that stalls. Each stage of the start names itself as it begins; a
// start that is not serving SlowMs after it began logs
//   startup: not serving after <ms> ms, in <stage>
// and again every RepeatMs while it stays so; once it serves:
//   startup: serving after <ms> ms
class StartupWatch
{
public:
    static constexpr int SlowMs = 3000;
    static constexpr int RepeatMs = 5000;

    explicit StartupWatch(int slowMs = SlowMs, int repeatMs = RepeatMs);
    ~StartupWatch();
    StartupWatch(const StartupWatch &) = delete;
    StartupWatch &operator=(const StartupWatch &) = delete;

    // Any thread. The text must outlive the watch (a literal).
    void enter(const char *stage);
    // Ends the watch; later stages are ignored.
    void serving();
    bool isServing() const { return m_served.load(); }
    QString stage() const;

private:
    void watch();

    const int m_slowMs;
    const int m_repeatMs;
    std::atomic<const char *> m_stage{"start"};
    std::atomic<bool> m_served{false};
    std::mutex m_mutex; // guards m_stop
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
