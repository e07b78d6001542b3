#pragma once

#include "media/rtp/RtpPacketList.h"
#include "net/base/ThreadEndMark.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

class FrameRateController;
class QSemaphore;
class Rtp_AudioStock;
class Rtp_VideoStock;
class Udper;
class WorkSignal;

// The sending end of one RTP stream: sends the encoders' packet lists and audio packets as UDP
// datagrams to the stream's destination and writes every packet into the stream's stores, from
// which retransmissions are answered. A video frame goes out only while the sender holds its permits
// of the semaphore it shares with the retransmission server; the time a frame waited for them drives
// the frame-rate controller. The stores, rings, semaphore and controller belong to the caller.
class RtpDistributer : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool started READ isStarted NOTIFY startedChanged)
    Q_PROPERTY(bool netError READ netError NOTIFY netErrorChanged)

public:
    explicit RtpDistributer(QObject *parent = nullptr);
    ~RtpDistributer() override;

    // Before start only. A null semaphore sends every frame at once.
    void setSources(Rtp_VideoStock *videoStore, RtpPacketRing *packetRing, FrameRateController *rate,
                    QSemaphore *semaphore, int permitsPerFrame);
    void setAudioSources(Rtp_AudioStock *audioStore, RtpAudioRing *audioRing);
    // Optional: notified when a ring slot is freed, waited on when both rings are empty.
    void setSignal(WorkSignal *signal);
    void setTargets(const QString &addressA, quint16 portA, const QString &addressB, quint16 portB, bool useA);
    // The longest the send loop sleeps with both rings empty when nothing notifies it; before
    // start. Tests set it long, so that a missed wake shows as a stalled stream.
    void setIdleBound(std::chrono::milliseconds bound);

    void start(const QString &bindAddress);
    // Takes effect before the next frame, never inside one.
    void selectTarget(bool useA);
    void stop();

    bool isStarted() const { return m_started.load(); }
    bool netError() const { return m_netError.load(); }

    // What went out, for reports and tests.
    int framesSent() const { return m_framesSent.load(); }
    int videoPacketsSent() const { return m_videoPacketsSent.load(); }
    int audioPacketsSent() const { return m_audioPacketsSent.load(); }
    int audioPacketsTaken() const { return m_audioPacketsTaken.load(); }
    // The longest a frame waited for its permits, and the longest the send loop went without
    // looking for sound (what the sender itself added to a sound packet's way), in ms.
    int longestPermitWaitMs() const { return m_longestPermitWaitMs.load(); }
    int longestAudioTurnMs() const { return m_longestAudioTurnMs.load(); }

signals:
    void startedChanged();
    void netErrorChanged();

protected:
    void run() override;

private:
    class FreeLoop;

    void sendLoop(Udper &socket);
    bool sendAudio(Udper &socket, FreeLoop *audioFree);
    void storeVideo(std::unique_ptr<H264_Rtp_Data> packet, FreeLoop &videoFree);
    void idle();

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_netError{false};
    ThreadEndMark m_endMark; // the end of run(), seen by stop() before the owner frees what it used
    Rtp_VideoStock *m_videoStore = nullptr;
    RtpPacketRing *m_packetRing = nullptr;
    FrameRateController *m_rate = nullptr;
    QSemaphore *m_semaphore = nullptr;
    int m_permitsPerFrame = 8;
    Rtp_AudioStock *m_audioStore = nullptr;
    RtpAudioRing *m_audioRing = nullptr;
    WorkSignal *m_signal = nullptr;
    std::chrono::milliseconds m_idleBound{1000};
    QString m_bindAddress;

    QMutex m_targetMutex; // guards the four target fields below
    QString m_addressA;
    quint16 m_portA = 0;
    QString m_addressB;
    quint16 m_portB = 0;
    std::atomic<bool> m_useA{true};

    // Send thread only.
    std::unique_ptr<RtpPacketList> m_held;
    bool m_waiting = false;
    qint64 m_waitStart = 0;
    int m_audioCount = 0;
    QElapsedTimer m_turnClock;
    qint64 m_lastAudioTurn = -1;

    std::atomic<int> m_framesSent{0};
    std::atomic<int> m_videoPacketsSent{0};
    std::atomic<int> m_audioPacketsSent{0};
    std::atomic<int> m_audioPacketsTaken{0};
    std::atomic<int> m_longestPermitWaitMs{0};
    std::atomic<int> m_longestAudioTurnMs{0};
};
