#pragma once

#include "net/link/LinkClock.h"
#include "net/link/LoginBackoff.h"
#include "net/wire/WireConst.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class AdmissionPool;
class BoundedLog;
class QSocketNotifier;

// Accepted control-link connections that have sent nothing but keep-alives yet. They wait here, in
// the link server's thread and without a thread of their own, until a frame of another kind
// begins (a seat's login): only then does the server give them their channel thread. A flood of
// idle connections so costs a descriptor each instead of a thread started and ended per
// connection, which on a busy machine made the server take connections so slowly that its accept
// queue stayed full of them and a seat's connect timed out behind them.
//
// A login from an address whose logins the central refused lately waits here too, until the
// address's back-off (LoginBackoff) has passed: a peer that comes straight back with another wrong
// login costs a descriptor while it waits, not a thread per attempt. A login is then judged here
// first: one the central refuses as things stand (a wrong password, another version, a seat it
// cannot have) is answered and closed by the lobby, so that no count of addresses, whose refusals
// the back-off cannot all remember, makes the server start a thread per login. Only a login that
// may be admitted gets its thread, where it is judged again and its seat claimed.
//
// A connection whose frame has only begun is not looked at again until the rest of it has come
// (the socket's low-water mark) or the peer ended: a peer that sends a byte and stops does not keep
// the server's thread turning.
//
// A connection whose first frame is anything but a login is no seat yet: it gets a thread only
// while fewer connections than the thread limit have one without being admitted, and waits here
// otherwise. Its thread, once started, counts as serving in the pool until it ends or a login it
// sends is judged: a newcomer does not push it out (it is refused when every connection in its
// way serves). A login the central may admit always goes on: linked seats come first.
//
// The waiting connections are entered in the server's pool of unadmitted connections (which
// pushes out the idlest when a newcomer finds it full) and are closed when pushed out, when the
// peer ends or fails, and when they have not spoken within the admission time. A connection
// handed on keeps its place in the pool until its seat is admitted or it ends: whatever its first
// frame, it counts against the pool's bounds all along. One thread: the link server's.
class LoginLobby : public QObject
{
    Q_OBJECT
public:
    // A connection whose first frame has begun; the lobby no longer holds it, but its place in
    // the pool stays, pushed out without a flag until its new owner takes it over
    // (AdmissionPool::handOver).
    using Ready = std::function<void(qintptr descriptor, int id)>;
    // Judges a connection's login (its payload, from `peer`) before it is handed on: a negative
    // refusal code is answered and the connection closed, a positive value closes it unanswered
    // (the login is unreadable), 0 hands it on.
    using Judge = std::function<qint64(const uint8_t *frame, int length, const QString &peer)>;

    // How often the waiting connections are looked at for a push-out or the end of their time.
    static constexpr int SweepMs = 100;

    LoginLobby(AdmissionPool *pool, LinkClock clock, Ready ready, QObject *parent = nullptr);
    ~LoginLobby() override;

    // Where the lines of the connections it closes go (the server's connection log).
    void setConnectionLog(BoundedLog *log) { m_log = log; }
    // Without a judge every login is handed on.
    void setJudge(Judge judge) { m_judge = std::move(judge); }
    // Threads at once for connections handed on before their admission, beyond which one whose
    // first frame is not a login waits here (WireConst::UnadmittedThreads unless set).
    void setThreadLimit(int limit) { m_threadLimit = limit; }

    // An accepted connection from `peer`. What it sent already is looked at at once, so a seat
    // whose login came with its connection goes on without waiting; closed at once when the
    // pool has no room.
    void take(qintptr descriptor, int id, const QString &peer);
    bool holds(int id) const { return m_guests.count(id) != 0; }
    int count() const { return static_cast<int>(m_guests.size()); }
    // Connections whose login waits for its address's back-off.
    int heldCount() const;
    void closeAll();

    // A channel given a connection from `peer` ended after the central refused its login (or could
    // not read it): the address's next logins are held back. Or its seat had been admitted: they
    // are not.
    void loginRefused(const QString &peer);
    void seatAdmitted(const QString &peer);

    // What the head of a connection's bytes says: nothing but keep-alives so far (of which
    // `consumed` bytes are whole frames that may be read away; a frame whose head has not all come
    // yet waits too), or the beginning of another frame. With nothing whole to read away,
    // `needed` takes how many bytes must have come before the head says more.
    enum class Head { KeepAlives, Frame };
    static Head readHead(const uint8_t *bytes, int count, int &consumed, int *needed = nullptr);
    // The most bytes looked at in one go: whole keep-alive frames longer than that are handed on.
    static constexpr int PeekBytes = 64;

private:
    struct Guest
    {
        qintptr descriptor = -1;
        QString peer;
        qint64 since = 0;
        std::atomic<bool> evicted{false};
        // Its login has begun and waits for the address's back-off; nothing more is read meanwhile.
        bool held = false;
        std::unique_ptr<QSocketNotifier> notifier;
    };
    using Guests = std::map<int, std::unique_ptr<Guest>>;

    // Reads away the keep-alives the peer sent; hands it on once another frame begins, closes it
    // when the peer ended or failed.
    void hear(int id);
    void sweep();
    // Gives the connection its thread, or holds it while its address's logins wait; a login the
    // judge refuses is answered here.
    void handOn(Guests::iterator it);
    // Whether the connection's first frame goes on to its thread: anything but a login does; a
    // login once it has all come, unless the judge refuses it (then it is answered and closed).
    // `login` tells which.
    bool judged(Guests::iterator it, bool &login);
    // Nothing more is read until the sweep looks at it again.
    void hold(Guest &guest);
    // Connections handed on whose seat has not been admitted (or that have not ended).
    int threadsTaken() const;
    void refuse(Guests::iterator it, const QByteArray &frame, qint64 verdict);
    // The connection is looked at again once `count` bytes wait in its socket or the peer ended.
    void awaitBytes(Guests::iterator it, int count);
    // Whether the peer of a held connection has ended its side (its login is not judged then).
    static bool peerHungUp(qintptr descriptor);
    // Takes a guest out of the lobby (not out of the pool); its socket stays open.
    std::unique_ptr<Guest> remove(Guests::iterator it);
    void close(Guests::iterator it, const char *reason);
    void log(const Guest &guest, const QString &line);

    AdmissionPool *m_pool;
    LinkClock m_clock;
    Ready m_ready;
    Judge m_judge;
    BoundedLog *m_log = nullptr;
    int m_threadLimit = WireConst::UnadmittedThreads;
    Guests m_guests;
    LoginBackoff m_backoff;
    QTimer m_sweep;
};
