#pragma once

#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// The revisions of the seat charts stored in this session, by file name. An entry that was only
// stored expires 300000 ms after its last store; an entry that a login looked up stays for the
// session. The expirer runs on its own thread from start to release.
class SeatFileCache
{
public:
    using Clock = std::function<qint64()>;
    static constexpr int ExpiryAgeMs = 300000;

    // Without a clock the wall clock is used.
    explicit SeatFileCache(Clock clock = Clock());
    ~SeatFileCache();

    void put(const QString &name, int revision);
    bool find(const QString &name, int &revision);

    // Starts the expirer unless it runs.
    void start();
    // Stops and joins the expirer and empties the cache; nothing without a running expirer.
    void release();
    bool isRunning() const;

    // One expiry pass at the given time (what the expirer runs).
    void expireOnce(qint64 now);
    int size() const;

private:
    struct Entry
    {
        QString name;
        int revision = 0;
        qint64 stored = 0;
        bool queued = false;
        std::list<Entry *>::iterator place;
    };

    void expireLoop();
    qint64 now() const;

    Clock m_clock;
    // Guards everything below.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<QString, std::unique_ptr<Entry>> m_entries;
    // Most recently stored first; entries that were read are taken out.
    std::list<Entry *> m_order;
    bool m_running = false;
    std::unique_ptr<std::thread> m_thread;
    qint64 m_lastAccess = 0;
};
