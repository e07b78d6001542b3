#pragma once

#include "media/nack/INackHost.h"
#include "net/base/AcceptTurns.h"
#include "net/link/AdmissionPool.h"

#include <QTcpServer>

#include <map>
#include <memory>

class NackChannelWorker;
struct NackSources;

// The retransmission server's listening socket, living in RtpNackHostWorker's thread. Every
// accepted connection gets its own thread. Connections are bounded in all and per address; at a
// bound a newcomer takes the place of the idlest connection with nothing queued, and with a
// preference (the central's linked seats) others only take places of others, so that a flood of
// idle connections can neither exhaust the sender nor push a receiver out.
class NackHost : public QTcpServer, public INackHost
{
    Q_OBJECT
public:
    explicit NackHost(NackSources *sources, QObject *parent = nullptr);
    ~NackHost() override;

    // A second listen does nothing (false).
    bool listen(const QString &address, quint16 port);
    void close();
    quint16 port() const { return m_port; }
    int channelCount() const { return int(m_channels.size()); }
    // Before listening.
    void setLimits(int total, int perAddress) { m_pool.setLimits(total, perAddress); }
    void setPreferred(AdmissionPool::Preferred preferred) { m_pool.setPreferred(std::move(preferred)); }
    // Test hook for the wrap of the ids at INT_MAX.
    void setNextId(int id) { m_nextId = id; }

public slots:
    void onFinished();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    NackSources *m_sources = nullptr;
    AdmissionPool m_pool;
    quint16 m_port = 0;
    std::map<int, NackChannelWorker *> m_channels;
    int m_nextId = 1;
    bool m_listening = false;
    std::unique_ptr<AcceptTurns> m_acceptTurns;
};
