#include "media/nack/NackChannelWorker.h"

#include "media/nack/NackChannel.h"
#include "media/nack/NackSources.h"

#include <QDebug>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <memory>

namespace {
// The loop is woken when the flag clears; the bound is only reached by a thread stuck in the
// operating system.
constexpr unsigned long StopWaitMs = 10000;
} // namespace

NackChannelWorker::NackChannelWorker(qintptr socketDescriptor, int channelId, NackSources *sources)
    : m_descriptor(socketDescriptor), m_id(channelId), m_sources(sources)
{
    setStackSize(NackConst::ChannelStackSize);
    m_acceptedAt = m_sources->clock ? m_sources->clock() : 0;
    qDebug() << "nack channel conect" << m_id;
}

NackChannelWorker::~NackChannelWorker()
{
    stop();
}

void NackChannelWorker::begin()
{
    m_running = true;
    start();
}

void NackChannelWorker::requestStop()
{
    m_running = false;
    m_loop.wake();
}

void NackChannelWorker::stop()
{
    requestStop();
    if (isRunning() && !wait(StopWaitMs)) {
        qWarning() << "nack channel stop timeout" << m_id;
        return;
    }
    m_endMark.joined();
}

void NackChannelWorker::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    auto socket = std::make_unique<QTcpSocket>();
    socket->setProxy(QNetworkProxy::NoProxy);
    if (!socket->setSocketDescriptor(m_descriptor))
        return;
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto channel = std::make_unique<NackChannel>(socket.get(), m_sources, &m_running, m_id, &m_evicted);
    // The time to prove itself runs from the acceptance, however late the thread begins.
    channel->countFrom(m_acceptedAt);
    m_loop.run(m_running, [&](int &waitMs) {
        if (!channel->check()) {
            qDebug() << "nack channel disconect" << m_id;
            return false;
        }
        waitMs = channel->untilCheckMs();
        return true;
    });
    // A refusal written just before the end still reaches the peer.
    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() > 0)
        socket->waitForBytesWritten(1000);
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->waitForDisconnected(1000);
    channel.reset();
    socket.reset();
}
