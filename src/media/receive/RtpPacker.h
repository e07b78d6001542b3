#pragma once

#include "media/receive/StreamSource.h"
#include "net/base/BoundedLog.h"
#include "net/base/RingQueue.h"

#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class H264_Rtp_Data;
class IStatisticsObserver;
class MediaFrame;
class NackCallback;
class RtpReceiveCounter;
class Rtp_AudioStock;
class Rtp_VideoStock;
class Speex_Rtp_Data;
class WorkSignal;

// The receive driver of one stream: takes the stream's packets from the receive hub, keeps its
// stores moving (repair, frame hand-out to the players' rings, expiry), asks for what is still
// missing through the retransmission client's book and feeds the reception counter. All steps run
// on the hub's pump thread; two worker threads free expired store slots beside them.
class RtpPacker
{
public:
    // The book, the observer and the counter belong to the caller; each may be null (no
    // retransmission, no reports).
    RtpPacker(quint32 id, const QString &group, NackCallback *book, IStatisticsObserver *observer,
              RtpReceiveCounter *counter);
    ~RtpPacker();

    RtpPacker(const RtpPacker &) = delete;
    RtpPacker &operator=(const RtpPacker &) = delete;

    // Where the stream's packets must come from (any address unless set); before the hub runs it.
    void setSource(const StreamSource &source);

    // Each pair only while its worker thread is stopped; a null store leaves that kind out.
    void setStocks(Rtp_VideoStock *video, RingQueue<MediaFrame> *videoFrames, Rtp_AudioStock *audio,
                   RingQueue<Speex_Rtp_Data> *audioFrames);

    // One step. packet: a received packet or null; when the step takes it (result 0) the pointer
    // is cleared. 1: worked without taking it; -1: nothing to do.
    int takeVideo(qint64 now, std::unique_ptr<H264_Rtp_Data> &packet);
    int takeAudio(qint64 now, std::unique_ptr<Speex_Rtp_Data> &packet);

    // Milliseconds until a step has work without new packets (a store's wait ends, a report is
    // due), -1 when nothing waits. Pump thread.
    int msUntilDue(qint64 now) const;
    // What the book notifies when the retransmission link hands the steps something (replies,
    // time-outs, its state); the hub's pump sleeps on it. Null: nothing.
    void setWake(WorkSignal *wake);

    void startThreads();
    void stopThreads();
    // Clears the step and retransmission state (between runs of the hub).
    void reset();

    quint32 id() const { return m_id; }
    const QString &group() const { return m_group; }
    bool hasVideo() const { return m_video != nullptr; }
    bool hasAudio() const { return m_audio != nullptr; }
    bool nackActive() const { return m_nackActive; }
    // Frames dropped because the player's ring was full.
    int droppedFrames() const { return m_droppedFrames; }
    // Packets of the stream that came from another address than its sender's, dropped.
    int foreignCount() const { return m_foreign.load(); }
    // Wire bytes of the packets taken from the hub, and of the retransmitted ones the stores kept.
    qint64 receivedBytes() const { return m_receivedBytes.load(); }
    qint64 repairedBytes() const { return m_repairedBytes.load(); }

private:
    class StoreWorker;

    int storeVideo(H264_Rtp_Data *packet);
    int storeAudio(Speex_Rtp_Data *packet);
    bool report();
    bool nackCheck();
    void takeLoss();
    bool videoRequests();
    bool postVideo(quint16 frameNumber, QVector<quint16> &packets, quint16 needed);
    bool videoReply();
    bool audioRequests();
    bool postAudio(const QVector<quint16> &numbers);
    bool audioReply();

    const quint32 m_id;
    const QString m_group;
    NackCallback *m_book;
    IStatisticsObserver *m_observer;
    RtpReceiveCounter *m_counter;

    Rtp_VideoStock *m_video = nullptr;
    RingQueue<MediaFrame> *m_videoFrames = nullptr;
    Rtp_AudioStock *m_audio = nullptr;
    RingQueue<Speex_Rtp_Data> *m_audioFrames = nullptr;
    std::unique_ptr<StoreWorker> m_videoWorker;
    std::unique_ptr<StoreWorker> m_audioWorker;

    // Pump thread only from here on.
    // When each kind's step last found nothing to do. Kept apart: the sound step runs as often as
    // the picture step, and one shared time would let it hold the picture store's cursors still
    // between packets (a key frame then waits for packets to arrive instead of being rebuilt).
    qint64 m_videoIdle = -1000;
    qint64 m_audioIdle = -1000;
    // The sound's sequence numbers are their own: each kind learns its sender apart.
    StreamSourceGate<H264_Rtp_Data> m_videoSource;
    StreamSourceGate<Speex_Rtp_Data> m_audioSource;
    std::vector<std::unique_ptr<H264_Rtp_Data>> m_videoPassed;
    std::vector<std::unique_ptr<Speex_Rtp_Data>> m_audioPassed;
    std::atomic<int> m_foreign{0};
    bool m_firstVideo = true;
    bool m_firstAudio = true;
    int m_droppedFrames = 0;
    std::atomic<qint64> m_receivedBytes{0};
    std::atomic<qint64> m_repairedBytes{0};
    bool m_nackActive = false;
    QList<quint16> m_videoRetry;
    QList<quint16> m_audioRetry;
    bool m_videoClean = false;
    quint16 m_videoCleanNumber = 0;
    bool m_audioClean = false;
    quint16 m_audioCleanNumber = 0;
    // The repairs of a lossy network come per packet: a line per kind, then a count.
    BoundedLog m_log;
    QString m_logName;
};
