#pragma once

#include "net/base/AcceptTurns.h"
#include "net/base/BoundedLog.h"
#include "net/framing/ParseUshort.h"
#include "net/link/AdmissionPool.h"
#include "net/link/LinkClock.h"
#include "net/link/LoginLobby.h"
#include "net/wire/WireConst.h"

#include <QTcpServer>

#include <algorithm>
#include <map>
#include <memory>

class ISeatHostWorker;
class SeatChannelWorker;

// The central's control-link server, living in the link worker's thread. An accepted connection
// waits in the lobby (LoginLobby) until it sends more than keep-alives (and, after refused logins
// from its address, until the address's back-off has passed); a login the worker refuses as
// things stand (ISeatHostWorker::refusalOf) is answered there, and any other connection then gets
// its own thread (one that begins with anything but a login only while fewer than
// WireConst::UnadmittedThreads, and than half the unadmitted connections allowed, such threads
// run). Connections not yet admitted, in the lobby or
// in a thread, are capped per address and in total so that a flood of connections cannot exhaust
// the central. Connections are taken a few at a time per turn of the thread's event
// loop, so that a flood never keeps the thread from its other work (stopping, logouts, ended
// connections).
class SeatHost : public QTcpServer
{
    Q_OBJECT
public:
    explicit SeatHost(ISeatHostWorker *worker, LinkClock clock = LinkClock(), QObject *parent = nullptr);
    ~SeatHost() override;

    bool listen(const QString &address, quint16 port);
    void close();
    quint16 port() const { return m_boundPort; }

    // Connections that may wait for admission at the same time, in all and from one address; a
    // new connection beyond either bound closes the oldest waiting one. Set them before listen:
    // the kernel's accept queue is sized from the total.
    void setPendingLimits(int total, int perAddress)
    {
        m_pendingTotal = total;
        m_pending.setLimits(total, perAddress);
        // The threads that newcomers cannot push out leave them room.
        m_lobby.setThreadLimit(total > 0 ? std::min(WireConst::UnadmittedThreads, std::max(1, total / 2))
                                         : WireConst::UnadmittedThreads);
    }
    // Connections the kernel queues for accepting: a whole class logging in at once, plus the
    // unadmitted connections allowed, so that none of a login burst is dropped and retried.
    int listenBacklog() const;
    int pendingCount() const { return m_pending.count(); }
    int channelCount() const { return static_cast<int>(m_channels.size()); }
    // Connections in the lobby: accepted, with no thread yet.
    int waitingCount() const { return m_lobby.count(); }
    // Of those, the ones whose login waits because logins from their address were refused lately.
    int heldCount() const { return m_lobby.heldCount(); }

    // Where connections write their lines until their seat is admitted, bounded per address
    // (the link worker's log; the server's own one otherwise). Before listen.
    void setConnectionLog(BoundedLog *log)
    {
        m_connectionLog = log ? log : &m_ownLog;
        m_lobby.setConnectionLog(m_connectionLog);
    }
    // Every channel's bound on the wait between its checks (SeatChannel::setMaxCheckWait); 0
    // leaves the channels' own. Before listen.
    void setMaxCheckWait(int ms) { m_maxCheckWaitMs = ms; }

    // The next channel id after `id`, skipping ids in use (test hook for the wrap at INT_MAX).
    void setNextId(int id) { m_nextId = id; }

public slots:
    void Off(int channelId);
    void onFinished();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    // Gives a connection whose first frame has begun its thread.
    void startChannel(qintptr socketDescriptor, int id);

    bool m_listening = false;
    quint16 m_boundPort = 0;
    std::map<int, SeatChannelWorker *> m_channels;
    int m_nextId = 1;
    ParseUshort m_framer;
    ISeatHostWorker *m_worker = nullptr;
    LinkClock m_clock;
    AdmissionPool m_pending;
    int m_pendingTotal = 0;
    BoundedLog m_ownLog;
    BoundedLog *m_connectionLog = &m_ownLog;
    int m_maxCheckWaitMs = 0;
    LoginLobby m_lobby;
    std::unique_ptr<AcceptTurns> m_acceptTurns;
};
