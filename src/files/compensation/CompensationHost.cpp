#include "files/compensation/CompensationHost.h"

#include "files/compensation/CompensationChannelWorker.h"
#include "files/compensation/CompensationConst.h"
#include "net/base/ThreadStop.h"

#include <QDebug>
#include <QHostAddress>

#include <climits>

CompensationHost::CompensationHost(FileStockManager *stocks, ICompensationTrigger *trigger, const TransVerify *verifier,
                                   LinkClock clock, QObject *parent)
    : QTcpServer(parent), m_pool(Compensation::MaxChannels, Compensation::ChannelsPerAddress)
{
    m_setup.stocks = stocks;
    m_setup.trigger = trigger;
    m_setup.parser = &m_parser;
    m_setup.verifier = verifier;
    m_setup.pool = &m_pool;
    m_setup.clock = clock ? std::move(clock) : monotonicLinkClock();
    m_pool.setClock(m_setup.clock);
}

CompensationHost::~CompensationHost()
{
    closeHost();
}

void CompensationHost::setChannelLimits(int total, int perAddress)
{
    m_pool.setLimits(total > 0 ? total : Compensation::MaxChannels,
                     perAddress > 0 ? perAddress : Compensation::ChannelsPerAddress);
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
    // A flood of connections must not keep this thread in the framework's accept loop.
    m_acceptTurns = std::make_unique<AcceptTurns>(this, [this](qintptr d) { incomingConnection(d); });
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
    const int number = takeChannelNumber();
    const quint64 serial = m_nextSerial++;
    auto worker =
        std::make_unique<CompensationChannelWorker>(socketDescriptor, number, serial, m_setup.clock(), m_setup);
    if (m_closed || !m_pool.enter(number, AdmissionPool::peerAddressOf(socketDescriptor), worker->evictFlag())) {
        // Every connection in the way serves a request.
        m_pool.turnAway(socketDescriptor, "compensation host full, connection refused");
        return;
    }
    const quint64 evicted = m_pool.evictedCount();
    if (evicted > 0 && evicted % 100 == 1)
        qWarning() << "compensation host full, idle channels closed for newer ones" << evicted;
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
    m_pool.leave(number);
    done->stop();
}

void CompensationHost::closeHost()
{
    if (m_closed)
        return;
    m_closed = true;
    m_acceptTurns.reset();
    close();
    // Every channel is told first, then waited for while they keep ending: a flood of held
    // connections ends in line, and only a channel that stays for a whole stall is stuck.
    std::vector<QThread *> ending;
    for (auto &entry : m_workers) {
        entry.second->disconnect(this);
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
