#pragma once

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>

// The event loop of a worker thread's run() that wakes only when there is something to do: one of
// the thread's events (a socket, a timer, a call queued to the thread), the deadline its turn
// names, or wake() from another thread. Between two waits it runs the turn, which tells how long
// the thread may sleep before the turn is due again. A worker stops it by clearing its running
// flag, then calling wake(): a wake between the flag's check and the wait is never lost.
class WakeableEventLoop
{
public:
    // Returns false to end the loop; sets waitMs to the milliseconds until it must run again
    // (left negative: only after an event or a wake).
    using Turn = std::function<bool(int &waitMs)>;

    // On the worker thread: runs the turn and the thread's events while `running` holds.
    void run(const std::atomic<bool> &running, const Turn &turn)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dispatcher = QAbstractEventDispatcher::instance();
        }
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        while (running.load()) {
            int waitMs = -1;
            if (!turn(waitMs) || !running.load())
                break;
            if (waitMs >= 0)
                deadline.start(waitMs);
            else
                deadline.stop();
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dispatcher = nullptr;
    }

    // Any thread: the loop runs its turn (and looks at its flag) now, or at once after its next
    // wait begins.
    void wake()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_dispatcher)
            m_dispatcher->wakeUp();
    }

private:
    // Guards m_dispatcher: the running thread's dispatcher, set only while run() runs (the
    // dispatcher outlives run()).
    std::mutex m_mutex;
    QAbstractEventDispatcher *m_dispatcher = nullptr;
};
