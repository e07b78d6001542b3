#include "net/SeatHost.h"

#include "net/SeatChannel.h"
#include "net/SeatChannelWorker.h"
#include "net/WireConst.h"

#include <QDebug>
#include <QHostAddress>
#include <QThread>

#include <climits>

#include <sys/socket.h>

SeatHost::SeatHost(ISeatHostWorker *w, LinkClock c, QObject *parent)
    : QTcpServer(parent), worker(w), clock(std::move(c)), ownLog(clock)
{
}

SeatHost::~SeatHost()
{
    close();
}

bool SeatHost::listen(const QString &address, quint16 port)
{
    if (listening)
        return false;
    QHostAddress host(address);
    if (host.isNull())
        host = QHostAddress::Any;
    listening = QTcpServer::listen(host, port);
    // The framework listens with a fixed queue of 50; listening again on the bound socket only
    // resizes its queue.
    if (listening && ::listen(static_cast<int>(socketDescriptor()), listenBacklog()) != 0)
        qWarning() << "SeatHost backlog" << listenBacklog() << "not set";
    boundPort = listening ? serverPort() : 0;
    qDebug() << "SeatHost" << address << boundPort;
    return listening;
}

int SeatHost::listenBacklog() const
{
    const int unadmitted = pendingTotal > 0 ? pendingTotal : 2 * WireConst::MaxClassSeats;
    return WireConst::MaxClassSeats + unadmitted;
}

void SeatHost::close()
{
    if (!listening)
        return;
    listening = false;
    QTcpServer::close();
    // Every connection is told first and then waited for: a flood of held connections ends in
    // the time of one, not of all of them one after another.
    for (auto &entry : channels) {
        disconnect(entry.second, &QThread::finished, this, &SeatHost::onFinished);
        entry.second->requestStop();
    }
    for (auto &entry : channels) {
        entry.second->stop();
        delete entry.second;
    }
    channels.clear();
}

void SeatHost::Off(int channelId)
{
    qDebug() << "Off" << channelId << QThread::currentThread();
    if (!listening)
        return;
    auto it = channels.find(channelId);
    if (it == channels.end())
        return;
    SeatChannelWorker *channel = it->second;
    channels.erase(it);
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
    auto it = channels.find(id);
    if (it != channels.end() && it->second == channel)
        channels.erase(it);
    channel->wait(10000);
    if (channel->wasAdmitted())
        qDebug() << "SeatHost onFinished" << id << channels.size();
    else
        connectionLog->write(SeatChannel::UnadmittedLogKind, channel->peerAddress(),
                             QStringLiteral("finished %1").arg(id));
    delete channel;
}

void SeatHost::incomingConnection(qintptr socketDescriptor)
{
    int id = nextId;
    while (channels.count(id))
        id = id == INT_MAX ? 1 : id + 1;
    nextId = id == INT_MAX ? 1 : id + 1;
    auto *channel = new SeatChannelWorker(socketDescriptor, id, &framer, worker, clock, &pending, connectionLog);
    // Every connection starts unadmitted: a flood of them writes one line per address and interval.
    connectionLog->write(SeatChannel::UnadmittedLogKind, channel->peerAddress(), QStringLiteral("opened %1").arg(id));
    channels[id] = channel;
    connect(channel, &QThread::finished, this, &SeatHost::onFinished);
    channel->begin();
}
