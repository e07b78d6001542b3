#include "share/stream/VideoReceiveStream.h"

#include "media/nack/RtpNackHostWorker.h"
#include "media/receive/RtpPackManager.h"
#include "media/receive/RtpReceiveCounter.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/stream/ScreenSharePresenter.h"
#include "net/wire/StreamCommands.h"
#include "net/udp/TransUdper.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QSemaphore>

#include <limits>

VideoReceiveStream::VideoReceiveStream(RtpPackManager *hub, TransUdper *udper, ReportSink sink, QObject *parent)
    : QObject(parent), m_hub(hub), m_udper(udper), m_sink(std::move(sink)), m_receiver(hub)
{
}

VideoReceiveStream::~VideoReceiveStream()
{
    stop();
}

bool VideoReceiveStream::start(const Config &config)
{
    if (m_started || !m_hub)
        return false;
    m_config = config;
    m_runNumber = m_runNumber == std::numeric_limits<int>::max() ? 1 : m_runNumber + 1;
    m_activityNumber = config.activityNumber;
    m_serverPort = 0;
    m_reportPort = true;
    m_presented = 0;
    if (m_udper)
        m_udper->payloadSize = config.payloadSize;

    RtpStreamReceiver::Config chain;
    chain.ssrc = config.ssrc;
    chain.group = config.group;
    chain.payloadSize = config.payloadSize;
    chain.seatCount = config.seatCount;
    chain.audio = config.audio;
    chain.observer = this;
    chain.source = config.source;
    if (!m_receiver.start(chain))
        return false;
    m_started = true;

    if (config.relayServer) {
        m_semaphore = std::make_unique<QSemaphore>(RtpConst::StockPermits);
        m_server = std::make_unique<RtpNackHostWorker>();
        connect(m_server.get(), &RtpNackHostWorker::launched, this, &VideoReceiveStream::onLaunched,
                Qt::QueuedConnection);
        m_server->setSources(m_receiver.videoStore(), m_receiver.audioStore(), m_semaphore.get());
        if (config.preferred)
            m_server->setPreferred(config.preferred);
        m_server->start(QStringLiteral("0.0.0.0"), 0, m_runNumber);
    } else {
        m_receiver.startReports();
    }
    if (!m_hub->isRunning())
        m_hub->start(true, config.audio);
    if (!config.present)
        return true;

    m_presenter = std::make_unique<ScreenSharePresenter>();
    m_presenter->setUndecodable([this] { noteUndecodable(); });
    connect(m_presenter.get(), &ScreenSharePresenter::presented, this, &VideoReceiveStream::onPresented,
            Qt::QueuedConnection);
    m_presenter->start(m_receiver.videoFrames());
    return true;
}

void VideoReceiveStream::onLaunched(int runNumber, ushort port)
{
    if (!m_started || runNumber != m_runNumber || m_serverPort.load() != 0)
        return;
    m_serverPort = port;
    m_receiver.startReports();
    emit launched(runNumber, port);
}

void VideoReceiveStream::onPresented()
{
    if (!m_started || !m_presenter)
        return;
    while (DecodedFrame *taken = m_presenter->takeFrame()) {
        std::unique_ptr<DecodedFrame> decoded(taken);
        const RawVideoFrame *picture = decoded->picture.get();
        if (!picture || !picture->data)
            continue;
        ++m_presented;
        m_lastFrameNumber = decoded->unit ? decoded->unit->frameNumber : quint16(m_lastFrameNumber + 1);
        emit receiveFrame(picture->width, picture->height,
                          QByteArray::fromRawData(reinterpret_cast<const char *>(picture->data), picture->size));
        // The picture shown before stays alive until this one was handed on.
        m_held = std::move(decoded);
    }
}

void VideoReceiveStream::noteUndecodable()
{
    m_receiver.counter().noteUndecodable();
}

bool VideoReceiveStream::connectTo(const QString &address, quint16 port)
{
    return m_started && m_receiver.connectTo(address, port);
}

void VideoReceiveStream::statistics(int id, RtpReceiveCounter &counter)
{
    auto report = std::make_unique<RtpReportCommand>();
    report->head.type = counter.keyFrameWanted ? WireConst::RtpReportKeyFrame : WireConst::RtpReport;
    report->head.number = m_activityNumber.load();
    report->expected = quint32(counter.expectedCount());
    report->received = quint32(counter.receivedCount());
    if (counter.keyFrameWanted)
        qDebug() << "rr keyframe wanted" << id;
    const bool withPort = m_reportPort.exchange(false);
    if (withPort) {
        report->hasExtra = true;
        report->port = m_serverPort.load();
        report->extra = quint32(id);
    }
    // A report that cannot go is dropped; only the port it carried is offered again with the next.
    if (!report->write() || !m_sink || !m_sink(report)) {
        if (withPort)
            m_reportPort = true;
    }
}

void VideoReceiveStream::stop()
{
    if (!m_started)
        return;
    m_started = false;
    // The server and the presenter read the store and the frame ring, which the receive chain
    // frees: both go first.
    if (m_server) {
        m_server->disconnect(this);
        m_server->stop();
    }
    if (m_presenter) {
        m_presenter->disconnect(this);
        m_presenter->stop();
    }
    m_receiver.stop();
    m_presenter.reset();
    m_server.reset();
    m_semaphore.reset();
    m_held.reset();
    m_serverPort = 0;
}
