#pragma once

#include "share/seat/IVideoLivePresent.h"
#include "media/receive/RtpPackManager.h"
#include "media/stream/RtpPlayer.h"
#include "share/stream/StreamOffer.h"
#include "share/stream/VideoReceiveStream.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <mutex>

class RawVideoFrame;
class SeatLinkWorker;
class TransUdper;

// The seat's side of the teacher's live video: the activity starts with command 161, each file the
// teacher plays arrives as a stream of pictures and sound (command 162) that this module joins,
// repairs (parity, the retransmission peer of command 103, its own relay server for other seats),
// plays through its RtpPlayer (the sound on the chosen output) and hands to its view; the receive
// reports go to the central. A stream ends with 162 {0, 0}, the activity with 70 of kind 8 or the
// end of the login. Offers whose payload size or group do not fit a stream are logged and ignored.
// The process has one receiver of media datagrams: a stream start takes it when this module's hub
// stands. GUI thread, but for the reports, which the receive hub's pump thread sends, and the
// repair peer (command 103), which the seat link's thread hands over at once.
class VideoLivePresentModule : public QObject, public IVideoLivePresent
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(bool displayed READ displayed NOTIFY displayedChanged)
    Q_PROPERTY(RtpPlayer *rtpPlayer READ rtpPlayer CONSTANT)
public:
    VideoLivePresentModule(SeatLinkWorker *link, TransUdper *udper, QObject *parent = nullptr);
    ~VideoLivePresentModule() override;

    bool started() const override { return m_started; }
    bool displayed() const { return m_displayed; }
    RtpPlayer *rtpPlayer() { return &m_player; }
    quint32 activityNumber() const override { return m_runNumber; }

    void start(quint32 number, quint16 payloadSize, quint16 seatCount) override;
    void launchSession(VideoLiveSessionCommand *session) override;
    void assignPeer(RtpPeerCommand *peer) override;
    void stop() override;

    // The view's renderer (a YUV420_Render): every picture goes to it from here on, straight from
    // C++, until the renderer is destroyed or another one is attached.
    Q_INVOKABLE void attachRender(QObject *render);

    // The running stream, for reports and tests.
    VideoReceiveStream &stream() { return m_stream; }
    const StreamOfferGate &offers() const { return m_offers; }
    bool soundOn() const { return m_soundOn; }
    int presentedCount() const { return m_presented; }
    quint32 streamId() const { return m_stream.isStarted() ? m_stream.config().ssrc : 0; }

signals:
    void startedChanged();
    void displayedChanged();
    // data wraps the decoded picture's buffer, valid until the next receiveFrame or stop.
    void receiveFrame(int width, int height, const QByteArray &data);

public slots:
    void onPresented();

private:
    void endSession();
    // Any thread; false when no stream plays.
    bool takePeer(const RtpPeerCommand &peer);

    SeatLinkWorker *m_link;
    TransUdper *m_udper;
    RtpPackManager m_hub;
    VideoReceiveStream m_stream;
    RtpPlayer m_player;
    StreamOfferGate m_offers{QStringLiteral("live video")};
    bool m_started = false;
    bool m_displayed = false;
    // Guards m_peerOpen: while it is set, the stream's repair link exists and takes peers.
    std::mutex m_peerMutex;
    bool m_peerOpen = false;
    bool m_soundOn = false;
    quint32 m_runNumber = 0;
    quint16 m_payloadSize = 0;
    quint16 m_seatCount = 0;
    int m_presented = 0;
    std::unique_ptr<RawVideoFrame> m_shownFrame;
    QMetaObject::Connection m_render;
};
