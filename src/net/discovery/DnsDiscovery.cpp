#include "net/discovery/DnsDiscovery.h"

#include "core/ByteCodec.h"
#include "net/discovery/DnsAnnouncement.h"
#include "net/discovery/IDnsObserver.h"
#include "net/udp/TransUdper.h"

#include <cstring>

using namespace WireConst;

DnsDiscovery::DnsDiscovery(const QUuid &uuid, TransUdper *udper, QObject *parent)
    : QObject(parent), m_udper(udper)
{
    hexToBytes16(uuid.toString(QUuid::Id128), m_identity);
    m_timer.setInterval(DiscoveryPollMs);
    connect(&m_timer, &QTimer::timeout, this, &DnsDiscovery::onDnsTimeout);
}

DnsDiscovery::~DnsDiscovery()
{
    stop();
}

void DnsDiscovery::start()
{
    m_timer.start();
}

void DnsDiscovery::stop()
{
    m_timer.stop();
}

void DnsDiscovery::setTimeScale(double scale)
{
    m_timer.setInterval(qMax(1, static_cast<int>(DiscoveryPollMs * scale)));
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
    QList<DnsAnnouncement *> heard;
    if (m_udper) {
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
}
