#include "files/link/ConcurrentHost.h"

#include "files/link/FileLinkConst.h"
#include "files/link/HostChannelWorker.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>

#include <climits>

ConcurrentHost::ConcurrentHost(QObject *parent)
    : QTcpServer(parent), m_pool(FileLink::MaxConnections, FileLink::ConnectionsPerAddress)
{
}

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
    m_setup.pool = &m_pool;
    m_pool.setClock(m_setup.clock);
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
    const int id = nextChannelId();
    auto worker = std::make_unique<HostChannelWorker>(socketDescriptor, id, m_setup);
    if (!m_pool.enter(id, AdmissionPool::peerAddressOf(socketDescriptor), worker->evictFlag())) {
        // Every connection in the way serves a transfer. Bounded log: the first refusal and then
        // every hundredth.
        const quint64 refused = m_pool.refusedCount();
        if (refused % 100 == 1)
            qWarning() << "ftp host full, connection refused" << refused;
        QTcpSocket refusedSocket;
        if (refusedSocket.setSocketDescriptor(socketDescriptor))
            refusedSocket.abort();
        return;
    }
    connect(worker.get(), &QThread::finished, this, &ConcurrentHost::onFinished);
    HostChannelWorker *started = worker.get();
    m_workers.emplace(id, std::move(worker));
    started->begin();
}

void ConcurrentHost::onFinished()
{
    auto *worker = qobject_cast<HostChannelWorker *>(sender());
    if (!worker)
        return;
    auto it = m_workers.find(worker->channelId());
    if (it == m_workers.end() || it->second.get() != worker)
        return;
    std::unique_ptr<HostChannelWorker> done = std::move(it->second);
    m_workers.erase(it);
    m_pool.leave(done->channelId());
    done->stop();
}

void ConcurrentHost::stop()
{
    close();
    for (auto &entry : m_workers) {
        disconnect(entry.second.get(), &QThread::finished, this, &ConcurrentHost::onFinished);
        entry.second->requestStop();
    }
    for (auto &entry : m_workers) {
        entry.second->stop();
        m_pool.leave(entry.first);
    }
    m_workers.clear();
}
