#include "files/compensation/CompensationHost.h"

#include "files/compensation/CompensationChannelWorker.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>

#include <climits>

CompensationHost::CompensationHost(FileStockManager *stocks, ICompensationTrigger *trigger, const TransVerify *verifier,
                                   LinkClock clock, QObject *parent)
    : QTcpServer(parent)
{
    m_setup.stocks = stocks;
    m_setup.trigger = trigger;
    m_setup.parser = &m_parser;
    m_setup.verifier = verifier;
    m_setup.clock = clock ? std::move(clock) : monotonicLinkClock();
}

CompensationHost::~CompensationHost()
{
    closeHost();
}

bool CompensationHost::listenOn(const QString &address, quint16 port)
{
    if (m_listened)
        return isListening();
    m_listened = true;
    if (!listen(QHostAddress(address), port)) {
        qWarning() << "compensation host listen failed" << errorString();
        return false;
    }
    m_port = serverPort();
    return true;
}

int CompensationHost::takeChannelNumber()
{
    int number = m_nextNumber;
    while (m_workers.count(number))
        number = number == INT_MAX ? 1 : number + 1;
    m_nextNumber = number == INT_MAX ? 1 : number + 1;
    return number;
}

void CompensationHost::incomingConnection(qintptr socketDescriptor)
{
    if (m_closed || int(m_workers.size()) >= MaxChannels) {
        if (m_refused++ % 100 == 0)
            qWarning() << "compensation host full, connection refused" << m_refused;
        QTcpSocket refused;
        if (refused.setSocketDescriptor(socketDescriptor))
            refused.abort();
        return;
    }
    const int number = takeChannelNumber();
    auto worker = std::make_unique<CompensationChannelWorker>(socketDescriptor, number, m_setup);
    connect(worker.get(), &QThread::finished, this, &CompensationHost::onFinished);
    CompensationChannelWorker *started = worker.get();
    m_workers.emplace(number, std::move(worker));
    started->begin();
}

void CompensationHost::onFinished()
{
    auto *worker = qobject_cast<CompensationChannelWorker *>(sender());
    if (!worker)
        return;
    auto it = m_workers.find(worker->channelNumber());
    if (it == m_workers.end() || it->second.get() != worker)
        return;
    std::unique_ptr<CompensationChannelWorker> done = std::move(it->second);
    m_workers.erase(it);
    done->stop();
}

void CompensationHost::closeHost()
{
    if (m_closed)
        return;
    m_closed = true;
    close();
    for (auto &entry : m_workers) {
        disconnect(entry.second.get(), &QThread::finished, this, &CompensationHost::onFinished);
        entry.second->stop();
    }
    m_workers.clear();
}
