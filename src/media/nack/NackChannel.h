#pragma once

#include "media/nack/NackCommand.h"
#include "media/nack/NackReplyBudget.h"
#include "media/nack/NackServedLog.h"
#include "net/base/BoundedLog.h"
#include "net/framing/ParseBuffer.h"

#include <QAbstractSocket>
#include <QObject>

#include <atomic>
#include <deque>
#include <memory>

class NackSharedBudget;
class QTcpSocket;
class Speex_Rtp_Data;
struct NackSources;
struct StockReader;
struct VideoGroupView;

// The server end of one retransmission connection, living in its worker thread: checks the
// client's challenge, queues its requests in frame order, and serves them from the stream's stores
// in batches, each holding one permit of the semaphore it shares with the sender. A batch never
// takes a permit the sender would wait for, a linked receiver's batches come before others', and
// what one connection is sent stays bounded: each packet once, and bytes within a small multiple of
// the stream's own rate; the connections of peers that are not linked receivers share one such
// budget besides. The channel never waits on its peer while it holds a permit or a lease.
class NackChannel : public QObject
{
    Q_OBJECT
public:
    // A video request as the server keeps it: with the count of data packets the store held for
    // the frame when the request was last served.
    class NackRequestVideoCommandEx : public NackRequestVideoCommand
    {
    public:
        int heldCount = 0;
    };

    // socket: connected, owned by the caller. running: the worker's flag (null: always running).
    // `id` names the channel in the sources' pool; `evicted` is set when the pool pushed it out.
    NackChannel(QTcpSocket *socket, NackSources *sources, const std::atomic<bool> *running = nullptr, int id = 0,
                const std::atomic<bool> *evicted = nullptr);
    ~NackChannel() override;

    // The connection's times count from `at` of the sources' clock (its acceptance) rather than
    // from the channel's making; before anything is read or sent.
    void countFrom(qint64 at) { m_openedAt = at; }
    // The keep-alive check, run after the connection's events and at its deadline: false ends the
    // connection.
    bool check();
    // Milliseconds until the check may act without an event: the peer's silence, the heartbeat,
    // the proof, a peer that does not read; at most the sources' recheck for a test's clock.
    int untilCheckMs() const;

    bool isVerified() const { return m_verified; }
    int heartbeatsSent() const { return m_heartbeats; }
    // Reply bytes written (packets and notices) and request bytes read.
    qint64 bytesSent() const { return m_bytesSent; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    // Packets asked for again that this connection had been sent already.
    int repeatsRefused() const { return m_repeats; }
    // Requests queued and not yet answered or dropped, both kinds.
    int queuedVideo() const;
    int queuedAudio() const;

public slots:
    void onReceive();
    void onError(QAbstractSocket::SocketError error);

private:
    using VideoRequest = std::unique_ptr<NackRequestVideoCommandEx>;
    using VideoList = std::deque<VideoRequest>;
    using AudioList = std::deque<quint16>;

    qint64 now() const;
    quint32 clockNow() const { return NackConst::wrapTime(now()); }
    bool alive() const;
    bool running() const { return !m_running || m_running->load(); }

    // Reads what the socket holds and handles every whole frame; false after a parse error.
    bool readRequests();
    bool readIfWaiting();
    void handleFrame(const uint8_t *frame, int length);
    void answerLogin(const uint8_t *frame, int length);
    void queueVideo(const uint8_t *frame, int length);
    void queueAudio(const uint8_t *frame, int length);
    void cancelVideo(const uint8_t *frame, int length);
    void cancelAudio(const uint8_t *frame, int length);

    void serve();
    bool servePass(StockReader *videoLease, StockReader *audioLease, bool &growing);
    // Sends what the request lists and the group holds; true when nothing more is needed.
    bool sendVideo(NackRequestVideoCommandEx &request, const VideoGroupView &view, int k, bool &sent);
    // A stored packet as a reply, once per connection and within its budget; false when it was
    // not sent (out of budget or the peer's backlog is full: the batch ends, m_held says which).
    bool sendPacket(const uint8_t *frame, int length, quint32 key);
    // A stored audio packet (true when sent, or sent before); false when the batch is held up.
    bool sendAudio(uint8_t *out, const Speex_Rtp_Data &packet, quint16 number);
    // Whether a batch may take one of the shared permits now, and takes it.
    bool takePermit();
    void givePermit();
    qint64 streamBytes() const;
    // The budget this connection shares with the others the server does not prefer; null for a
    // linked receiver.
    NackSharedBudget *sharedBudget() const;
    bool sendFrame(const uint8_t *frame, int length, bool flush = true);
    void sendHeartbeat();
    void flushGone();
    bool anyQueued() const;
    // A request or a proof came: the connection is no longer the idlest of the pool.
    void touch();
    // A refused or garbled peer gives up its place in the pool at once, not when its thread has
    // closed it: until then a newcomer of its address could push out the linked receiver instead.
    void leavePool();
    void waitForPeer(int ms);
    static void mergeVideo(VideoList &target, VideoList &incoming);
    static void mergeAudio(AudioList &target, AudioList &incoming);

    QTcpSocket *m_socket = nullptr;
    NackSources *m_sources = nullptr;
    const std::atomic<bool> *m_running = nullptr;
    const int m_id = 0;
    const std::atomic<bool> *m_evicted = nullptr;
    ParseBuffer m_cursor;
    int m_parseState = 0;
    bool m_verified = false;
    bool m_closing = false;
    qint64 m_openedAt = 0;
    quint32 m_lastSend = 0;
    quint32 m_lastReceive = 0;
    quint32 m_batchReceivedAt = 0;

    VideoList m_videoNew;
    VideoList m_videoWaiting;
    VideoList m_videoService;
    size_t m_videoPosition = 0;
    VideoList m_videoLocal; // served in this pass, not finished
    AudioList m_audioNew;
    AudioList m_audioWaiting;
    AudioList m_audioService;
    size_t m_audioPosition = 0;
    AudioList m_audioLocal;

    // Only the newest of several consecutive gone numbers of one kind is sent.
    int m_goneVideo = -1;
    int m_goneAudio = -1;
    int m_dropped = 0;
    int m_heartbeats = 0;

    // What holds the current batch up: nothing, the budget, or the peer's unread replies.
    enum class Held { No, Budget, Backlog };
    Held m_held = Held::No;
    bool m_permit = false;
    // A linked receiver (or any peer of a server without a preference): its batches may take a
    // permit while another peer's may not.
    bool m_preferred = true;
    NackServedLog m_served{NackConst::ServedWindowMs, NackConst::ServedCapacity};
    NackReplyBudget m_budget;
    // What the peer asks that has to wait, as a line per kind and then a count: a request for
    // sound the store does not hold yet waits and is looked at again on every pass.
    BoundedLog m_log;
    QString m_peer;
    qint64 m_lastDrain = 0; // when the socket last had nothing unsent or the system took some of it
    qint64 m_bytesSent = 0;
    qint64 m_bytesReceived = 0;
    int m_repeats = 0;
};
