#include "net/discovery/DnsDiscovery.h"

#include "core/ByteCodec.h"
#include "net/discovery/DnsAnnouncement.h"
#include "net/discovery/IDnsObserver.h"
#include "net/udp/TransUdper.h"

#include <cstring>
#include <limits>

using namespace WireConst;

DnsDiscovery::DnsDiscovery(const QUuid &uuid, TransUdper *udper, QObject *parent)
    : QObject(parent), m_udper(udper)
{
    hexToBytes16(uuid.toString(QUuid::Id128), m_identity);
    m_timer.setSingleShot(true);
    // Entries age at the moment their observer names, not up to 5 % later.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DnsDiscovery::onDnsTimeout);
    if (m_udper)
        connect(m_udper, &TransUdper::announcementQueued, this, &DnsDiscovery::onAnnouncementQueued,
                Qt::QueuedConnection);
}

DnsDiscovery::~DnsDiscovery()
{
    stop();
}

void DnsDiscovery::start()
{
    if (m_active)
        return;
    m_active = true;
    // What was queued before the start (its notice came while stopped) is drained at once.
    planDrain(0);
}

void DnsDiscovery::stop()
{
    m_active = false;
    m_timer.stop();
}

void DnsDiscovery::setTimeScale(double scale)
{
    m_spacingMs = qMax(1, static_cast<int>(DiscoveryPollMs * scale));
}

void DnsDiscovery::planDrain(qint64 ms)
{
    if (!m_active)
        return;
    qint64 wait = ms;
    if (m_sinceDrain.isValid())
        wait = qMax(wait, m_spacingMs - m_sinceDrain.elapsed());
    wait = qMax<qint64>(wait, 0);
    if (m_timer.isActive() && m_timer.remainingTime() <= wait)
        return;
    m_timer.start(static_cast<int>(qMin<qint64>(wait, std::numeric_limits<int>::max())));
}

qint64 DnsDiscovery::msUntilAging() const
{
    qint64 next = -1;
    for (const IDnsObserver *observer : m_observers) {
        const qint64 ms = observer->msUntilAging();
        if (ms >= 0 && (next < 0 || ms < next))
            next = ms;
    }
    return next;
}

void DnsDiscovery::onAnnouncementQueued()
{
    planDrain(0);
}

void DnsDiscovery::onAgingChanged()
{
    const qint64 aging = msUntilAging();
    if (aging >= 0)
        planDrain(aging);
}

void DnsDiscovery::addObserver(IDnsObserver *observer)
{
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

void DnsDiscovery::removeObserver(IDnsObserver *observer)
{
    m_observers.removeAll(observer);
}

void DnsDiscovery::onDnsTimeout()
{
    m_sinceDrain.start();
    QList<DnsAnnouncement *> heard;
    if (m_udper) {
        // An announcement queued from here on notices again, so none waits for a later one.
        m_udper->takeAnnouncementNotice();
        RingQueue<DnsAnnouncement> &queue = m_udper->announcementQueue();
        while (DnsAnnouncement *announcement = queue.pop()) {
            if (!announcement->parseIdentity()
                || std::memcmp(announcement->identity.casterId, m_identity, CasterIdSize) == 0) {
                ++m_ownDropped;
                delete announcement;
                continue;
            }
            if (!m_verify.verify(announcement->identity.casterId, announcement->identity.tag)) {
                ++m_forgedDropped;
                delete announcement;
                continue;
            }
            announcement->parseNotice();
            announcement->parseSeatInfo();
            heard.append(announcement);
        }
    }
    const QList<IDnsObserver *> observers = m_observers;
    for (IDnsObserver *observer : observers)
        observer->onAnnouncement(heard);
    qDeleteAll(heard);
    onAgingChanged();
}
