#pragma once

#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

// What the seat's two periodic reporters share: a 1 s timer in the GUI thread that asks whether a
// report is due, one run of the reporter's own thread per report (never two at once), and the
// started, running and paused flags the seat session drives. The clock and the periods are
// injectable so that a test steps time instead of waiting.
class ReportThread : public QThread
{
    Q_OBJECT
public:
    struct Timing
    {
        int tickMs = 1000;
        // The first report comes once the clock is past firstMs, later ones everyMs after the last.
        qint64 firstMs = 10000;
        qint64 everyMs = 60000;
    };
    // A monotonic clock in milliseconds.
    using Clock = std::function<qint64()>;

    explicit ReportThread(const Timing &timing, QObject *parent = nullptr);
    ~ReportThread() override;

    // Only while stopped.
    void setTiming(const Timing &timing);
    void setClock(Clock clock);
    Timing timing() const { return m_timing; }

    bool started() const { return m_started.load(); }
    bool running() const { return m_running; }
    bool paused() const { return m_paused; }
    void pause();
    void resume();

signals:
    // Every pause and resume the session asks for, in order (paused true or false).
    void pauseRequested(bool paused);

public slots:
    virtual void onTimeout() = 0;
    void onFinished();

protected:
    // GUI thread: the flags and the timer; the subclass adds its own state around them.
    void startTicks();
    void stopTicks();
    void restartClock();
    qint64 elapsed() const;
    // Whether a report is due at `now` when the last one was at `last` (0: none yet): past the
    // first period, or a whole period after the last; a clock below `last` never is.
    bool due(qint64 now, qint64 last, qint64 period) const;
    // GUI thread: marks a run and starts the thread.
    void launch();

    std::atomic<bool> m_started{false};

private:
    Timing m_timing;
    Clock m_clock;
    qint64 m_clockBase = 0;
    QTimer m_timer;
    bool m_running = false;
    bool m_paused = false;
};
