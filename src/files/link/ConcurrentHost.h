#pragma once

#include "files/link/HostChannel.h"
#include "net/base/AcceptTurns.h"
#include "net/link/AdmissionPool.h"

#include <QTcpServer>

#include <map>
#include <memory>

class HostChannelWorker;

// The file host's TCP server: one HostChannelWorker per accepted connection, at most
// FileLink::MaxConnections at once and FileLink::ConnectionsPerAddress from one address. When a
// bound is reached a newcomer takes the place of the connection idle longest, never of one that
// serves a transfer; newcomers from addresses that are not the session's linked seats only take
// places of others like them. Lives in the host thread.
class ConcurrentHost : public QTcpServer
{
    Q_OBJECT
public:
    explicit ConcurrentHost(QObject *parent = nullptr);
    ~ConcurrentHost() override;

    // Bounds and preference of the pool; before listening. Tests use small bounds.
    void setLimits(int total, int perAddress) { m_pool.setLimits(total, perAddress); }
    void setPreferred(AdmissionPool::Preferred preferred) { m_pool.setPreferred(std::move(preferred)); }

    // Once; a second call does nothing. false when listening failed.
    bool listenOn(const QString &address, quint16 port, const HostChannelSetup &setup);
    quint16 boundPort() const { return m_port; }
    int workerCount() const { return int(m_workers.size()); }
    const AdmissionPool &pool() const { return m_pool; }
    // Closes the server and stops every connection (all told at once, then waited for).
    void stop();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private slots:
    void onFinished();

private:
    int nextChannelId();

    HostChannelSetup m_setup;
    AdmissionPool m_pool;
    bool m_listened = false;
    quint16 m_port = 0;
    int m_nextId = 0;
    std::map<int, std::unique_ptr<HostChannelWorker>> m_workers;
    std::unique_ptr<AcceptTurns> m_acceptTurns;
};
