#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// A thread that takes a name (as the system shows it, at most 15 characters), optionally lowers
// itself by a few nice steps, and then waits until the test ends it, so that a test can look at
// its priority from outside while it runs.
class NamedThread
{
public:
    explicit NamedThread(const QByteArray &name, int ownSteps = 0)
        : m_thread([this, name, ownSteps] {
              pthread_setname_np(pthread_self(), name.left(15).constData());
              const int id = int(syscall(SYS_gettid));
              if (ownSteps > 0)
                  setpriority(PRIO_PROCESS, id_t(id), getpriority(PRIO_PROCESS, id_t(id)) + ownSteps);
              std::unique_lock<std::mutex> lock(m_mutex);
              m_id = id;
              m_changed.notify_all();
              m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_ending; });
          })
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_id != 0; });
    }
    ~NamedThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }
    NamedThread(const NamedThread &) = delete;
    NamedThread &operator=(const NamedThread &) = delete;

    // Its nice value now (-20 highest to 19 lowest).
    int nice() const { return getpriority(PRIO_PROCESS, id_t(m_id)); }

private:
    // Guards m_id and m_ending.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_id = 0;
    bool m_ending = false;
    std::thread m_thread;
};
