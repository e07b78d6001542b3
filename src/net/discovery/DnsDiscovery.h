#pragma once

#include "net/wire/TransVerify.h"
#include "net/wire/WireConst.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <cstdint>

class IDnsObserver;
class TransUdper;

// Drains the announcements that the UDP transport queued, in the GUI thread, drops this instance's
// own and every one whose tag does not verify, and hands the rest to the observers. It drains
// when the transport notices a queued announcement, at most once every 100 ms (the queue holds
// what arrives meanwhile), and calls the observers without announcements only when one of them
// has entries to age; otherwise it sleeps.
class DnsDiscovery : public QObject
{
    Q_OBJECT

public:
    DnsDiscovery(const QUuid &uuid, TransUdper *udper, QObject *parent = nullptr);
    ~DnsDiscovery() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }
    // Tests scale the 100 ms between two drains by a factor.
    void setTimeScale(double scale);
    // Milliseconds until the next planned drain, -1 when none is planned.
    int plannedDrainMs() const { return m_timer.isActive() ? m_timer.remainingTime() : -1; }

    void addObserver(IDnsObserver *observer);
    void removeObserver(IDnsObserver *observer);

    quint64 ownDropped() const { return m_ownDropped; }
    quint64 forgedDropped() const { return m_forgedDropped; }

public slots:
    // Drains the queue and calls the observers now.
    void onDnsTimeout();
    // An observer's aging changed outside a call (an entry became the active host or stopped
    // being it): the next call is planned again.
    void onAgingChanged();

private slots:
    void onAnnouncementQueued();

private:
    // Plans a drain in `ms`, but not sooner than the spacing after the last one, and not later
    // than a drain already planned.
    void planDrain(qint64 ms);
    // The observers' next aging, or -1.
    qint64 msUntilAging() const;

    uint8_t m_identity[WireConst::CasterIdSize] = {};
    TransVerify m_verify;
    QPointer<TransUdper> m_udper;
    QTimer m_timer;
    QElapsedTimer m_sinceDrain;
    int m_spacingMs = WireConst::DiscoveryPollMs;
    bool m_active = false;
    QList<IDnsObserver *> m_observers;
    quint64 m_ownDropped = 0;
    quint64 m_forgedDropped = 0;
};
