#pragma once

#include "media/nack/LinkList.h"
#include "media/nack/NackCommand.h"
#include "net/base/RingQueue.h"

#include <QHash>
#include <QList>

#include <atomic>
#include <mutex>

// The retransmission client's pending-request book: where the receive driver posts requests and
// cancels and takes replies, and where the link takes the bytes to send and leaves what it read. It
// remembers which video frames and audio packets are still asked for, so that a lost link can hand
// them back to be asked again.
class NackCallback
{
public:
    class IRequestObserver
    {
    public:
        // Something was put on the outgoing ring.
        virtual void notify() = 0;
        virtual ~IRequestObserver() = default;
    };

    enum State { Idle = 0, Linked = 1, Lost = -1 };

    NackCallback();
    ~NackCallback();
    NackCallback(const NackCallback &) = delete;
    NackCallback &operator=(const NackCallback &) = delete;

    // Link side.
    bool attach(IRequestObserver *observer);
    void detach();
    // The next frame to send, or null; the caller deletes it.
    ByteBuffer *takeOutgoing();
    // False when the ring is full (the reply stays with the caller).
    bool pushVideoReply(NackReplyVideoCommand *reply);
    bool pushAudioReply(NackReplyAudioCommand *reply);
    bool pushVideoCancel(NackCancelCommand *reply);
    bool pushAudioCancel(NackCancelCommand *reply);
    // Dropped when the ring is full.
    void pushTimeout(int ms);

    int state() const;

    // Notified whenever the link leaves the receive driver something to do (a reply, a cancel
    // reply, a time-out, a change of state), so that its pump sleeps while there is none. Null:
    // nothing is notified.
    void setWake(WorkSignal *wake) { m_wake.store(wake); }

    // Receive-driver side. 0 taken (the book owns the request), -1 refused (the caller keeps it).
    int postVideoRequest(NackRequestVideoCommand *request);
    // 0 sent (the request is deleted), -1 refused (the caller keeps it).
    int postAudioRequest(NackRequestAudioCommand *request);
    int cancelVideo(quint16 frameNumber);
    int cancelAudio(quint16 sequenceNumber);
    // The oldest reply, or null; the caller deletes it.
    NackReplyVideoCommand *takeVideoReply();
    NackReplyAudioCommand *takeAudioReply();
    NackCancelCommand *takeVideoCancel() { return m_videoCancels.pop(); }
    NackCancelCommand *takeAudioCancel() { return m_audioCancels.pop(); }
    // A measured retransmission time-out, if one is waiting.
    bool takeTimeout(int &ms);

    // True while a request or cancel would be taken: linked, with room on the outgoing ring.
    bool hasRoom() const;
    int pendingVideoCount() const;
    int pendingAudioCount() const;
    // The oldest pending frame or sequence number; false when none is pending.
    bool oldestVideo(quint16 &frameNumber, quint16 *needed = nullptr) const;
    bool oldestAudio(quint16 &sequenceNumber) const;
    // Everything pending, oldest first.
    QVector<quint16> pendingVideoFrames() const;
    QVector<quint16> pendingAudioNumbers() const;

    // Once the link is lost and every reply was taken: back to idle, handing what was pending back
    // (newest first) to be asked again. True when it reset.
    bool resetAfterLoss(QList<quint16> &videoFrames, QList<quint16> &audioNumbers);

private:
    using VideoNode = LinkListNode<NackRequestVideoCommand>;
    using AudioNode = LinkListBasicNode<quint16>;

    // Under m_mutex.
    bool canPost() const;
    bool queueBytes(NackCommand &command);
    void insertVideo(NackRequestVideoCommand *request);
    void insertAudio(quint16 number);
    void dropVideoUpTo(quint16 frameNumber);
    void dropAudioUpTo(quint16 sequenceNumber);
    void finishVideo(VideoNode *node);
    void clearPending();
    void wakeDriver();

    // Guards the state, the observer and the pending lists and maps; the rings are single-producer,
    // single-consumer and need no lock at their ends.
    mutable std::mutex m_mutex;
    int m_state = Idle;
    IRequestObserver *m_observer = nullptr;
    LinkList<VideoNode> m_videoPending;
    QHash<quint16, VideoNode *> m_videoByFrame;
    LinkList<AudioNode> m_audioPending;
    QHash<quint16, AudioNode *> m_audioByNumber;

    RingQueue<ByteBuffer> m_outgoing;
    SpscRing<int> m_timeouts;
    RingQueue<NackReplyVideoCommand> m_videoReplies;
    RingQueue<NackReplyAudioCommand> m_audioReplies;
    RingQueue<NackCancelCommand> m_videoCancels;
    RingQueue<NackCancelCommand> m_audioCancels;
    std::atomic<WorkSignal *> m_wake{nullptr};
};
