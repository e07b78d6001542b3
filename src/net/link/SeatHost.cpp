#include "net/link/SeatHost.h"

#include "net/base/ThreadStop.h"
#include "net/link/ISeatHostWorker.h"
#include "net/link/SeatChannel.h"
#include "net/link/SeatChannelWorker.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QHostAddress>
#include <QThread>

#include <climits>

#include <sys/socket.h>

SeatHost::SeatHost(ISeatHostWorker *w, LinkClock c, QObject *parent)
    : QTcpServer(parent), m_worker(w), m_clock(std::move(c)), m_ownLog(m_clock),
      m_lobby(&m_pending, m_clock, [this](qintptr d, int id) { startChannel(d, id); })
{
    m_lobby.setConnectionLog(m_connectionLog);
    if (m_worker) {
        m_lobby.setJudge([this](const uint8_t *frame, int length, const QString &peer) {
            return m_worker->refusalOf(frame, length, peer);
        });
    }
}

SeatHost::~SeatHost()
{
    close();
}

bool SeatHost::listen(const QString &address, quint16 port)
{
    if (m_listening)
        return false;
    QHostAddress host(address);
    if (host.isNull())
        host = QHostAddress::Any;
    m_listening = QTcpServer::listen(host, port);
    // The framework listens with a fixed queue of 50; listening again on the bound socket only
    // resizes its queue.
    if (m_listening && ::listen(static_cast<int>(socketDescriptor()), listenBacklog()) != 0)
        qWarning() << "SeatHost backlog" << listenBacklog() << "not set";
    if (m_listening)
        m_acceptTurns = std::make_unique<AcceptTurns>(this, [this](qintptr d) { incomingConnection(d); });
    m_boundPort = m_listening ? serverPort() : 0;
    qDebug() << "SeatHost" << address << m_boundPort;
    return m_listening;
}

int SeatHost::listenBacklog() const
{
    const int unadmitted = m_pendingTotal > 0 ? m_pendingTotal : 2 * WireConst::MaxClassSeats;
    return WireConst::MaxClassSeats + unadmitted;
}

void SeatHost::close()
{
    if (!m_listening)
        return;
    m_listening = false;
    m_acceptTurns.reset();
    QTcpServer::close();
    m_lobby.closeAll();
    // Every connection is told first and then waited for while they keep ending: a flood of
    // held connections ends in line, and only a connection that stays for a whole stall is stuck.
    std::vector<QThread *> ending;
    for (auto &entry : m_channels) {
        disconnect(entry.second, &QThread::finished, this, &SeatHost::onFinished);
        entry.second->requestStop();
        ending.push_back(entry.second);
    }
    ThreadStop::waitWhileEnding(std::move(ending));
    for (auto &entry : m_channels) {
        entry.second->stop();
        delete entry.second;
    }
    m_channels.clear();
}

void SeatHost::Off(int channelId)
{
    qDebug() << "Off" << channelId << QThread::currentThread();
    if (!m_listening)
        return;
    auto it = m_channels.find(channelId);
    if (it == m_channels.end())
        return;
    SeatChannelWorker *channel = it->second;
    m_channels.erase(it);
    disconnect(channel, &QThread::finished, this, &SeatHost::onFinished);
    channel->stop();
    delete channel;
}

void SeatHost::onFinished()
{
    auto *channel = qobject_cast<SeatChannelWorker *>(sender());
    if (!channel)
        return;
    const int id = channel->channelId();
    auto it = m_channels.find(id);
    if (it != m_channels.end() && it->second == channel)
        m_channels.erase(it);
    channel->wait(10000);
    if (channel->wasAdmitted()) {
        m_lobby.seatAdmitted(channel->peerAddress());
        qDebug() << "SeatHost onFinished" << id << m_channels.size();
    } else {
        if (channel->wasRefused())
            m_lobby.loginRefused(channel->peerAddress());
        m_connectionLog->write(SeatChannel::UnadmittedLogKind, channel->peerAddress(),
                             QStringLiteral("finished %1").arg(id));
    }
    delete channel;
}

void SeatHost::incomingConnection(qintptr socketDescriptor)
{
    int id = m_nextId;
    while (m_channels.count(id) || m_lobby.holds(id))
        id = id == INT_MAX ? 1 : id + 1;
    m_nextId = id == INT_MAX ? 1 : id + 1;
    const QString peer = AdmissionPool::peerAddressOf(socketDescriptor);
    // Every connection starts unadmitted: a flood of them writes one line per address and interval.
    m_connectionLog->write(SeatChannel::UnadmittedLogKind, peer, QStringLiteral("opened %1").arg(id));
    m_lobby.take(socketDescriptor, id, peer);
}

void SeatHost::startChannel(qintptr socketDescriptor, int id)
{
    auto *channel = new SeatChannelWorker(socketDescriptor, id, &m_framer, m_worker, m_clock, &m_pending, m_connectionLog);
    m_channels[id] = channel;
    connect(channel, &QThread::finished, this, &SeatHost::onFinished);
    channel->setMaxCheckWait(m_maxCheckWaitMs);
    channel->begin();
}
