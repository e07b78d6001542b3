#pragma once

#include "net/link/LinkClock.h"
#include "net/base/RingQueue.h"
#include "net/base/ThreadEndMark.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>

class NackCallback;
class QEventLoop;

// The retransmission client's thread: keeps one NackLink to the current peer (the stream's sender
// or a peer the central names), watches it, and reconnects or re-targets it. The book belongs to
// the owner, who stops the worker before deleting it.
class RtpNackLinkWorker : public QThread
{
    Q_OBJECT
public:
    RtpNackLinkWorker(int payloadSize, NackCallback *book, QObject *parent = nullptr);
    ~RtpNackLinkWorker() override;

    // The links' clock; tests pass their own. Only while not running.
    void setClock(LinkClock clock);

    void start();
    // Queues the peer to ask from now on; port 0 ends the current link and leaves the worker idle.
    // False when the queue is full (the peer is dropped). One caller thread.
    bool connectTo(const QString &address, quint16 port);
    void stop();

    bool isStarted() const { return m_running.load(); }
    // Links that reached the verified state, for reports and tests.
    int verifiedLinks() const { return m_verifiedLinks.load(); }
    // The peer the worker links to now (port 0: none).
    quint16 currentPort() const { return m_currentPort.load(); }

protected:
    void run() override;

private:
    struct Peer
    {
        QString address;
        quint16 port = 0;
    };

    bool peerQueued() const { return !m_peers.isEmpty(); }
    void takePeers();
    void wakeLoop();

    RingQueue<Peer> m_peers;
    int m_payloadSize = 0;
    NackCallback *m_book = nullptr;
    LinkClock m_clock;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_disconnected{false};
    ThreadEndMark m_endMark; // the end of run(), seen by stop() before the peers are freed
    std::atomic<int> m_verifiedLinks{0};
    std::atomic<quint16> m_currentPort{0};
    // Worker thread only.
    QString m_address;
    // Guards m_loop, which connectTo quits from the caller's thread.
    std::mutex m_loopMutex;
    QEventLoop *m_loop = nullptr;
};
