#include "share/seat/VideoLivePresentModule.h"

#include "media/audio/AudioSpeaker.h"
#include "media/codec/RawVideoFrame.h"
#include "media/render/YUV420_Render.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/StreamCommands.h"

#include <QDebug>

VideoLivePresentModule::VideoLivePresentModule(SeatLinkWorker *link, TransUdper *udper, QObject *parent)
    : QObject(parent),
      m_link(link),
      m_udper(udper),
      m_stream(&m_hub, udper,
               [link](std::unique_ptr<RtpReportCommand> &report) {
                   if (!link || !link->outbox().postReport(report.get()))
                       return false;
                   report.release();
                   return true;
               })
{
    connect(&m_player, &RtpPlayer::presented, this, &VideoLivePresentModule::onPresented, Qt::QueuedConnection);
    // The player decodes the stream's pictures; one that does not decode asks for a key frame. The
    // player stops before the stream.
    m_player.setUndecodable([this] { m_stream.noteUndecodable(); });
    if (m_link)
        m_link->addPeerHandler(this, [this](const RtpPeerCommand &peer) { return takePeer(peer); });
}

VideoLivePresentModule::~VideoLivePresentModule()
{
    if (m_link)
        m_link->removePeerHandler(this);
    stop();
    m_hub.stop();
}

void VideoLivePresentModule::start(quint32 number, quint16 payloadSize, quint16 seatCount)
{
    if (m_started)
        return;
    m_runNumber = number;
    m_payloadSize = payloadSize;
    m_seatCount = seatCount;
    m_started = true;
    emit startedChanged();
}

void VideoLivePresentModule::launchSession(VideoLiveSessionCommand *session)
{
    if (!m_started || !session || session->head.number != m_runNumber)
        return;
    if (session->streamId == 0 && session->groupAddress == 0) {
        endSession();
        return;
    }
    if (session->streamId == 0 || session->groupAddress == 0 || m_displayed)
        return;
    StreamOffer offer;
    offer.activityNumber = m_runNumber;
    offer.ssrc = session->streamId;
    offer.payloadSize = m_payloadSize;
    offer.group = session->groupAddress;
    offer.seatCount = m_seatCount;
    if (!m_offers.admit(offer))
        return;

    // The process has one receiver of media datagrams; a stopped hub takes it here (the share
    // presenter and the central's monitoring take it the same way).
    if (!m_hub.isRunning())
        m_hub.setUdper(m_udper);
    VideoReceiveStream::Config config;
    config.activityNumber = m_runNumber;
    config.ssrc = offer.ssrc;
    config.payloadSize = offer.payloadSize;
    config.group = offer.groupText();
    config.seatCount = qMax(1, int(offer.seatCount));
    config.audio = true;
    config.present = false;
    // The central sends from the address the seat's link reaches it on.
    config.source = StreamSource::knownOrLearned(m_link ? m_link->remoteIp() : QString());
    if (!m_stream.start(config)) {
        qWarning() << "live video: the stream could not start" << config.group << config.payloadSize;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_peerMutex);
        m_peerOpen = true;
    }
    m_displayed = true;
    m_presented = 0;

    AudioSpeaker *speaker = m_player.audioSpeaker();
    m_soundOn = speaker->open(speaker->audioOutputIndex(), 48000, 1, false, 20);
    qDebug() << "media share present audio" << m_soundOn;
    RtpStreamReceiver &chain = m_stream.receiver();
    m_player.setSources(chain.videoFrames(), chain.videoStore(), chain.audioFrames(), chain.audioStore(),
                        m_soundOn ? speaker->channelCount() : 1, m_soundOn ? speaker->sampleRate() : 48000,
                        m_soundOn && speaker->sampleFormatIsFloat() ? 3 : 1);
    m_player.start(!m_soundOn);
    qDebug() << "live video" << config.group << "ssrc" << config.ssrc;
    emit displayedChanged();
}

void VideoLivePresentModule::assignPeer(RtpPeerCommand *peer)
{
    if (peer)
        takePeer(*peer);
}

bool VideoLivePresentModule::takePeer(const RtpPeerCommand &peer)
{
    std::lock_guard<std::mutex> lock(m_peerMutex);
    if (!m_peerOpen)
        return false;
    qDebug() << "live video peer" << peer.address.toString() << peer.port;
    m_stream.connectTo(peer.address.toString(), peer.port);
    return true;
}

void VideoLivePresentModule::onPresented()
{
    if (!m_displayed)
        return;
    while (RawVideoFrame *taken = m_player.takeFrame()) {
        std::unique_ptr<RawVideoFrame> frame(taken);
        if (!frame->data)
            continue;
        ++m_presented;
        emit receiveFrame(frame->width, frame->height,
                          QByteArray::fromRawData(reinterpret_cast<const char *>(frame->data), frame->size));
        // The picture shown before stays alive until this one was handed on.
        m_shownFrame = std::move(frame);
    }
}

void VideoLivePresentModule::endSession()
{
    if (!m_displayed)
        return;
    {
        // A peer handed over now waits for this; none reaches the stream after it.
        std::lock_guard<std::mutex> lock(m_peerMutex);
        m_peerOpen = false;
    }
    m_displayed = false;
    emit displayedChanged();
    // The player reads the frame rings and stores, which the stream frees: it stops first.
    m_player.stop();
    m_stream.stop();
    m_shownFrame.reset();
}

void VideoLivePresentModule::stop()
{
    if (!m_started)
        return;
    endSession();
    m_started = false;
    emit startedChanged();
}

void VideoLivePresentModule::attachRender(QObject *render)
{
    auto *target = qobject_cast<YUV420_Render *>(render);
    disconnect(m_render);
    if (target)
        m_render = connect(this, &VideoLivePresentModule::receiveFrame, target, &YUV420_Render::render);
}
