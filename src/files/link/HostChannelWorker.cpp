#include "files/link/HostChannelWorker.h"

#include "files/link/FileLinkConst.h"

#include <QDebug>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Stopping waits this long; the channel's loops give up as soon as the running flag clears.
constexpr unsigned long ChannelStopWaitMs = 10000;
} // namespace

HostChannelWorker::HostChannelWorker(qintptr socketDescriptor, int channelId, HostChannelSetup setup, QObject *parent)
    : QThread(parent), m_descriptor(socketDescriptor), m_channelId(channelId), m_setup(std::move(setup))
{
}

HostChannelWorker::~HostChannelWorker()
{
    stop();
}

void HostChannelWorker::begin()
{
    m_running = true;
    start(QThread::TimeCriticalPriority);
}

void HostChannelWorker::requestStop()
{
    m_running = false;
    quit();
}

void HostChannelWorker::stop()
{
    requestStop();
    if (isRunning() && !wait(ChannelStopWaitMs)) {
        qWarning() << "HostChannelWorker stop timeout" << m_channelId;
        return;
    }
    m_endMark.joined();
}

void HostChannelWorker::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    HostChannel channel(m_channelId, m_setup, &m_evicted);
    QTcpSocket *socket = channel.open(m_descriptor);
    if (socket) {
        QEventLoop loop;
        connect(socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer slice;
        slice.setSingleShot(true);
        connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        while (m_running && channel.check()) {
            slice.start(FileLink::CheckSliceMs);
            loop.exec();
        }
    }
    channel.close();
    qDebug() << "rr end" << m_channelId;
}
