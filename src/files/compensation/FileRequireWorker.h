#pragma once

#include "files/compensation/RequireLimits.h"
#include "net/link/LinkClock.h"
#include "net/framing/ParseRawData.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QThread>

#include <atomic>

class FileStock;
class FileStockManager;
class IRequireObserver;

// The seat's fetch of the pieces it still misses after the multicast passes: the files still to
// complete (tasks), the peers the central named for each, and one fetch at a time (one
// RequireLink in this thread). A file counts as complete only once its MD5 and SHA-256 match
// what was announced; a file that fails the check is emptied and fetched again.
//
// Threads: the public operations, onFinished and onProgress run in the thread that owns the
// object (the receiver's); run() is the fetch. Everything run() reads of the object is set before
// the thread starts (the fetched identity, address and port) or atomic.
class FileRequireWorker : public QThread
{
    Q_OBJECT
public:
    // State values returned by begin and state().
    enum State { WaitingForPeer = -1, NoTask = 0, Fetching = 1 };

    explicit FileRequireWorker(IRequireObserver *observer, QObject *parent = nullptr);
    FileRequireWorker(IRequireObserver *observer, const RequireLimits &limits, LinkClock clock,
                      QObject *parent = nullptr);
    ~FileRequireWorker() override;

    // Only while not running: the incomplete stocks of the manager become the tasks (in identity
    // order), the complete ones are reported to the observer at once; every peer is forgotten.
    void loadTasks(FileStockManager *stocks);
    // Starts working through the tasks unless running already; returns the state.
    int begin();
    // One more peer for one file: the central names them in the order to try, and a fetch that
    // ends with the file still incomplete goes on with the next one for the rest (without asking
    // the central again). A peer listed already is not listed twice. The central names itself
    // last (endsPlan): a name after that begins a new plan, which replaces the list, so that a
    // peer the central left out of it (a seat that left) is not tried. With tryNow the worker
    // starts a fetch when none runs.
    void assignPeer(uint identity, const QString &address, quint16 port, bool tryNow, bool endsPlan = false);
    // The peers still listed for a file, in order (the one being fetched from first).
    QList<QPair<QString, quint16>> peersOf(uint identity) const;
    // The files still to complete (the receiver asks the central for peers for them).
    QList<uint> pendingIdentities() const { return m_tasks; }
    // Ends the work: a running fetch is stopped (its progress saved) and joined; the peers named
    // so far are forgotten.
    void stop();

    int state() const { return m_state; }
    bool isWorking() const { return m_running; }
    // A fetch was started and its end has not been taken in yet (by onFinished).
    bool isFetching() const { return m_fetching; }
    // The files completed since the last begin; the receiver takes them whenever the thread
    // finishes.
    QList<uint> takeCompleted();
    const QList<uint> &completed() const { return m_completed; }

public slots:
    void onFinished();
    void onProgress(uint identity, uint packetCount, qlonglong currentSize);

protected:
    void run() override;

private:
    struct Peer
    {
        uint identity = 0;
        QString address;
        quint16 port = 0;
        bool tried = false;
        bool endsPlan = false;
    };

    // How the last fetch left its file (written by run, read by onFinished).
    enum Outcome { Incomplete = 0, Verified = 1, HashMismatch = 2 };

    void tryRun();
    // Worker thread: the checked end of a fetch that completed the file.
    int checkComplete(FileStock &stock);

    IRequireObserver *const m_observer;
    const RequireLimits m_limits;
    const LinkClock m_clock;
    const ParseRawData m_parser;

    // Owner's thread.
    FileStockManager *m_stocks = nullptr; // not owned
    QList<uint> m_completed;
    QMap<uint, QList<Peer>> m_peers;  // per file, in the order to try
    QList<uint> m_tasks;
    int m_index = 0;
    int m_state = NoTask;
    bool m_running = false;
    bool m_fetching = false; // a fetch was started and its onFinished has not run yet
    int m_staleFinishes = 0; // finishes of fetches that stop() already ended

    // Set by the owner before the thread starts; read by run().
    uint m_fetchIdentity = 0;
    QString m_fetchAddress;
    quint16 m_fetchPort = 0;

    std::atomic<bool> m_going{false}; // run() keeps fetching while set
    std::atomic<bool> m_quitRequested{false};
    std::atomic<int> m_outcome{Incomplete};
    // The last fetch could not reach its peer, or the peer dropped the link before the end: the
    // peer is gone, for every file (written by run, read by onFinished).
    std::atomic<bool> m_peerLost{false};
};
