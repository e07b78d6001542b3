#include "files/distribute/P2PFileExHandle.h"

#include "net/boxes/CallbackDirect.h"
#include "net/boxes/ContextChannel.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/WireConst.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// The context's report ring holds (value, kind) pairs: a request is (-identity, -1), a
// completion (identity, 0), a departure (0, 0). The kind tells a request from a completion also
// for identities past 2^31, whose negation does not fit the value.
constexpr qint32 RequestKind = -1;

} // namespace

P2PFileExHandle::~P2PFileExHandle()
{
    stop();
}

bool P2PFileExHandle::addSeat(quint16 seat, ContextChannel *context, CallbackDirect *direct)
{
    if (m_running.load() || seat == 0 || !context || m_seats.count(seat))
        return false;
    m_seats[seat] = Seat{context, direct};
    return true;
}

bool P2PFileExHandle::setHost(quint32 activityNumber, quint16 centralPort)
{
    if (m_running.load())
        return false;
    m_activity = activityNumber;
    m_centralPort = centralPort;
    return true;
}

bool P2PFileExHandle::start()
{
    if (m_running.load() || m_seats.empty())
        return false;
    m_running.store(true);
    m_thread = std::thread([this] { run(); });
    return true;
}

void P2PFileExHandle::stop()
{
    if (!m_running.exchange(false))
        return;
    if (m_thread.joinable())
        m_thread.join();
}

bool P2PFileExHandle::clear()
{
    if (m_running.load())
        return false;
    m_seats.clear();
    m_providers.clear();
    m_entries.clear();
    m_waiting.clear();
    return true;
}

void P2PFileExHandle::run()
{
    while (m_running.load()) {
        if (!pass())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool P2PFileExHandle::pass()
{
    if (!sweep())
        return false;
    std::vector<quint32> files;
    for (const auto &w : m_waiting)
        files.push_back(w.first);
    for (quint32 identity : files)
        plan(identity);
    return true;
}

bool P2PFileExHandle::sweep()
{
    bool handled = false;
    for (const auto &s : m_seats) {
        std::pair<qint32, qint32> value;
        while (s.second.context->takeReport(value)) {
            handle(s.first, value.first, value.second);
            handled = true;
        }
    }
    return handled;
}

void P2PFileExHandle::handle(quint16 seat, qint32 value, qint32 kind)
{
    if (value == 0)
        depart(seat);
    else if (kind == RequestKind)
        request(seat, quint32(0u - quint32(value)));
    else
        complete(seat, quint32(value));
}

P2PFileExHandle::Entry *P2PFileExHandle::findEntry(quint32 identity, quint16 seat) const
{
    auto file = m_entries.find(identity);
    if (file == m_entries.end())
        return nullptr;
    auto found = file->second.find(seat);
    return found == file->second.end() ? nullptr : found->second.get();
}

const P2PFileExHandle::Entry *P2PFileExHandle::entry(quint32 identity, quint16 seat) const
{
    return findEntry(identity, seat);
}

bool P2PFileExHandle::isWaiting(quint32 identity, quint16 seat) const
{
    auto file = m_waiting.find(identity);
    return file != m_waiting.end() && file->second.count(seat);
}

bool P2PFileExHandle::isProvider(quint32 identity, quint16 seat) const
{
    auto file = m_providers.find(identity);
    return file != m_providers.end() && file->second.count(seat);
}

bool P2PFileExHandle::linked(quint16 seat) const
{
    auto found = m_seats.find(seat);
    return found != m_seats.end() && found->second.context->channelId() > 0;
}

void P2PFileExHandle::request(quint16 seat, quint32 identity)
{
    qDebug() << "p2p file request row" << rowOf(seat) << "col" << columnOf(seat) << "identity" << -qint64(identity);
    if (Entry *own = findEntry(identity, seat)) {
        if (!own->peer)
            return;  // the seat holds the file itself
        if (!own->peer->peer) {
            // Served by a provider: the same peer again.
            sendPeer(seat, identity, own->peer);
            return;
        }
        // Served by a relay that failed it: it gets a new peer as soon as one is free.
        dropEntry(identity, seat);
    }
    m_waiting[identity].insert(seat);
}

void P2PFileExHandle::complete(quint16 seat, quint32 identity)
{
    qDebug() << "p2p file completed row" << rowOf(seat) << "col" << columnOf(seat) << "identity" << identity;
    auto &entries = m_entries[identity];
    std::unique_ptr<Entry> &slot = entries[seat];
    if (!slot) {
        slot = std::make_unique<Entry>();
        slot->seat = seat;
    }
    Entry *own = slot.get();
    if (own->peer) {
        own->peer->served.erase(seat);
        own->peer = nullptr;
    }
    m_providers[identity][seat] = own;
    auto waiting = m_waiting.find(identity);
    if (waiting != m_waiting.end()) {
        waiting->second.erase(seat);
        if (waiting->second.empty())
            m_waiting.erase(waiting);
    }
}

void P2PFileExHandle::depart(quint16 seat)
{
    qDebug() << "p2p file offline row" << rowOf(seat) << "col" << columnOf(seat);
    std::vector<quint32> files;
    for (const auto &e : m_entries)
        files.push_back(e.first);
    for (quint32 identity : files)
        dropEntry(identity, seat);
    // A seat that left the exchange asks again when it wants a peer; until then it is not planned.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        it->second.erase(seat);
        it = it->second.empty() ? m_waiting.erase(it) : std::next(it);
    }
}

void P2PFileExHandle::dropEntry(quint32 identity, quint16 seat)
{
    auto file = m_entries.find(identity);
    if (file == m_entries.end())
        return;
    Entries &entries = file->second;
    auto found = entries.find(seat);
    if (found == entries.end())
        return;
    Entry *gone = found->second.get();
    if (gone->peer)
        gone->peer->served.erase(seat);
    else
        m_providers[identity].erase(seat);

    // The seats below it lose their entries and wait for a new peer.
    std::vector<Entry *> below;
    for (const auto &s : gone->served)
        below.push_back(s.second);
    for (size_t i = 0; i < below.size(); ++i) {
        for (const auto &s : below[i]->served)
            below.push_back(s.second);
    }
    for (Entry *e : below) {
        if (e->seat != 0)
            m_waiting[identity].insert(e->seat);
    }
    for (Entry *e : below)
        entries.erase(e->seat);
    entries.erase(found);
}

P2PFileExHandle::Entry *P2PFileExHandle::centralEntry(quint32 identity)
{
    std::unique_ptr<Entry> &slot = m_entries[identity][0];
    if (!slot) {
        slot = std::make_unique<Entry>();
        slot->seat = 0;
        m_providers[identity][0] = slot.get();
    }
    return slot.get();
}

void P2PFileExHandle::plan(quint32 identity)
{
    auto waiting = m_waiting.find(identity);
    if (waiting == m_waiting.end())
        return;

    // Candidates: linked waiting seats, the ones holding most pieces first.
    std::vector<std::pair<quint16, int>> ranked;
    for (const auto &s : m_seats) {
        if (waiting->second.count(s.first) && s.second.context->channelId() > 0)
            ranked.emplace_back(s.first, s.second.context->fileCount(identity));
    }
    if (ranked.empty())
        return;
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    std::vector<quint16> candidates;
    for (const auto &r : ranked)
        candidates.push_back(r.first);

    // Providers: seats holding the file, the least busy first; the central joins before the
    // first one that serves as many seats as it does, or stands alone.
    std::vector<Entry *> providers;
    for (const auto &p : m_providers[identity]) {
        if (p.first != 0)
            providers.push_back(p.second);
    }
    std::stable_sort(providers.begin(), providers.end(),
                     [](const Entry *a, const Entry *b) { return a->served.size() < b->served.size(); });
    const Entry *existingCentral = findEntry(identity, 0);
    const size_t centralServes = existingCentral ? existingCentral->served.size() : 0;
    auto place = std::find_if(providers.begin(), providers.end(),
                              [centralServes](const Entry *p) { return p->served.size() >= centralServes; });
    if (providers.empty() || place != providers.end()) {
        const auto at = place - providers.begin();
        Entry *central = centralEntry(identity);
        providers.insert(providers.begin() + at, central);
    }

    // First round-robin over the providers; a provider is visited again at once while the next
    // one serves at least as many seats.
    bool gave = true;
    while (gave && !candidates.empty()) {
        gave = false;
        size_t i = 0;
        while (i < providers.size() && !candidates.empty()) {
            Entry *p = providers[i];
            if (serve(identity, p, candidates)) {
                gave = true;
                const Entry *next = providers[(i + 1) % providers.size()];
                if (p->served.size() < size_t(MaxServed) && next->served.size() >= p->served.size())
                    continue;
            }
            ++i;
        }
    }
    if (candidates.empty())
        return;

    // Second round-robin over the seats the providers serve; a relay that cannot take anyone
    // leaves the list.
    std::vector<Entry *> relays;
    for (const auto &p : m_providers[identity]) {
        for (const auto &s : p.second->served)
            relays.push_back(s.second);
    }
    std::stable_sort(relays.begin(), relays.end(),
                     [](const Entry *a, const Entry *b) { return a->served.size() < b->served.size(); });
    while (!candidates.empty() && !relays.empty()) {
        size_t i = 0;
        while (i < relays.size() && !candidates.empty()) {
            Entry *r = relays[i];
            if (!serve(identity, r, candidates)) {
                relays.erase(relays.begin() + long(i));
                continue;
            }
            const Entry *next = relays[(i + 1) % relays.size()];
            if (r->served.size() < size_t(MaxServed) && next->served.size() >= r->served.size())
                continue;
            ++i;
        }
    }
}

bool P2PFileExHandle::serve(quint32 identity, Entry *peer, std::vector<quint16> &candidates)
{
    if (peer->served.size() >= size_t(MaxServed))
        return false;
    auto chosen = candidates.end();
    if (peer->seat == 0) {
        chosen = candidates.begin();
    } else {
        // A seat peer serves only seats on its own network: those that reached the central over
        // the central address it reached it over. A seat whose link is down serves no one.
        if (!linked(peer->seat))
            return false;
        const QString network = m_seats.at(peer->seat).context->localAddress;
        chosen = std::find_if(candidates.begin(), candidates.end(), [this, &network](quint16 c) {
            return m_seats.at(c).context->localAddress == network;
        });
    }
    if (chosen == candidates.end())
        return false;
    const quint16 seat = *chosen;
    candidates.erase(chosen);

    auto e = std::make_unique<Entry>();
    e->seat = seat;
    e->peer = peer;
    peer->served[seat] = e.get();
    m_entries[identity][seat] = std::move(e);
    auto waiting = m_waiting.find(identity);
    if (waiting != m_waiting.end()) {
        waiting->second.erase(seat);
        if (waiting->second.empty())
            m_waiting.erase(waiting);
    }
    sendPeer(seat, identity, peer);
    return true;
}

void P2PFileExHandle::sendPeer(quint16 seat, quint32 identity, const Entry *peer)
{
    const Seat &to = m_seats.at(seat);
    auto command = std::make_unique<DistributePeerCommand>();
    command->head.type = WireConst::DistributePeer;
    command->head.number = m_activity;
    command->identity = identity;
    if (peer->seat == 0) {
        command->address.setText(to.context->localAddress);
        command->port = m_centralPort;
    } else {
        const ContextChannel *by = m_seats.at(peer->seat).context;
        command->address.setText(by->peerAddress);
        command->port = by->peerFilePort;
    }
    if (to.direct && command->write() && to.direct->postPeer(command.get()))
        command.release();
}
