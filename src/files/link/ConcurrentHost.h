#pragma once

#include "files/link/HostChannel.h"

#include <QTcpServer>

#include <map>
#include <memory>

class HostChannelWorker;

// The file host's TCP server: one HostChannelWorker per accepted connection, at most
// FileLink::MaxConnections at once. Lives in the host thread.
class ConcurrentHost : public QTcpServer
{
    Q_OBJECT
public:
    explicit ConcurrentHost(QObject *parent = nullptr);
    ~ConcurrentHost() override;

    // Once; a second call does nothing. false when listening failed.
    bool listenOn(const QString &address, quint16 port, const HostChannelSetup &setup);
    quint16 boundPort() const { return m_port; }
    int workerCount() const { return int(m_workers.size()); }
    // Closes the server and stops every connection.
    void stop();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private slots:
    void onFinished();

private:
    int nextChannelId();

    HostChannelSetup m_setup;
    bool m_listened = false;
    quint16 m_port = 0;
    int m_nextId = 0;
    int m_refused = 0;
    std::map<int, std::unique_ptr<HostChannelWorker>> m_workers;
};
