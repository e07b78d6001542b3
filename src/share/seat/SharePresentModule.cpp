#include "share/seat/SharePresentModule.h"

#include "media/render/YUV420_Render.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/StreamCommands.h"

#include <QDebug>

SharePresentModule::SharePresentModule(SeatLinkWorker *link, TransUdper *udper, QObject *parent)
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
    m_hub.setUdper(udper);
    connect(&m_stream, &VideoReceiveStream::receiveFrame, this, &SharePresentModule::receiveFrame);
    if (m_link)
        m_link->addPeerHandler(this, [this](const RtpPeerCommand &peer) { return takePeer(peer); });
}

SharePresentModule::~SharePresentModule()
{
    if (m_link)
        m_link->removePeerHandler(this);
    stop();
    m_hub.stop();
}

void SharePresentModule::start(quint32 activityNumber, quint32 ssrc, quint16 payloadSize, quint32 groupAddress,
                               quint16 seatCount, Sender sender)
{
    if (m_started)
        return;
    StreamOffer offer;
    offer.activityNumber = activityNumber;
    offer.ssrc = ssrc;
    offer.payloadSize = payloadSize;
    offer.group = groupAddress;
    offer.seatCount = seatCount;
    if (!m_offers.admit(offer))
        return;
    qDebug() << "sp start 1";
    // The process has one receiver of media datagrams, which the central's desktop monitoring
    // takes while it runs; a stopped hub takes it back here.
    if (!m_hub.isRunning())
        m_hub.setUdper(m_udper);
    m_groupText = offer.groupText();
    qDebug() << "screen share multicast ip" << m_groupText;
    VideoReceiveStream::Config config;
    config.activityNumber = activityNumber;
    config.ssrc = ssrc;
    config.payloadSize = payloadSize;
    config.group = m_groupText;
    config.seatCount = qMax(1, int(seatCount));
    // The central sends from the address the seat's link reaches it on; a watched seat's address
    // the seat is not told (nor a central's it has no link to).
    config.source = sender == Sender::Central && m_link ? StreamSource::knownOrLearned(m_link->remoteIp())
                                                        : StreamSource::learned();
    if (!m_stream.start(config)) {
        qWarning() << "share: the stream could not start" << m_groupText << payloadSize;
        return;
    }
    qDebug() << "sp start 4" << m_groupText;
    {
        std::lock_guard<std::mutex> lock(m_peerMutex);
        m_peerOpen = true;
    }
    m_started = true;
    emit startedChanged();
}

void SharePresentModule::assignPeer(const RtpPeerCommand &peer)
{
    takePeer(peer);
}

bool SharePresentModule::takePeer(const RtpPeerCommand &peer)
{
    std::lock_guard<std::mutex> lock(m_peerMutex);
    if (!m_peerOpen)
        return false;
    qDebug() << "share peer" << peer.address.toString() << peer.port;
    m_stream.connectTo(peer.address.toString(), peer.port);
    return true;
}

void SharePresentModule::stop()
{
    if (!m_started)
        return;
    {
        // A peer handed over now waits for this; none reaches the stream after it.
        std::lock_guard<std::mutex> lock(m_peerMutex);
        m_peerOpen = false;
    }
    m_started = false;
    emit startedChanged();
    m_stream.stop();
}

void SharePresentModule::attachRender(QObject *render)
{
    auto *target = qobject_cast<YUV420_Render *>(render);
    disconnect(m_render);
    if (target)
        m_render = connect(this, &SharePresentModule::receiveFrame, target, &YUV420_Render::render);
}
