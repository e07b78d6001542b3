#pragma once

#include "net/base/ThreadEndMark.h"

#include <QHostAddress>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>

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
    // A stop with drain waits this long at most for what the kernel still holds for the socket.
    static constexpr int BacklogWaitMs = 3000;

    explicit FileRecorder(TransUdper *udper, QObject *parent = nullptr);
    ~FileRecorder() override;

    // Takes pieces of the files of `store` sent by `centralAddress` to `group`; with an empty
    // group nothing is received (the files then come through compensation). GUI thread.
    void start(FileStockManager *store, const QString &group, const QString &centralAddress);
    // With drain, everything queued and held is written first. GUI thread.
    void stop(bool drain);
    bool isStarted() const { return m_started.load(); }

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

protected:
    void run() override;

private:
    void discardQueued();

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
    // GUI thread: a flush was asked for and not yet reported.
    bool m_flushPending = false;
    QTimer m_flushTimer;
    ThreadEndMark m_endMark;
};
