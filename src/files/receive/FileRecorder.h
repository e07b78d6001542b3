#pragma once

#include "net/base/ThreadEndMark.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

class FileStockManager;
class TransUdper;

// The seat's writer of multicast file pieces: while a round is in its multicast stage it takes
// the piece datagrams from the UDP thread's queue, keeps those of the central it is linked to
// that are exactly one piece of a file of the receiving store, and writes them (a few held back
// so that they go to disk roughly in order) through a write handle of its own. A flush request
// makes it write everything it holds and say so.
class FileRecorder : public QThread
{
    Q_OBJECT
public:
    // Pieces of one file held before the lowest ones are written.
    static constexpr int HeldPieces = 10;
    // Idle time after the last datagram before held pieces are written anyway.
    static constexpr int IdleWriteMs = 10;
    // The recorder's nap on an empty queue: a few milliseconds of a full link fill a small part
    // of the queue, and a seat does not wake a thousand times a second for nothing.
    static constexpr int IdleSleepMs = 4;
    // Pieces written out of order that one write reads back for the file's digests: a few, so
    // that the recorder keeps pace with the pass.
    static constexpr quint32 DigestReadBackPieces = 8;
    // A stop with drain waits this long at most for what the kernel still holds for the socket.
    static constexpr int BacklogWaitMs = 3000;
    // A flush waits this long at most for it (the central asks for its answer within 2 s).
    static constexpr int FlushBacklogMs = 1200;
    // The bytes the kernel still holds for the socket (negative: not known); tests pass their own.
    using BacklogProbe = std::function<qint64()>;

    explicit FileRecorder(TransUdper *udper, QObject *parent = nullptr);
    ~FileRecorder() override;

    // Takes pieces of the files of `store` sent by `centralAddress` to `group`; with an empty
    // group nothing is received (the files then come through compensation). GUI thread.
    void start(FileStockManager *store, const QString &group, const QString &centralAddress);
    // Without drain: stops at once (ending a drain under way) and joins the thread. With drain:
    // returns at once; the recorder writes everything queued and held and what the socket still
    // holds, ends, and emits `drained`. GUI thread.
    void stop(bool drain);
    bool isStarted() const { return m_started.load(); }
    // Stopped with drain, and not yet joined by stop(false).
    bool isDraining() const { return m_stopping && !m_started.load(); }
    // Only while stopped.
    void setBacklogProbe(BacklogProbe probe);

    // Datagrams dropped because of their sender, or because they are not exactly one piece of a
    // file of the store.
    quint64 foreignCount() const { return m_foreign.load(); }
    quint64 malformedCount() const { return m_malformed.load(); }

public slots:
    // Asks for everything held to be written; `flushCompleted` follows when the recorder has
    // done so, or after the given time at the latest.
    void tryFlush(int waitMilliseconds);
    void onFlushEnd();

signals:
    void flushCompleted();
    // Recorder thread: everything held at the flush request is written.
    void flushed();
    // Recorder thread, at its end after a stop with drain: everything is written.
    void drained();

protected:
    void run() override;

private:
    void discardQueued();
    // Recorder thread: true while the socket still holds bytes and the wait begun at the first
    // call since `waiting` was cleared is shorter than `boundMs`.
    bool backlogLeft(bool &waiting, QElapsedTimer &since, int boundMs, const char *what);

    TransUdper *m_udper;
    FileStockManager *m_store = nullptr;
    QString m_group;
    // Set before the thread starts, read by it only.
    QHostAddress m_central;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_drain{false};
    // Flush requests asked for (GUI thread) and the last one the recorder served.
    std::atomic<quint64> m_flushAsked{0};
    std::atomic<quint64> m_flushServed{0};
    std::atomic<quint64> m_foreign{0};
    std::atomic<quint64> m_malformed{0};
    // GUI thread: a flush was asked for and not yet reported; a stop began and was not joined.
    bool m_flushPending = false;
    bool m_stopping = false;
    // Set while stopped, read by the recorder thread.
    BacklogProbe m_backlog;
    QTimer m_flushTimer;
    ThreadEndMark m_endMark;
};
