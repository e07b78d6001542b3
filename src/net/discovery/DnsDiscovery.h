#pragma once

#include "net/wire/TransVerify.h"
#include "net/wire/WireConst.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <cstdint>

class IDnsObserver;
class TransUdper;

// Drains the announcements that the UDP transport queued, every 100 ms in the GUI thread, drops
// this instance's own and every one whose tag does not verify, and hands the rest to the observers.
class DnsDiscovery : public QObject
{
    Q_OBJECT

public:
    DnsDiscovery(const QUuid &uuid, TransUdper *udper, QObject *parent = nullptr);
    ~DnsDiscovery() override;

    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }
    // Tests shorten the 100 ms poll by a factor.
    void setTimeScale(double scale);

    void addObserver(IDnsObserver *observer);
    void removeObserver(IDnsObserver *observer);

    quint64 ownDropped() const { return m_ownDropped; }
    quint64 forgedDropped() const { return m_forgedDropped; }

public slots:
    void onDnsTimeout();

private:
    uint8_t m_identity[WireConst::CasterIdSize] = {};
    TransVerify m_verify;
    QPointer<TransUdper> m_udper;
    QTimer m_timer;
    QList<IDnsObserver *> m_observers;
    quint64 m_ownDropped = 0;
    quint64 m_forgedDropped = 0;
};
