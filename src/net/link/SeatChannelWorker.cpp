#include "net/link/SeatChannelWorker.h"

#include "net/link/AdmissionPool.h"
#include "net/link/SeatChannel.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {
// Stopping waits this long for the connection's thread; its loops give up as soon as the running
// flag clears, so the bound is only reached by a thread stuck in the operating system.
constexpr unsigned long StopWaitMs = 10000;
}

SeatChannelWorker::SeatChannelWorker(qintptr socketDescriptor, int channelId, const ParseBase *f,
                                     ISeatHostWorker *w, LinkClock c, AdmissionPool *pool, BoundedLog *log)
    : m_descriptor(socketDescriptor), m_framer(f), m_id(channelId), m_worker(w), m_clock(std::move(c)),
      m_pending(pool), m_connectionLog(log), m_peer(AdmissionPool::peerAddressOf(socketDescriptor))
{
}

SeatChannelWorker::~SeatChannelWorker()
{
    stop();
}

void SeatChannelWorker::begin()
{
    m_running = true;
    start();
}

void SeatChannelWorker::requestStop()
{
    m_running = false;
    quit();
}

void SeatChannelWorker::stop()
{
    requestStop();
    if (isRunning() && !wait(StopWaitMs)) {
        qWarning() << "SeatChannelWorker stop timeout" << m_id;
        return;
    }
    m_endMark.joined();
}

void SeatChannelWorker::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(m_descriptor)) {
        qDebug() << "SeatChannelWorker socket" << m_id << socket->errorString();
        return;
    }
    QEventLoop loop;
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    auto channel = std::make_unique<SeatChannel>(socket.get(), m_framer, m_id, m_worker, m_clock, m_pending, &m_running);
    channel->setConnectionLog(m_connectionLog);
    if (m_maxCheckWaitMs > 0)
        channel->setMaxCheckWait(m_maxCheckWaitMs);

    QObject::connect(channel.get(), &SeatChannel::checkNeeded, &loop, &QEventLoop::quit);

    // The loop sleeps until a time limit of the link falls due; a disconnect, a broken write, a
    // refused frame, a closing link and stop end the wait at once.
    QTimer slice;
    slice.setSingleShot(true);
    slice.setTimerType(Qt::PreciseTimer);
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (m_running.load() && channel->check()) {
        slice.start(channel->msUntilCheck());
        loop.exec();
    }

    m_admitted = channel->isStarted();
    m_refused = !m_admitted.load() && channel->closedByCentral();
    channel->stop();
    // A refusal written just before the end still reaches the seat.
    if (socket->bytesToWrite() > 0)
        socket->waitForBytesWritten(1000);
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->waitForDisconnected(1000);
    channel.reset();
    socket.reset();
}
