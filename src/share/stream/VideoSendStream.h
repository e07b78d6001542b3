#pragma once

#include "media/codec/RawVideoFrame.h"
#include "media/rtp/RtpPacketList.h"
#include "net/base/WorkSignal.h"
#include "net/link/AdmissionPool.h"

#include <QObject>
#include <QString>

#include <memory>

class FrameRateController;
class QSemaphore;
class RtpDistributer;
class RtpNackHostWorker;
class Rtp_VideoEncoder;
class Rtp_VideoStock;
class SoundSendStream;

// The sending end of one picture stream: the encoder takes the raw pictures a capture source
// queues, the sender sends each encoded frame to the stream's destination and keeps it in the
// stream's store, and a retransmission server answers the receivers from that store. Sender and
// server share one semaphore of ten permits: the sender holds eight while it sends a frame, each
// serving channel one while it answers, and the wait for them paces the frame rate controller.
// A stream may carry sound beside its pictures (a SoundSendStream): the same sender sends its
// packets, each at once, and the same server answers from its store; stopping the stream stops
// that sound too, after the sender and the server.
// The raw ring, the rate controller and the sound belong to the feature that owns the sources (the
// sound must outlive the stream); it stops the capture source before it stops the stream, and
// empties the ring afterwards. GUI thread.
class VideoSendStream : public QObject
{
    Q_OBJECT
public:
    static constexpr int PacketRingSlots = 5;
    static constexpr int Permits = 10;
    static constexpr int PermitsPerFrame = 8;
    static constexpr int KeyFrameInterval = 1000;

    struct Config
    {
        RingQueue<RawVideoFrame> *rawRing = nullptr;
        FrameRateController *rate = nullptr;
        quint32 ssrc = 0;
        int width = 0;
        int height = 0;
        int rotation = 0;
        int bitrate = 0; // kbit/s
        int payloadSize = 1022;
        // The local address the sender binds to, and where it sends.
        QString bindAddress;
        QString destination;
        quint16 destinationPort = 0;
        // The retransmission server; port 0 takes any free one, which `launched` then tells.
        QString serverAddress = QStringLiteral("0.0.0.0");
        quint16 serverPort = 0;
        // The addresses the retransmission server keeps when its connection bound is reached and
        // serves each on a budget of its own; the others share one budget besides. At the central
        // the linked seats (ISeatAddressBook::linkedSeatsFirst); at a seat its central
        // (AdmissionPool::only), the one asker it knows: the seats the central sends to it are
        // told nowhere, so they share with any other host. Asked from the server's thread.
        // Empty: every address counts alike.
        AdmissionPool::Preferred preferred;
        // Tells this run's `launched` apart from a late one of an earlier run.
        int runNumber = 1;
        // The frame rate range and the wait below which the rate rises.
        int minimumFps = 3;
        int maximumFps = 25;
        int fastWaitMs = 20;
        // Encoded frames waiting for the sender.
        int packetSlots = PacketRingSlots;
        // How many nice steps the picture encoder's threads run below the stream's owner (0: at its
        // priority): a stream fed by a player that must keep time on this PC sets it, so that on a
        // busy machine the encoding waits and the playing does not (Rtp_VideoEncoder::setNiceSteps).
        int encoderNiceSteps = 0;
        // The size the encoder codes the pictures at, when it is not theirs (0 x 0: theirs); it
        // scales each picture on its own thread (Rtp_VideoEncoder::setScaledSize).
        int codedWidth = 0;
        int codedHeight = 0;
        // The sound beside the pictures, started already; the stream's launch gives it the SSRC
        // and the stream's stop stops it. With sound the stream may carry no pictures: a bitrate
        // of 0 runs no encoder and needs no raw ring.
        SoundSendStream *sound = nullptr;
    };

    explicit VideoSendStream(QObject *parent = nullptr);
    ~VideoSendStream() override;

    // False, with nothing left running, when started already, when a source is missing, when the
    // SSRC is 0 or when the encoder or the store refuse the sizes (the sound is left as it was,
    // for another start).
    bool start(const Config &config);
    // The first half of start, for a stream whose receiver names the SSRC and its own address only
    // once the retransmission server listens (a seat's desktop watched by the central): encoder,
    // store and server start, the sender waits for launch. The config's SSRC and destination are
    // not looked at.
    bool prepare(const Config &config);
    // The second half: the encoders stamp their packets with `ssrc` (never 0) and the sender starts
    // towards target A or B. False when not prepared, launched already or the SSRC is 0.
    bool launch(quint32 ssrc, const QString &addressA, quint16 portA, const QString &addressB, quint16 portB,
                bool useA);
    // Switches between the two targets, before the next frame.
    void selectTarget(bool useA);
    void stop();
    bool isStarted() const { return m_started; }
    // The sender runs (start, or prepare and launch).
    bool isSending() const { return m_sending; }
    // The server listens (`launched` came for this run).
    bool isLaunched() const { return m_serverPort != 0; }
    quint16 serverPort() const { return m_serverPort; }
    const Config &config() const { return m_config; }

    // The next picture starts a key frame (at most one a second; a later wish waits for that).
    void requestKeyFrame();
    // Woken by the capture source when it queued a picture; the encoder and sender wait on it.
    WorkSignal *signal() { return &m_signal; }

    // What went out, for reports, tests and benchmarks.
    int framesSent() const;
    int framesEncoded() const;
    int keyFrames() const;
    Rtp_VideoEncoder *encoder() const { return m_encoder.get(); }
    RtpDistributer *sender() const { return m_sender.get(); }
    Rtp_VideoStock *store() const { return m_store.get(); }
    RtpNackHostWorker *server() const { return m_server.get(); }

signals:
    // The retransmission server of this run listens on `port` (once per run).
    void launched(int runNumber, ushort port);

private slots:
    void onServerLaunched(int runNumber, ushort port);

private:
    void release();

    Config m_config;
    bool m_started = false;
    bool m_sending = false;
    quint16 m_serverPort = 0;
    WorkSignal m_signal;
    std::unique_ptr<RtpPacketRing> m_packets;
    std::unique_ptr<Rtp_VideoEncoder> m_encoder;
    std::unique_ptr<QSemaphore> m_semaphore;
    std::unique_ptr<Rtp_VideoStock> m_store;
    std::unique_ptr<RtpDistributer> m_sender;
    std::unique_ptr<RtpNackHostWorker> m_server;
};
