#pragma once

#include "core/AppVersion.h"
#include "net/discovery/DnsAnnouncement.h"
#include "platform/NetworkAdapters.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class IDnsHost;
class IDnsHostData;

// Announces this instance every 3000 ms on the discovery group, once from each of the machine's
// IPv4 addresses. The datagram from the session's network card carries the seat map of the
// running central session; every other address sends the plain form with a zero seat info.
// The refresh runs in the GUI thread, the send in this thread (one pass per tick): it runs from
// start to stop and sleeps between the passes the refresh hands it.
class DnsCaster : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

public:
    // Without adapters the system's list is used.
    DnsCaster(const QUuid &uuid, const AppVersion &version, std::unique_ptr<INetworkAdapters> adapters = nullptr);
    ~DnsCaster() override;

    void setHost(IDnsHost *host, IDnsHostData *hostData);
    void start();
    void stop();

    bool started() const { return m_started; }
    bool sending() const { return m_sending.load(); }

    // Tests shorten the 3000 ms period by a factor and aim at their own port.
    void setTimeScale(double scale);
    void setTarget(const QString &group, quint16 port);

    const DnsAnnouncement &plainRecord() const { return m_plain; }
    const DnsAnnouncement &fullRecord() const { return m_full; }

signals:
    void startedChanged();
    void sendingChanged();
    // A pass is sent (emitted by this thread).
    void passSent();

public slots:
    void onSendTimeout();
    void onFinished();

protected:
    void run() override;

private:
    void refresh();
    void sendPass();

    DnsAnnouncement m_plain;
    DnsAnnouncement m_full;
    QTimer m_timer;
    QString m_netCardAddress;
    int m_revision = 0;
    qint64 m_batch = 0;
    bool m_chartKnown = false;
    IDnsHost *m_host = nullptr;
    IDnsHostData *m_hostData = nullptr;
    std::unique_ptr<INetworkAdapters> m_adapters;
    QString m_group;
    quint16 m_port;
    bool m_started = false;
    std::atomic_bool m_sending{false};
    // Guards m_passDue and m_running; m_wake rings the thread for a pass or its end.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_passDue = false;
    bool m_running = false;
};
