#include "files/link/ConcurrentHost.h"

#include "files/link/FileLinkConst.h"
#include "files/link/HostChannelWorker.h"
#include "net/base/ThreadStop.h"

#include <QDebug>
#include <QHostAddress>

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
    // A flood of connections must not keep this thread in the framework's accept loop.
    m_acceptTurns = std::make_unique<AcceptTurns>(this, [this](qintptr d) { incomingConnection(d); });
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
        // Every connection in the way serves a transfer.
        m_pool.turnAway(socketDescriptor, "ftp host full, connection refused");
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
    m_acceptTurns.reset();
    close();
    // Every channel is told first, then waited for while they keep ending: a flood of held
    // connections ends in line, and only a channel that stays for a whole stall is stuck.
    std::vector<QThread *> ending;
    for (auto &entry : m_workers) {
        disconnect(entry.second.get(), &QThread::finished, this, &ConcurrentHost::onFinished);
        entry.second->requestStop();
        ending.push_back(entry.second.get());
    }
    ThreadStop::waitWhileEnding(std::move(ending));
    for (auto &entry : m_workers) {
        entry.second->stop();
        m_pool.leave(entry.first);
    }
    m_workers.clear();
}
