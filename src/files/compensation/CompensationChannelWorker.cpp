#include "files/compensation/CompensationChannelWorker.h"

#include "files/compensation/CompensationChannel.h"
#include "files/compensation/CompensationConst.h"

#include <QDebug>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace {
// The channel's loops give up as soon as the running flag clears; this bounds the wait anyway.
constexpr unsigned long StopWaitMs = 10000;
} // namespace

CompensationChannelWorker::CompensationChannelWorker(qintptr socketDescriptor, int channelNumber, quint64 serial,
                                                     qint64 acceptedAt, CompensationChannelSetup setup,
                                                     QObject *parent)
    : QThread(parent), m_descriptor(socketDescriptor), m_number(channelNumber), m_serial(serial),
      m_acceptedAt(acceptedAt), m_setup(std::move(setup))
{
}

CompensationChannelWorker::~CompensationChannelWorker()
{
    stop();
}

void CompensationChannelWorker::begin()
{
    m_running = true;
    start(QThread::InheritPriority);
}

void CompensationChannelWorker::requestStop()
{
    m_running = false;
    quit();
}

void CompensationChannelWorker::stop()
{
    requestStop();
    if (wait(StopWaitMs))
        m_endMark.joined();
    else
        qWarning() << "CompensationChannelWorker stop timeout" << m_number;
}

void CompensationChannelWorker::run()
{
    ThreadEndMark::Scope endMark(m_endMark);
    auto channel = std::make_unique<CompensationChannel>(m_number, m_setup, &m_evicted, m_acceptedAt);
    if (QTcpSocket *socket = channel->attach(m_descriptor)) {
        QEventLoop loop;
        connect(socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer slice;
        slice.setSingleShot(true);
        connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        while (m_running && channel->keepAlive()) {
            slice.start(Compensation::CheckIntervalMs);
            loop.exec();
        }
    }
    channel->close();
    channel.reset();
}
