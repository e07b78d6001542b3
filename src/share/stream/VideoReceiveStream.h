#pragma once

#include "media/receive/IStatisticsObserver.h"
#include "media/receive/RtpStreamReceiver.h"
#include "media/receive/StreamSource.h"
#include "media/stream/DecodedFrame.h"
#include "net/link/AdmissionPool.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QSemaphore;
class RtpNackHostWorker;
class RtpPackManager;
class RtpReportCommand;
class ScreenSharePresenter;
class TransUdper;

// The receiving end of one picture stream: joins the stream's group through the receive hub,
// stores and repairs its packets (parity, and a retransmission link to the peer the sender's end
// names), offers its own store to other receivers through a retransmission server of its own,
// decodes the frames and hands every picture on through `receiveFrame`, keeping it alive until the
// next one was handed on. It turns the reception counter into receive reports (code 101, or 102
// when a key frame is wanted: a frame was lost or did not decode) for the report sink; the first report after the own server listens
// carries that server's port and the stream id. GUI thread, but for the report sink, which the
// receive hub's pump thread calls.
class VideoReceiveStream : public QObject, public IStatisticsObserver
{
    Q_OBJECT
public:
    // Takes the report when it returns true (it then owns it); false leaves it with the caller.
    using ReportSink = std::function<bool(std::unique_ptr<RtpReportCommand> &report)>;

    struct Config
    {
        quint32 activityNumber = 0; // carried by every report
        quint32 ssrc = 0;
        int payloadSize = 0;
        QString group;
        int seatCount = 1; // receivers sharing the stream, for the key-frame threshold
        bool relayServer = true;
        // The stream also carries sound (its store is kept and served beside the pictures').
        bool audio = false;
        // Decode and hand on the pictures here; false leaves the frame rings to the owner's player.
        bool present = true;
        // Where the stream's packets must come from: the sender's address when the owner knows it.
        StreamSource source;
        // The addresses the own retransmission server serves first (the central's linked seats).
        AdmissionPool::Preferred preferred;
    };

    // The hub and the transport (which may be null) belong to the caller; the transport's payload
    // size is set to the stream's at every start.
    VideoReceiveStream(RtpPackManager *hub, TransUdper *udper, ReportSink sink, QObject *parent = nullptr);
    ~VideoReceiveStream() override;

    // False, with nothing started, when started already or when the receive chain refuses the
    // stream (an SSRC of 0, a payload size no stream uses).
    bool start(const Config &config);
    void stop();
    bool isStarted() const { return m_started; }

    // The peer to ask for lost packets (port 0: none).
    bool connectTo(const QString &address, quint16 port);
    // A picture of the stream did not decode (any thread, while started): the next report asks for
    // a key frame. The own presenter tells it; an owner that decodes the frames itself tells it too.
    void noteUndecodable();

    // The own retransmission server's port once it listens, else 0.
    quint16 serverPort() const { return m_serverPort.load(); }
    int runNumber() const { return m_runNumber; }
    const Config &config() const { return m_config; }
    // Pictures handed on since start, the frame number of the last one (set before it is handed
    // on), and the one held now.
    int presentedCount() const { return m_presented; }
    quint16 lastFrameNumber() const { return m_lastFrameNumber; }
    const DecodedFrame *heldPicture() const { return m_held.get(); }
    RtpStreamReceiver &receiver() { return m_receiver; }

    // IStatisticsObserver (pump thread).
    void statistics(int id, RtpReceiveCounter &counter) override;

signals:
    // data wraps the decoded picture's buffer, valid until the next receiveFrame or stop.
    void receiveFrame(int width, int height, const QByteArray &data);
    // The own retransmission server of this run listens on `port` (once per run).
    void launched(int runNumber, ushort port);

public slots:
    void onPresented();
    void onLaunched(int runNumber, ushort port);

private:
    RtpPackManager *m_hub;
    TransUdper *m_udper;
    ReportSink m_sink;
    Config m_config;
    bool m_started = false;
    int m_runNumber = 0;
    int m_presented = 0;
    quint16 m_lastFrameNumber = 0;
    RtpStreamReceiver m_receiver;
    std::unique_ptr<QSemaphore> m_semaphore;
    std::unique_ptr<RtpNackHostWorker> m_server;
    std::unique_ptr<ScreenSharePresenter> m_presenter;
    std::unique_ptr<DecodedFrame> m_held;
    // Read by the pump thread's reports.
    std::atomic<quint32> m_activityNumber{0};
    std::atomic<quint16> m_serverPort{0};
    std::atomic<bool> m_reportPort{false};
};
