#include "share/stream/VideoSendStream.h"

#include "media/codec/Rtp_VideoEncoder.h"
#include "media/nack/RtpNackHostWorker.h"
#include "media/rtp/FrameRateController.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpDistributer.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "share/stream/SoundSendStream.h"

#include <QDebug>
#include <QSemaphore>

VideoSendStream::VideoSendStream(QObject *parent) : QObject(parent) {}

VideoSendStream::~VideoSendStream()
{
    stop();
}

bool VideoSendStream::start(const Config &config)
{
    if (m_started || config.ssrc == 0 || !prepare(config))
        return false;
    return launch(config.ssrc, config.destination, config.destinationPort, config.destination, config.destinationPort,
                  true);
}

bool VideoSendStream::prepare(const Config &config)
{
    // Without sound a stream carries pictures; with sound a bitrate of 0 leaves them out.
    const bool pictures = !config.sound || config.bitrate > 0;
    if (m_started || !config.rate || (config.sound && !config.sound->isStarted()))
        return false;
    if (pictures && (!config.rawRing || config.bitrate <= 0))
        return false;
    m_config = config;
    m_serverPort = 0;
    config.rate->reset(config.minimumFps, config.maximumFps, config.fastWaitMs);

    m_packets = std::make_unique<RtpPacketRing>(config.packetSlots);
    if (pictures) {
        m_encoder = std::make_unique<Rtp_VideoEncoder>();
        m_encoder->setQueues(config.rawRing, m_packets.get(), &m_signal);
        m_encoder->setNiceSteps(config.encoderNiceSteps);
        m_encoder->setScaledSize(config.codedWidth, config.codedHeight);
        if (!m_encoder->start(config.bitrate, KeyFrameInterval, config.width, config.height, config.rotation,
                              config.payloadSize)) {
            qWarning() << "stream send: the encoder refused" << config.width << config.height << config.bitrate;
            release();
            return false;
        }
    }

    m_semaphore = std::make_unique<QSemaphore>(Permits);
    m_store = std::make_unique<Rtp_VideoStock>();
    if (!m_store->start(config.payloadSize, RtpConst::StockPermits, 0, RtpConst::StockTimeout1,
                        RtpConst::StockTimeout2, 0)) {
        qWarning() << "stream send: the store refused the payload size" << config.payloadSize;
        release();
        return false;
    }

    m_server = std::make_unique<RtpNackHostWorker>();
    connect(m_server.get(), &RtpNackHostWorker::launched, this, &VideoSendStream::onServerLaunched,
            Qt::QueuedConnection);
    m_server->setSources(m_store.get(), config.sound ? config.sound->store() : nullptr, m_semaphore.get());
    m_server->setPreferred(config.preferred);
    m_server->start(config.serverAddress, config.serverPort, config.runNumber);
    m_started = true;
    return true;
}

bool VideoSendStream::launch(quint32 ssrc, const QString &addressA, quint16 portA, const QString &addressB,
                             quint16 portB, bool useA)
{
    if (!m_started || m_sending || ssrc == 0)
        return false;
    m_config.ssrc = ssrc;
    if (m_encoder)
        m_encoder->launch(ssrc);
    if (m_config.sound)
        m_config.sound->launch(ssrc);
    m_sender = std::make_unique<RtpDistributer>();
    m_sender->setSources(m_store.get(), m_packets.get(), m_config.rate, m_semaphore.get(), PermitsPerFrame);
    if (m_config.sound)
        m_sender->setAudioSources(m_config.sound->store(), m_config.sound->packets());
    m_sender->setSignal(&m_signal);
    m_sender->setTargets(addressA, portA, addressB, portB, useA);
    m_sender->start(m_config.bindAddress);
    m_sending = true;
    return true;
}

void VideoSendStream::selectTarget(bool useA)
{
    if (m_sending)
        m_sender->selectTarget(useA);
}

void VideoSendStream::onServerLaunched(int runNumber, ushort port)
{
    if (!m_started || runNumber != m_config.runNumber || port == 0 || m_serverPort != 0)
        return;
    m_serverPort = port;
    emit launched(runNumber, port);
}

void VideoSendStream::requestKeyFrame()
{
    if (m_started && m_encoder)
        m_encoder->requestKeyFrame();
}

void VideoSendStream::stop()
{
    if (!m_started)
        return;
    m_started = false;
    m_sending = false;
    release();
    // The sound's store and ring are free once the sender and the server have stopped.
    if (m_config.sound)
        m_config.sound->stop();
}

void VideoSendStream::release()
{
    // The sender goes first, so that nothing holds permits or reads the store; the server next,
    // then the store it served from; the encoder last, as it may wait for room on the packet ring.
    if (m_sender)
        m_sender->stop();
    m_sender.reset();
    if (m_server) {
        m_server->disconnect(this);
        m_server->stop();
    }
    m_server.reset();
    if (m_store)
        m_store->release();
    m_store.reset();
    m_semaphore.reset();
    if (m_encoder)
        m_encoder->stop();
    m_encoder.reset();
    if (m_packets)
        m_packets->clear();
    m_packets.reset();
    m_serverPort = 0;
}

int VideoSendStream::framesSent() const
{
    return m_sender ? m_sender->framesSent() : 0;
}

int VideoSendStream::framesEncoded() const
{
    return m_encoder ? m_encoder->framesEncoded() : 0;
}

int VideoSendStream::keyFrames() const
{
    return m_encoder ? m_encoder->keyFrames() : 0;
}
