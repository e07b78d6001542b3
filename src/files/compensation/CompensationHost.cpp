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

bool CompensationHost::evictOldestUnverified()
{
    for (;;) {
        auto oldest = m_workers.end();
        for (auto it = m_workers.begin(); it != m_workers.end(); ++it) {
            if (it->second->isVerified())
                continue;
            if (oldest == m_workers.end() || it->second->serial() < oldest->second->serial())
                oldest = it;
        }
        if (oldest == m_workers.end())
            return false;
        // It may verify in this very moment; then it stays and the next oldest is tried.
        if (!oldest->second->evict())
            continue;
        std::unique_ptr<CompensationChannelWorker> done = std::move(oldest->second);
        m_workers.erase(oldest);
        if (m_evicted++ % 100 == 0)
            qWarning() << "compensation host full, unverified channel closed for a newer one" << done->channelNumber()
                       << m_evicted;
        done->disconnect(this);
        done->stop();
        return true;
    }
}

void CompensationHost::incomingConnection(qintptr socketDescriptor)
{
    if (m_closed || (int(m_workers.size()) >= m_channelLimit && !evictOldestUnverified())) {
        if (m_refused++ % 100 == 0)
            qWarning() << "compensation host full, connection refused" << m_refused;
        QTcpSocket refused;
        if (refused.setSocketDescriptor(socketDescriptor))
            refused.abort();
        return;
    }
    const int number = takeChannelNumber();
    const quint64 serial = m_nextSerial++;
    auto worker =
        std::make_unique<CompensationChannelWorker>(socketDescriptor, number, serial, m_setup.clock(), m_setup);
    connect(worker.get(), &QThread::finished, this, [this, number, serial] { onFinished(number, serial); });
    CompensationChannelWorker *started = worker.get();
    m_workers.emplace(number, std::move(worker));
    started->begin();
}

void CompensationHost::onFinished(int number, quint64 serial)
{
    auto it = m_workers.find(number);
    if (it == m_workers.end() || it->second->serial() != serial)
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
        entry.second->disconnect(this);
        entry.second->stop();
    }
    m_workers.clear();
}
