#pragma once

#include <QThread>

#include <atomic>

// The refresh cycle both device lists share: beginRefresh starts the thread, whose run enumerates
// into a working list; when the thread ends (GUI thread) the working list replaces the published
// one and the watchers are told. endRefresh stops a refresh at its next device and drops what it
// had found, so the list published after it is empty.
class DeviceListProvider : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool inited READ inited NOTIFY initedChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    explicit DeviceListProvider(QObject *parent = nullptr);
    ~DeviceListProvider() override;

    bool inited() const { return m_inited; }
    bool running() const { return m_running.load(); }

    Q_INVOKABLE void beginRefresh();
    Q_INVOKABLE void endRefresh(bool isDestroy);
    Q_INVOKABLE void endRefresh() { endRefresh(false); }

signals:
    void initedChanged();
    void runningChanged();

public slots:
    void onFinished();

protected:
    // The thread: enumerate(), then the working list is handed to the GUI thread.
    void run() final;
    // The enumeration, on the provider's thread, into the derived class's working list.
    virtual void enumerate() = 0;
    // Called on the GUI thread just before the thread starts (read settings here).
    virtual void prepareRefresh() {}
    // The enumeration thread's loop stops at its next device once this is false.
    bool keepGoing() const { return m_running.load(); }
    // GUI thread, thread not running: delete the working list's models.
    virtual void dropWorking() = 0;
    // GUI thread: published = working, working = empty (the old published models deleted).
    virtual void publishWorking() = 0;
    // GUI thread: hand every bound watcher a copy of the published list.
    virtual void notifyWatchers() = 0;
    // Derived destructors call this first, so that no run is left touching their lists.
    void stopForDestruction();

private:
    std::atomic<bool> m_running{false};
    // Counted up (release) when an enumeration ended and read (acquire) before its list is
    // published: the hand-over of the working list, also for a checker that cannot see Qt's own
    // locks.
    std::atomic<int> m_enumerated{0};
    bool m_inited = false;
};
