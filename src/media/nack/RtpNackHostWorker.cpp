#include "media/nack/RtpNackHostWorker.h"

#include "media/nack/NackConst.h"
#include "media/nack/NackHost.h"
#include "media/nack/NackSharedBudget.h"
#include "media/nack/NackSources.h"
#include "net/wire/TransVerify.h"

#include <QDebug>

RtpNackHostWorker::RtpNackHostWorker(QObject *parent)
    : QThread(parent), m_clock(monotonicLinkClock())
{
}

RtpNackHostWorker::~RtpNackHostWorker()
{
    stop();
}

void RtpNackHostWorker::setSources(Rtp_VideoStock *video, Rtp_AudioStock *audio, QSemaphore *semaphore)
{
    if (m_running.load())
        return;
    m_video = video;
    m_audio = audio;
    m_semaphore = semaphore;
}

void RtpNackHostWorker::setClock(LinkClock clock)
{
    if (!m_running.load() && clock) {
        m_clock = std::move(clock);
        m_recheckMs = NackConst::SliceMs;
    }
}

void RtpNackHostWorker::setConnectionLimits(int total, int perAddress)
{
    if (m_running.load())
        return;
    m_connectionLimit = total;
    m_addressLimit = perAddress;
}

void RtpNackHostWorker::setPreferred(AdmissionPool::Preferred preferred)
{
    if (!m_running.load())
        m_preferred = std::move(preferred);
}

void RtpNackHostWorker::setReplyFloor(qint64 bytesPerSecond)
{
    if (!m_running.load() && bytesPerSecond > 0)
        m_replyFloor = bytesPerSecond;
}

void RtpNackHostWorker::start(const QString &address, quint16 port, int runNumber)
{
    if (m_running.load())
        return;
    m_requestBytes = 0;
    m_replyBytes = 0;
    m_address = address;
    m_requestedPort = port;
    m_runNumber = runNumber;
    m_port = 0;
    m_running = true;
    QThread::start();
}

void RtpNackHostWorker::stop()
{
    if (!m_running.load() && !isRunning())
        return;
    m_running = false;
    m_loop.wake();
    wait();
    m_endMark.joined();
    m_port = 0;
}

void RtpNackHostWorker::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    NackSources sources;
    sources.video = m_video;
    sources.audio = m_audio;
    sources.semaphore = m_semaphore;
    sources.clock = m_clock;
    sources.recheckMs = m_recheckMs;
    sources.requestBytes = &m_requestBytes;
    sources.replyBytes = &m_replyBytes;
    sources.replyFloor = m_replyFloor;
    NackSharedBudget others(NackConst::ReplyRateMultiple, m_replyFloor, NackConst::ReplyBurstMs,
                            NackConst::StreamRateWindowMs);
    sources.othersBudget = &others;
    const TransVerify verifier;
    sources.verifier = &verifier;

    auto host = std::make_unique<NackHost>(&sources);
    host->setLimits(m_connectionLimit, m_addressLimit);
    if (m_preferred)
        host->setPreferred(m_preferred);
    if (!host->listen(m_address, m_requestedPort)) {
        qWarning() << "nack host listen failed" << m_address << m_requestedPort << host->errorString();
        return;
    }
    m_port = host->port();
    emit launched(m_runNumber, host->port());

    // Connections come and go as events of this thread: the count is taken after each.
    m_loop.run(m_running, [&](int &) {
        m_channels = host->channelCount();
        return true;
    });
    host->close();
    host.reset();
    m_channels = 0;
}
