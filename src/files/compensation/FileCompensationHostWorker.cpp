#include "files/compensation/FileCompensationHostWorker.h"

#include "files/compensation/CompensationConst.h"
#include "files/compensation/CompensationHost.h"

#include <QDebug>

namespace {
// Stopping ends every channel first; each of those waits a bounded time for its threads.
constexpr unsigned long StopWaitMs = 60000;
} // namespace

FileCompensationHostWorker::FileCompensationHostWorker(const QString &listenAddress, quint16 listenPort,
                                                       FileStockManager *stocks, QObject *parent)
    : QThread(parent), m_listenAddress(listenAddress), m_listenPort(listenPort), m_stocks(stocks),
      m_clock(monotonicLinkClock())
{
}

FileCompensationHostWorker::~FileCompensationHostWorker()
{
    stopHost();
}

void FileCompensationHostWorker::startHost(int runNumber)
{
    if (m_running.load() || isRunning())
        return;
    m_port = 0;
    m_runNumber = runNumber;
    m_running = true;
    start(QThread::InheritPriority);
}

void FileCompensationHostWorker::stopHost()
{
    if (!m_running.exchange(false))
        return;
    m_loop.wake();
    if (wait(StopWaitMs))
        m_endMark.joined();
    else
        qWarning() << "compensation host stop timeout";
    m_port = 0;
}

void FileCompensationHostWorker::compensationError(uint identity)
{
    emit fileError(identity);
}

void FileCompensationHostWorker::run()
{
    ThreadEndMark::Scope endMark(m_endMark);
    auto host = std::make_unique<CompensationHost>(m_stocks, this, &m_verifier, m_clock);
    host->setChannelLimits(m_channelLimit, m_addressLimit);
    if (m_preferred)
        host->setPreferred(m_preferred);
    if (host->listenOn(m_listenAddress, m_listenPort)) {
        m_port = host->listeningPort();
        emit launched(m_runNumber, m_port.load());
    }
    // Connections come and go as events of this thread; with none the thread sleeps until the
    // stop wakes it.
    m_loop.run(m_running, [](int &) { return true; });
    host->closeHost();
    host.reset();
}
