#include "net/link/LoginLobby.h"

#include "net/base/BoundedLog.h"
#include "net/link/AdmissionPool.h"
#include "net/link/SeatChannel.h"
#include "net/wire/CommandFactory.h"
#include "net/wire/HeadData.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Looks taken from one connection's turn: a peer that streams keep-alives does not hold the
// server's thread; what is left waits for the next turn of its loop.
constexpr int LooksPerTurn = 8;
} // namespace

LoginLobby::LoginLobby(AdmissionPool *pool, LinkClock clock, Ready ready, QObject *parent)
    : QObject(parent), m_pool(pool), m_clock(clock ? std::move(clock) : monotonicLinkClock()), m_ready(std::move(ready))
{
    m_sweep.setInterval(SweepMs);
    connect(&m_sweep, &QTimer::timeout, this, &LoginLobby::sweep);
}

LoginLobby::~LoginLobby()
{
    closeAll();
}

LoginLobby::Head LoginLobby::readHead(const uint8_t *bytes, int count, int &consumed, int *needed)
{
    consumed = 0;
    int at = 0;
    int need = 2;
    while (count - at >= 2) {
        const int length = (bytes[at] << 8) | bytes[at + 1];
        if (length == 0) {
            at += 2;
            consumed = at;
            need = at + 2;
            continue;
        }
        if (length < WireConst::HeadDataSize)
            return Head::Frame;
        if (count - at - 2 < WireConst::HeadDataSize) {
            need = at + 2 + WireConst::HeadDataSize; // the frame's head is not all there yet
            break;
        }
        if (CommandFactory::frameCode(bytes + at + 2, length) != WireConst::KeepAlive || 2 + length > PeekBytes)
            return Head::Frame;
        if (2 + length > count - at) {
            need = at + 2 + length; // a keep-alive command not all there yet
            break;
        }
        at += 2 + length;
        consumed = at;
        need = at + 2;
    }
    if (needed)
        *needed = need;
    return Head::KeepAlives;
}

void LoginLobby::take(qintptr descriptor, int id, const QString &peer)
{
    auto guest = std::make_unique<Guest>();
    guest->descriptor = descriptor;
    guest->peer = peer;
    guest->since = m_clock();
    // Nothing waiting here serves, so a place is found unless every connection in the way is a
    // channel judging its login.
    if (!m_pool->enter(id, peer, &guest->evicted)) {
        m_pool->turnAway(descriptor, "seat host full");
        return;
    }
    m_guests[id] = std::move(guest);
    hear(id);
    auto it = m_guests.find(id);
    if (it == m_guests.end())
        return;
    it->second->notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    it->second->notifier->setEnabled(!it->second->held);
    connect(it->second->notifier.get(), &QSocketNotifier::activated, this, [this, id] { hear(id); });
    if (!m_sweep.isActive())
        m_sweep.start();
}

void LoginLobby::hear(int id)
{
    auto it = m_guests.find(id);
    if (it == m_guests.end())
        return;
    const int descriptor = static_cast<int>(it->second->descriptor);
    uint8_t bytes[PeekBytes];
    for (int look = 0; look < LooksPerTurn; ++look) {
        const ssize_t n = ::recv(descriptor, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close(it, "ConnectedState not");
            return;
        }
        if (n < 0) {
            awaitBytes(it, 2);
            return;
        }
        int consumed = 0;
        int needed = 0;
        const Head head = readHead(bytes, int(n), consumed, &needed);
        if (consumed > 0) {
            // Keep-alives, read away before whatever follows them.
            if (::recv(descriptor, bytes, size_t(consumed), MSG_DONTWAIT) != consumed)
                break;
            continue;
        }
        if (head == Head::Frame)
            handOn(it);
        else
            awaitBytes(it, needed);
        return;
    }
    // What is left is looked at in the loop's next turn.
    awaitBytes(it, 1);
}

void LoginLobby::handOn(Guests::iterator it)
{
    Guest &guest = *it->second;
    const qint64 now = m_clock();
    if (m_backoff.waitOf(guest.peer, now) > 0) {
        // Looked at again by the sweep; the login it sent stays in the socket meanwhile.
        hold(guest);
        return;
    }
    bool login = false;
    if (!judged(it, login))
        return;
    if (!login && (guest.evicted.load() || threadsTaken() >= m_threadLimit)) {
        // No seat begins so: it waits for a thread here, in its place in the pool (one pushed
        // out is closed by the sweep).
        hold(guest);
        return;
    }
    m_backoff.judging(guest.peer, now);
    const int id = it->first;
    // A thread started is not given up for a newcomer: it keeps its place until it ends (at the
    // admission time), so that a peer coming straight back does not start a thread each time.
    if (!login)
        m_pool->setServing(id, true);
    // It keeps its place in the pool: its channel takes it over.
    const std::unique_ptr<Guest> leaving = remove(it);
    m_pool->handOver(id, nullptr);
    // The channel's socket reads whatever comes.
    const int one = 1;
    ::setsockopt(static_cast<int>(leaving->descriptor), SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
    m_ready(leaving->descriptor, id);
}

void LoginLobby::hold(Guest &guest)
{
    guest.held = true;
    if (guest.notifier)
        guest.notifier->setEnabled(false);
}

int LoginLobby::threadsTaken() const
{
    // The pool keeps the connections waiting here (but those it pushed out, which the sweep has
    // yet to close) and those whose channel has not been admitted.
    int pooledHere = 0;
    for (const auto &entry : m_guests)
        pooledHere += entry.second->evicted.load() ? 0 : 1;
    return m_pool->count() - pooledHere;
}

bool LoginLobby::judged(Guests::iterator it, bool &login)
{
    login = false;
    const int descriptor = static_cast<int>(it->second->descriptor);
    uint8_t head[2 + WireConst::HeadDataSize];
    const ssize_t n = ::recv(descriptor, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    const int length = n >= 2 ? (head[0] << 8) | head[1] : 0;
    if (n < ssize_t(sizeof head) || length < WireConst::HeadDataSize
        || CommandFactory::frameCode(head + 2, length) != WireConst::Login)
        return true;
    login = true;
    if (!m_judge)
        return true;
    if (length >= WireConst::ControlFrameLimit - 2) {
        // Longer than any frame of the link: the channel would refuse it unread.
        refuse(it, QByteArray(), 1);
        return false;
    }
    QByteArray frame(2 + length, Qt::Uninitialized);
    if (::recv(descriptor, frame.data(), size_t(frame.size()), MSG_PEEK | MSG_DONTWAIT) != frame.size()) {
        awaitBytes(it, frame.size());
        return false;
    }
    const qint64 verdict =
        m_judge(reinterpret_cast<const uint8_t *>(frame.constData()) + 2, length, it->second->peer);
    if (verdict == 0)
        return true;
    refuse(it, frame, verdict);
    return false;
}

void LoginLobby::refuse(Guests::iterator it, const QByteArray &frame, qint64 verdict)
{
    const int descriptor = static_cast<int>(it->second->descriptor);
    m_backoff.refused(it->second->peer, m_clock());
    if (!frame.isEmpty()) {
        // Read away, so that the connection ends after the answer rather than with a reset.
        QByteArray read(frame.size(), Qt::Uninitialized);
        ::recv(descriptor, read.data(), size_t(read.size()), MSG_DONTWAIT);
    }
    if (verdict < 0 && !frame.isEmpty()) {
        HeadData head;
        head.read(reinterpret_cast<const uint8_t *>(frame.constData()) + 2, WireConst::HeadDataSize);
        LoginResultCommand reply;
        reply.head.type = WireConst::LoginResult;
        reply.head.number = head.number;
        reply.result = verdict;
        if (reply.write()) {
            QByteArray out;
            out.append(char((reply.length >> 8) & 0xFF));
            out.append(char(reply.length & 0xFF));
            out.append(reinterpret_cast<const char *>(reply.data), reply.length);
            // A fresh connection's send buffer takes it whole; a peer that let it fill gets none.
            ::send(descriptor, out.constData(), size_t(out.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    }
    // The line a channel that ended with a refusal writes.
    log(*it->second, QStringLiteral("finished %1").arg(it->first));
    close(it, nullptr);
}

void LoginLobby::awaitBytes(Guests::iterator it, int count)
{
    Guest &guest = *it->second;
    // An ended peer's socket stays readable: what it sent will never be whole.
    if (peerHungUp(guest.descriptor)) {
        close(it, "ConnectedState not");
        return;
    }
    if (::setsockopt(static_cast<int>(guest.descriptor), SOL_SOCKET, SO_RCVLOWAT, &count, sizeof count) != 0)
        qWarning() << "lobby low-water mark not set" << strerror(errno);
    guest.held = false;
    if (guest.notifier)
        guest.notifier->setEnabled(true);
}

bool LoginLobby::peerHungUp(qintptr descriptor)
{
    pollfd look{static_cast<int>(descriptor), POLLRDHUP, 0};
    return ::poll(&look, 1, 0) > 0 && (look.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

int LoginLobby::heldCount() const
{
    int held = 0;
    for (const auto &entry : m_guests)
        held += entry.second->held ? 1 : 0;
    return held;
}

void LoginLobby::loginRefused(const QString &peer)
{
    m_backoff.refused(peer, m_clock());
}

void LoginLobby::seatAdmitted(const QString &peer)
{
    m_backoff.admitted(peer);
}

void LoginLobby::sweep()
{
    std::vector<int> ids;
    for (const auto &entry : m_guests)
        ids.push_back(entry.first);
    const qint64 now = m_clock();
    for (int id : ids) {
        auto it = m_guests.find(id);
        if (it == m_guests.end())
            continue;
        if (it->second->evicted.load()) {
            // A login that came before the push-out was noticed is still judged: the seat sent it
            // while the connection held its place.
            hear(id);
            it = m_guests.find(id);
            if (it != m_guests.end())
                close(it, "unadmitted closed for a newer one");
        } else if (it->second->held && peerHungUp(it->second->descriptor)) {
            close(it, "ConnectedState not");
        } else if (now - it->second->since > WireConst::AdmitWithinMs) {
            close(it, "login overtime");
        } else if (it->second->held && m_backoff.waitOf(it->second->peer, now) == 0) {
            hear(id);
        }
    }
    if (m_guests.empty())
        m_sweep.stop();
}

std::unique_ptr<LoginLobby::Guest> LoginLobby::remove(Guests::iterator it)
{
    std::unique_ptr<Guest> guest = std::move(it->second);
    m_guests.erase(it);
    if (guest->notifier) {
        // Deleted once its own signal has returned; it no longer looks at the socket.
        guest->notifier->setEnabled(false);
        guest->notifier.release()->deleteLater();
    }
    return guest;
}

void LoginLobby::close(Guests::iterator it, const char *reason)
{
    const int id = it->first;
    const std::unique_ptr<Guest> guest = remove(it);
    m_pool->leave(id);
    ::close(static_cast<int>(guest->descriptor));
    if (reason) {
        // The lines a channel that ended before its admission writes.
        log(*guest, QStringLiteral("%1 %2").arg(QLatin1String(reason)).arg(id));
        log(*guest, QStringLiteral("finished %1").arg(id));
    }
    if (m_guests.empty())
        m_sweep.stop();
}

void LoginLobby::closeAll()
{
    while (!m_guests.empty())
        close(m_guests.begin(), nullptr);
}

void LoginLobby::log(const Guest &guest, const QString &line)
{
    if (m_log)
        m_log->write(SeatChannel::UnadmittedLogKind, guest.peer, line);
    else
        qDebug() << SeatChannel::UnadmittedLogKind << guest.peer << line;
}
