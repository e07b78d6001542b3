#include "app/StartupWatch.h"

#include <QDebug>
#include <QElapsedTimer>

StartupWatch::StartupWatch(int slowMs, int repeatMs)
    : m_slowMs(slowMs), m_repeatMs(repeatMs), m_thread([this] { watch(); })
{
}

StartupWatch::~StartupWatch()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void StartupWatch::enter(const char *stage)
{
    if (!m_served.load())
        m_stage.store(stage);
}

void StartupWatch::serving()
{
    if (m_served.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
}

QString StartupWatch::stage() const
{
    return QString::fromLatin1(m_stage.load());
}

void StartupWatch::watch()
{
    QElapsedTimer clock;
    clock.start();
    int reported = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const qint64 due = qint64(m_slowMs) + qint64(reported) * m_repeatMs;
        const auto wait = std::chrono::milliseconds(qMax<qint64>(0, due - clock.elapsed()));
        if (m_wake.wait_for(lock, wait, [this] { return m_stop; }))
            break;
        if (clock.elapsed() < due)
            continue;
        ++reported;
        qWarning().noquote() << QStringLiteral("startup: not serving after %1 ms, in %2")
                                    .arg(clock.elapsed())
                                    .arg(QString::fromLatin1(m_stage.load()));
    }
    if (m_served.load())
        qDebug().noquote() << QStringLiteral("startup: serving after %1 ms").arg(clock.elapsed());
}
