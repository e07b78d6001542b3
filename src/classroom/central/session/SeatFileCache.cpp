#include "classroom/central/session/SeatFileCache.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>

namespace {
constexpr int IdleWaitMs = 1000;
constexpr int QuietMs = 50;
constexpr int PassBatch = 100;
constexpr int PassLimitMs = 200;
} // namespace

SeatFileCache::SeatFileCache(Clock clock) : m_clock(std::move(clock)) {}

SeatFileCache::~SeatFileCache()
{
    release();
}

qint64 SeatFileCache::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void SeatFileCache::put(const QString &name, int revision)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 time = now();
    auto it = m_entries.find(name);
    if (it == m_entries.end()) {
        auto entry = std::make_unique<Entry>();
        entry->name = name;
        m_order.push_front(entry.get());
        entry->place = m_order.begin();
        entry->queued = true;
        it = m_entries.emplace(name, std::move(entry)).first;
    } else if (it->second->queued) {
        m_order.splice(m_order.begin(), m_order, it->second->place);
    }
    it->second->revision = revision;
    it->second->stored = time;
    m_lastAccess = time;
}

bool SeatFileCache::find(const QString &name, int &revision)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return false;
    Entry &entry = *it->second;
    if (entry.queued) {
        m_order.erase(entry.place);
        entry.queued = false;
    }
    m_lastAccess = now();
    revision = entry.revision;
    return true;
}

void SeatFileCache::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread)
        return;
    m_running = true;
    m_lastAccess = 0;
    m_thread = std::make_unique<std::thread>([this] { expireLoop(); });
}

bool SeatFileCache::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread != nullptr;
}

void SeatFileCache::release()
{
    std::unique_ptr<std::thread> thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread)
            return;
        m_running = false;
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    qDebug() << "expire release a";
    thread->join();
    qDebug() << "expire release b";
    std::lock_guard<std::mutex> lock(m_mutex);
    m_order.clear();
    m_entries.clear();
    qDebug() << "expire release c";
}

int SeatFileCache::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_entries.size());
}

void SeatFileCache::expireOnce(qint64 time)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QElapsedTimer pass;
    pass.start();
    int removed = 0;
    while (!m_order.empty()) {
        Entry *oldest = m_order.back();
        if (time - oldest->stored <= ExpiryAgeMs)
            break;
        m_order.pop_back();
        m_entries.erase(oldest->name);
        if (++removed >= PassBatch && pass.elapsed() > PassLimitMs)
            break;
    }
    m_lastAccess = time;
}

void SeatFileCache::expireLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running) {
        if (m_lastAccess == 0) {
            m_wake.wait_for(lock, std::chrono::milliseconds(IdleWaitMs));
            continue;
        }
        const qint64 quiet = now() - m_lastAccess;
        if (quiet <= QuietMs) {
            m_wake.wait_for(lock, std::chrono::milliseconds(QuietMs + 1 - quiet));
            continue;
        }
        lock.unlock();
        expireOnce(now());
        lock.lock();
        // Nothing can expire sooner than the age after the pass, so the next look waits a while.
        m_wake.wait_for(lock, std::chrono::milliseconds(IdleWaitMs));
    }
}
