#include "media/nack/NackHost.h"

#include "media/nack/NackChannelWorker.h"
#include "media/nack/NackConst.h"
#include "media/nack/NackSources.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <climits>

NackHost::NackHost(NackSources *sources, QObject *parent)
    : QTcpServer(parent), m_sources(sources)
{
    setProxy(QNetworkProxy::NoProxy);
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
    m_port = m_listening ? serverPort() : 0;
    return m_listening;
}

void NackHost::close()
{
    QTcpServer::close();
    m_listening = false;
    for (auto &entry : m_channels) {
        disconnect(entry.second, &QThread::finished, this, &NackHost::onFinished);
        entry.second->stop();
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
    if (it != m_channels.end() && it->second == worker)
        m_channels.erase(it);
    worker->wait();
    delete worker;
}

void NackHost::incomingConnection(qintptr socketDescriptor)
{
    if (int(m_channels.size()) >= NackConst::MaxChannels
        || m_sources->unverified.load() >= NackConst::MaxUnverified) {
        qDebug() << "nack host busy" << m_channels.size() << m_sources->unverified.load();
        QTcpSocket refused;
        if (refused.setSocketDescriptor(socketDescriptor))
            refused.abort();
        return;
    }
    int id = m_nextId;
    while (m_channels.count(id))
        id = id == INT_MAX ? 1 : id + 1;
    m_nextId = id == INT_MAX ? 1 : id + 1;
    m_sources->unverified.fetch_add(1);
    auto *worker = new NackChannelWorker(socketDescriptor, id, m_sources);
    m_channels[id] = worker;
    connect(worker, &QThread::finished, this, &NackHost::onFinished);
    worker->begin();
}
