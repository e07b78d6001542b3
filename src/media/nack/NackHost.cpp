#include "media/nack/NackHost.h"

#include "media/nack/NackChannelWorker.h"
#include "media/nack/NackConst.h"
#include "media/nack/NackSources.h"
#include "net/base/ThreadStop.h"

#include <QHostAddress>
#include <QNetworkProxy>

#include <climits>

NackHost::NackHost(NackSources *sources, QObject *parent)
    : QTcpServer(parent), m_sources(sources), m_pool(NackConst::MaxChannels, NackConst::ChannelsPerAddress)
{
    setProxy(QNetworkProxy::NoProxy);
    m_pool.setClock(m_sources->clock);
    m_sources->pool = &m_pool;
}

NackHost::~NackHost()
{
    close();
}

bool NackHost::listen(const QString &address, quint16 port)
{
    if (m_listening)
        return false;
    QHostAddress host(address);
    if (host.isNull())
        host = QHostAddress::AnyIPv4;
    m_listening = QTcpServer::listen(host, port);
    if (m_listening)
        m_acceptTurns = std::make_unique<AcceptTurns>(this, [this](qintptr d) { incomingConnection(d); });
    m_port = m_listening ? serverPort() : 0;
    return m_listening;
}

void NackHost::close()
{
    m_acceptTurns.reset();
    QTcpServer::close();
    m_listening = false;
    // Every channel is told first, then waited for while they keep ending: a flood of held
    // connections ends in line, and only a channel that stays for a whole stall is stuck.
    std::vector<QThread *> ending;
    for (auto &entry : m_channels) {
        disconnect(entry.second, &QThread::finished, this, &NackHost::onFinished);
        entry.second->requestStop();
        ending.push_back(entry.second);
    }
    ThreadStop::waitWhileEnding(std::move(ending));
    for (auto &entry : m_channels) {
        entry.second->stop();
        m_pool.leave(entry.first);
        delete entry.second;
    }
    m_channels.clear();
}

void NackHost::onFinished()
{
    auto *worker = qobject_cast<NackChannelWorker *>(sender());
    if (!worker)
        return;
    auto it = m_channels.find(worker->channelId());
    if (it != m_channels.end() && it->second == worker) {
        m_channels.erase(it);
        m_pool.leave(worker->channelId());
    }
    worker->wait();
    delete worker;
}

void NackHost::incomingConnection(qintptr socketDescriptor)
{
    int id = m_nextId;
    while (m_channels.count(id))
        id = id == INT_MAX ? 1 : id + 1;
    m_nextId = id == INT_MAX ? 1 : id + 1;
    auto *worker = new NackChannelWorker(socketDescriptor, id, m_sources);
    if (!m_pool.enter(id, AdmissionPool::peerAddressOf(socketDescriptor), worker->evictFlag())) {
        // Every connection in the way has requests queued.
        delete worker;
        m_pool.turnAway(socketDescriptor, "nack host busy, connection refused");
        return;
    }
    // A connection the newcomer pushed out closes now, not at its next deadline.
    for (auto &entry : m_channels)
        if (entry.second->evictFlag()->load())
            entry.second->wake();
    m_channels[id] = worker;
    connect(worker, &QThread::finished, this, &NackHost::onFinished);
    worker->begin();
}
