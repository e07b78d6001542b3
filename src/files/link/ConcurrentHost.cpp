#include "files/link/ConcurrentHost.h"

#include "files/link/FileLinkConst.h"
#include "files/link/HostChannelWorker.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>

#include <climits>

ConcurrentHost::ConcurrentHost(QObject *parent) : QTcpServer(parent) {}

ConcurrentHost::~ConcurrentHost()
{
    stop();
}

bool ConcurrentHost::listenOn(const QString &address, quint16 port, const HostChannelSetup &setup)
{
    if (m_listened)
        return isListening();
    m_listened = true;
    m_setup = setup;
    if (!listen(QHostAddress(address), port)) {
        qWarning() << "ftp host listen failed" << errorString();
        return false;
    }
    m_port = serverPort();
    return true;
}

int ConcurrentHost::nextChannelId()
{
    while (m_workers.count(m_nextId))
        m_nextId = m_nextId == INT_MAX ? 0 : m_nextId + 1;
    const int id = m_nextId;
    m_nextId = m_nextId == INT_MAX ? 0 : m_nextId + 1;
    return id;
}

void ConcurrentHost::incomingConnection(qintptr socketDescriptor)
{
    if (int(m_workers.size()) >= FileLink::MaxConnections) {
        // Bounded log: the first refusal and then every hundredth.
        if (m_refused++ % 100 == 0)
            qWarning() << "ftp host full, connection refused" << m_refused;
        QTcpSocket refused;
        if (refused.setSocketDescriptor(socketDescriptor))
            refused.abort();
        return;
    }
    const int id = nextChannelId();
    qDebug() << "ftp incomingConnection" << id;
    auto worker = std::make_unique<HostChannelWorker>(socketDescriptor, id, m_setup);
    connect(worker.get(), &QThread::finished, this, &ConcurrentHost::onFinished);
    HostChannelWorker *started = worker.get();
    m_workers.emplace(id, std::move(worker));
    started->begin();
}

void ConcurrentHost::onFinished()
{
    qDebug() << "host onFinished k";
    auto *worker = qobject_cast<HostChannelWorker *>(sender());
    if (!worker)
        return;
    auto it = m_workers.find(worker->channelId());
    if (it == m_workers.end() || it->second.get() != worker)
        return;
    std::unique_ptr<HostChannelWorker> done = std::move(it->second);
    m_workers.erase(it);
    qDebug() << "host onFinished" << done->channelId() << m_workers.size();
    done->stop();
}

void ConcurrentHost::stop()
{
    close();
    for (auto &entry : m_workers)
        entry.second->stop();
    m_workers.clear();
}
