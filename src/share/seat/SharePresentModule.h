#pragma once

#include "share/seat/ISharePresent.h"
#include "media/receive/RtpPackManager.h"
#include "share/stream/StreamOffer.h"
#include "share/stream/VideoReceiveStream.h"

#include <QByteArray>
#include <QObject>

#include <mutex>

class SeatLinkWorker;
class TransUdper;

// The seat's side of a shared screen or camera: joins the stream the central offers (command 72,
// or a watched seat's stream passed on with commands 21 and 172), repairs it, shows it full
// screen through its QML view, reports what it receives to the central, and leaves the stream on
// command 70 with kind 6, on a state that ends it, or when the login ends. Offers whose payload
// size or group do not fit a stream are logged and ignored. GUI thread, but for the reports, which
// the receive hub's pump thread sends, and the repair peer (command 103), which the seat link's
// thread hands over at once while a stream plays.
class SharePresentModule : public QObject, public ISharePresent
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(uint videoWidth READ videoWidth NOTIFY videoWidthChanged)
    Q_PROPERTY(uint videoHeight READ videoHeight NOTIFY videoHeightChanged)
public:
    SharePresentModule(SeatLinkWorker *link, TransUdper *udper, QObject *parent = nullptr);
    ~SharePresentModule() override;

    bool started() const override { return m_started; }
    // The picture's size travels with receiveFrame.
    uint videoWidth() const { return 0; }
    uint videoHeight() const { return 0; }

    void start(quint32 activityNumber, quint32 ssrc, quint16 payloadSize, quint32 groupAddress, quint16 seatCount,
               Sender sender) override;
    void assignPeer(const RtpPeerCommand &peer) override;
    void stop() override;

    // The view's renderer (a YUV420_Render): every picture goes to it from here on, straight from
    // C++, until the renderer is destroyed or another one is attached.
    Q_INVOKABLE void attachRender(QObject *render);

    // The running stream and the offers refused so far, for reports and tests.
    VideoReceiveStream &stream() { return m_stream; }
    const StreamOfferGate &offers() const { return m_offers; }
    QString groupText() const { return m_groupText; }

signals:
    void startedChanged();
    void videoWidthChanged();
    void videoHeightChanged();
    // data wraps the decoded picture's buffer, valid until the next receiveFrame or stop.
    void receiveFrame(int width, int height, const QByteArray &data);

private:
    // Any thread; false when no stream plays.
    bool takePeer(const RtpPeerCommand &peer);

    SeatLinkWorker *m_link;
    TransUdper *m_udper;
    RtpPackManager m_hub;
    VideoReceiveStream m_stream;
    StreamOfferGate m_offers{QStringLiteral("share")};
    bool m_started = false;
    // Guards m_peerOpen: while it is set, the stream's repair link exists and takes peers.
    std::mutex m_peerMutex;
    bool m_peerOpen = false;
    QString m_groupText;
    QMetaObject::Connection m_render;
};
