#include "media/relay/P2pRtpExHandle.h"

#include "media/nack/RtpNackLinkWorker.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/ContextChannel.h"
#include "net/base/DispatchCounter.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

P2pRtpExHandle::P2pRtpExHandle(DispatchCounter *budget, RtpStockClock clock)
    : m_budget(budget)
    , m_clock(std::move(clock))
    , m_rootReports(RootReportRing)
{
    m_rootReports.shareSignal(&m_wake);
}

P2pRtpExHandle::~P2pRtpExHandle()
{
    stop();
    reset(0, nullptr, nullptr, 0);
}

qint64 P2pRtpExHandle::now() const
{
    return m_clock ? m_clock() : steadyMs();
}

P2pRtpExHandle::Entry *P2pRtpExHandle::root() const
{
    auto found = m_entries.find(0);
    return found == m_entries.end() ? nullptr : found->second.get();
}

const P2pRtpExHandle::Entry *P2pRtpExHandle::entry(quint16 key) const
{
    auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : found->second.get();
}

QVector<quint16> P2pRtpExHandle::directKeys() const
{
    QVector<quint16> keys;
    for (const auto &d : m_direct)
        keys.append(d.first);
    return keys;
}

bool P2pRtpExHandle::reset(quint32 activityNumber, ContextChannel *senderChannel, CallbackDirect *senderDirect,
                           quint16 senderPort)
{
    if (m_running.load())
        return false;
    m_activity = activityNumber;
    m_senderChannel = senderChannel;
    m_senderDirect = senderDirect;
    m_senderPort = senderPort;
    m_upstream = nullptr;
    m_upstreamPort = 0;
    m_rootReports.clear();
    m_rootStatistics.reset();
    m_candidates.clear();
    m_direct.clear();
    m_placed.clear();
    m_waiting.clear();
    for (auto &e : m_entries) {
        Entry *entry = e.second.get();
        if (entry->channel)
            entry->channel->endRtpExchange(this);
        else
            m_budget->release(int(entry->children.size()));
    }
    m_entries.clear();
    m_changed = false;
    m_wishPending = false;
    m_firstWish = m_lastWish = 0;
    return true;
}

bool P2pRtpExHandle::setUpstream(RtpNackLinkWorker *link, quint16 port)
{
    if (m_running.load())
        return false;
    m_upstream = link;
    m_upstreamPort = port;
    if (!root()) {
        auto entry = std::make_unique<Entry>();
        entry->statistics = &m_rootStatistics;
        m_entries[0] = std::move(entry);
    }
    return true;
}

bool P2pRtpExHandle::addSeat(quint16 key, ContextChannel *channel, CallbackDirect *direct)
{
    if (m_running.load() || key == 0 || !channel || m_entries.count(key))
        return false;
    auto entry = std::make_unique<Entry>();
    entry->key = key;
    entry->channel = channel;
    entry->direct = direct;
    entry->statistics = &channel->rtpStatistics();
    m_entries[key] = std::move(entry);
    channel->beginRtpExchange(int(m_activity), this, &m_wake);
    return true;
}

bool P2pRtpExHandle::removeSeat(quint16 key)
{
    if (m_running.load())
        return false;
    return drop(key, true);
}

bool P2pRtpExHandle::drop(quint16 key, bool endExchange)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return false;
    Entry *entry = found->second.get();
    m_direct.erase(key);
    m_candidates.erase(key);
    m_placed.erase(key);
    m_waiting.erase(key);
    if (!entry->children.empty()) {
        for (auto &c : entry->children) {
            Entry *child = c.second;
            m_placed.erase(child->key);
            child->parent = nullptr;
            child->state = Candidate;
            m_candidates.insert(child->key);
            tellNone(child);
        }
        giveBack(entry, int(entry->children.size()));
        entry->children.clear();
        m_changed = true;
    }
    if (entry->channel && endExchange)
        entry->channel->endRtpExchange(this);
    detach(entry);
    m_entries.erase(found);
    return true;
}

bool P2pRtpExHandle::clearUpstream()
{
    if (m_running.load())
        return false;
    m_upstream = nullptr;
    m_upstreamPort = 0;
    if (Entry *r = root()) {
        m_direct.erase(0);
        m_candidates.erase(0);
        m_placed.erase(0);
        m_waiting.erase(0);
        if (!r->children.empty()) {
            for (auto &c : r->children) {
                Entry *child = c.second;
                m_placed.erase(child->key);
                child->parent = nullptr;
                child->state = Candidate;
                m_candidates.insert(child->key);
                tellNone(child);
            }
            m_budget->release(int(r->children.size()));
            r->children.clear();
            m_changed = true;
        }
        m_entries.erase(0);
    }
    m_rootReports.clear();
    m_rootStatistics.reset();
    return true;
}

bool P2pRtpExHandle::start()
{
    if (m_running.exchange(true))
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void P2pRtpExHandle::stop()
{
    if (!m_running.exchange(false))
        return;
    m_wake.notify();
    if (m_thread.joinable())
        m_thread.join();
}

void P2pRtpExHandle::run()
{
    for (;;) {
        // Read before the flag: a stop in between still ends the wait.
        const std::uint64_t seen = m_wake.generation();
        if (!m_running.load())
            break;
        if (!pass())
            m_wake.waitFor(seen, idleWait());
    }
}

std::chrono::milliseconds P2pRtpExHandle::idleWait() const
{
    if (!m_wishPending || !m_senderDirect)
        return m_idleBound;
    // pass() sends once either wait is exceeded.
    const qint64 due = std::min(m_lastWish + WishQuietMs, m_firstWish + WishLatestMs) + 1;
    return std::min(m_idleBound, std::chrono::milliseconds(std::max<qint64>(1, due - now())));
}

bool P2pRtpExHandle::pass()
{
    std::vector<quint16> gone;
    for (auto &e : m_entries) {
        if (e.first == 0)
            continue;
        if (!e.second->channel->isRtpExchangeOf(this))
            gone.push_back(e.first);
        else
            takeSeatReports(e.second.get());
    }
    // Seats that another stream's planner took over leave this plan; their exchange is the
    // other planner's now.
    for (quint16 key : gone) {
        qDebug() << "p2p rtp seat left" << key;
        drop(key, false);
    }
    if (m_upstream)
        takeRootReports();
    if (m_wishPending && m_senderDirect) {
        const qint64 t = now();
        if (t - m_lastWish > WishQuietMs || t - m_firstWish > WishLatestMs) {
            m_wishPending = false;
            m_firstWish = m_lastWish = 0;
            sendKeyFrameRequest();
        }
    }
    if (!m_changed)
        return false;
    plan();
    return true;
}

void P2pRtpExHandle::sendKeyFrameRequest()
{
    auto request = std::make_unique<BasicCommand>();
    request->head.type = WireConst::KeyFrameRequest;
    request->head.number = m_activity;
    if (request->write() && m_senderDirect->post(request.get()))
        request.release();
}

void P2pRtpExHandle::noteWish()
{
    const qint64 t = now();
    if (!m_wishPending) {
        m_wishPending = true;
        m_firstWish = t;
    }
    m_lastWish = t;
}

void P2pRtpExHandle::takeSeatReports(Entry *entry)
{
    for (;;) {
        bool taken = false;
        std::unique_ptr<RtpReportCommand> report(entry->channel->takeRtpPeer(&taken));
        if (!taken)
            return;
        if (!report) {
            // The seat's link closed.
            entry->statistics->reset();
            if (m_candidates.erase(entry->key) == 0 && m_placed.count(entry->key)) {
                m_changed = true;
                if (!displace(entry, true))
                    m_direct.erase(entry->key);
            }
            continue;
        }
        useReport(entry, *report, true);
    }
}

void P2pRtpExHandle::takeRootReports()
{
    Entry *r = root();
    while (RtpReportCommand *taken = m_rootReports.pop()) {
        std::unique_ptr<RtpReportCommand> report(taken);
        if (r)
            useReport(r, *report, m_senderDirect != nullptr);
    }
}

void P2pRtpExHandle::useReport(Entry *entry, RtpReportCommand &report, bool wishCounts)
{
    RtpStatistics &statistics = *entry->statistics;
    if (report.hasExtra)
        statistics.relayValue = report.extra;
    // Until the receiver has said what it relays, it cannot be planned.
    if (statistics.relayValue == 0)
        return;
    if (report.head.type == WireConst::RtpReportKeyFrame && wishCounts)
        noteWish();
    statistics.update(report);
    if (!m_candidates.count(entry->key) && !m_placed.count(entry->key)) {
        entry->state = Candidate;
        m_candidates.insert(entry->key);
        m_changed = true;
    } else if (std::abs(statistics.percent - statistics.assignedPercent) >= ReplanPoints) {
        m_changed = true;
    }
}

void P2pRtpExHandle::giveBack(const Entry *relay, int units)
{
    if (relay && relay->key == 0 && units > 0)
        m_budget->release(units);
}

void P2pRtpExHandle::detach(Entry *entry)
{
    Entry *parent = entry->parent;
    if (!parent)
        return;
    parent->children.erase(entry->key);
    giveBack(parent, 1);
    entry->parent = nullptr;
}

bool P2pRtpExHandle::displace(Entry *entry, bool leaving)
{
    m_placed.erase(entry->key);
    if (leaving) {
        entry->state = Candidate;
    } else {
        entry->state = Displaced;
        m_waiting.insert(entry->key);
    }
    for (auto &c : entry->children) {
        Entry *child = c.second;
        m_placed.erase(child->key);
        child->parent = nullptr;
        child->state = Displaced;
        m_waiting.insert(child->key);
    }
    giveBack(entry, int(entry->children.size()));
    entry->children.clear();
    const bool hadParent = entry->parent != nullptr;
    detach(entry);
    return hadParent;
}

void P2pRtpExHandle::tellPeer(Entry *entry, const QString &address, quint16 port)
{
    entry->statistics->assignedPercent = entry->statistics->percent;
    if (!entry->channel) {
        if (m_upstream)
            m_upstream->connectTo(address, port);
        return;
    }
    if (!entry->direct)
        return;
    qDebug() << "p2p rtp peer" << entry->key << address << port;
    auto command = std::make_unique<RtpPeerCommand>();
    command->head.type = WireConst::RtpPeer;
    command->head.number = m_activity;
    command->port = port;
    command->address.setText(address);
    if (command->write() && entry->direct->postPeer(command.get()))
        command.release();
}

void P2pRtpExHandle::tellSender(Entry *entry)
{
    QString address;
    if (m_senderChannel)
        address = m_senderChannel->peerAddress;
    else if (entry->channel)
        address = entry->channel->localAddress;
    tellPeer(entry, address, m_senderPort);
}

void P2pRtpExHandle::tellNone(Entry *entry)
{
    tellPeer(entry, QString(), 0);
}

void P2pRtpExHandle::plan()
{
    ++m_plans;
    // The seats to place, best first; the root (the central's own receiver) always leads.
    std::vector<Entry *> list;
    for (auto &e : m_entries) {
        Entry *entry = e.second.get();
        if (entry->key == 0)
            continue;
        if (m_candidates.count(entry->key) || m_placed.count(entry->key) || m_waiting.count(entry->key))
            list.push_back(entry);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry *a, const Entry *b) { return a->statistics->percent > b->statistics->percent; });
    Entry *r = root();
    if (r && (m_candidates.count(0) || m_placed.count(0) || m_waiting.count(0)))
        list.insert(list.begin(), r);

    std::map<quint16, Entry *> direct;
    for (size_t i = 0; i < list.size() && i < size_t(MaxDirect); ++i)
        direct[list[i]->key] = list[i];
    for (auto &d : direct)
        detach(d.second);
    for (auto &d : m_direct) {
        if (!direct.count(d.first))
            displace(d.second, false);
    }
    for (auto &d : direct) {
        Entry *entry = d.second;
        if (m_direct.count(d.first))
            continue;
        m_candidates.erase(entry->key);
        m_waiting.erase(entry->key);
        entry->state = Placed;
        m_placed[entry->key] = entry;
        tellSender(entry);
    }
    m_direct = direct;

    std::vector<Entry *> remaining;
    for (Entry *entry : list) {
        if (!m_placed.count(entry->key))
            remaining.push_back(entry);
    }

    std::vector<Entry *> relays;
    for (auto &d : m_direct)
        relays.push_back(d.second);
    std::stable_sort(relays.begin(), relays.end(),
                     [](const Entry *a, const Entry *b) { return a->children.size() < b->children.size(); });
    size_t at = 0;
    while (!relays.empty() && !remaining.empty()) {
        if (at >= relays.size())
            at = 0;
        Entry *relay = relays[at];
        if (relay->children.size() >= size_t(MaxChildren)) {
            relays.erase(relays.begin() + long(at));
            continue;
        }
        auto pick = remaining.end();
        if (relay->channel) {
            pick = std::find_if(remaining.begin(), remaining.end(), [relay](const Entry *e) {
                return e->channel && e->channel->localAddress == relay->channel->localAddress;
            });
        } else if (m_budget->tryAcquire(1)) {
            pick = remaining.begin();
        }
        if (pick == remaining.end()) {
            relays.erase(relays.begin() + long(at));
            continue;
        }
        Entry *child = *pick;
        remaining.erase(pick);
        m_candidates.erase(child->key);
        m_waiting.erase(child->key);
        child->state = Placed;
        if (relay->channel)
            tellPeer(child, relay->channel->peerAddress, relay->channel->reportPort);
        else
            tellPeer(child, child->channel ? child->channel->localAddress : QString(), m_upstreamPort);
        relay->children[child->key] = child;
        child->parent = relay;
        m_placed[child->key] = child;

        if (relay->children.size() >= size_t(MaxChildren)) {
            relays.erase(relays.begin() + long(at));
            continue;
        }
        const size_t next = (at + 1) % relays.size();
        if (relays[next]->children.size() < relay->children.size())
            at = next;
    }

    for (quint16 key : m_waiting) {
        Entry *entry = m_entries.at(key).get();
        entry->state = Candidate;
        m_candidates.insert(key);
        tellNone(entry);
    }
    m_waiting.clear();
    m_changed = false;
}
