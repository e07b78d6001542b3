#include "files/distribute/P2PFileExHandle.h"

#include "net/boxes/CallbackDirect.h"
#include "net/boxes/ContextChannel.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/WireConst.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// The context's report ring holds (value, kind) pairs: a request is (-identity, -1), a
// completion (identity, 0), a departure (0, 0). The kind tells a request from a completion also
// for identities past 2^31, whose negation does not fit the value.
constexpr qint32 RequestKind = -1;

// Set bits of a & b (b null: of a alone), both of the same size.
int countCommon(const QByteArray &a, const QByteArray *b)
{
    const int size = a.size();
    const char *x = a.constData();
    const char *y = b ? b->constData() : nullptr;
    int count = 0;
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 u = 0;
        std::memcpy(&u, x + i, 8);
        if (y) {
            quint64 v = 0;
            std::memcpy(&v, y + i, 8);
            u &= v;
        }
        count += __builtin_popcountll(u);
    }
    for (; i < size; ++i)
        count += __builtin_popcount(quint8(x[i]) & (y ? quint8(y[i]) : 0xFFu));
    return count;
}

} // namespace

const QByteArray &P2PFileExHandle::Stock::of(quint16 seat, const ContextChannel *context)
{
    auto found = held.find(seat);
    if (found != held.end())
        return found->second;
    QByteArray bits = context->fileHeld(identity);
    bits.resize((pieces + 7) / 8);  // what a seat did not report it does not hold
    if (bits.size() > 0 && pieces % 8) {
        // Nothing past the last piece.
        bits[bits.size() - 1] = char(quint8(bits.at(bits.size() - 1)) & quint8(0xFF00 >> (pieces % 8)));
    }
    return held.emplace(seat, bits).first->second;
}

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
    m_files.clear();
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
    for (const auto &f : m_files) {
        if (!f.second.waiting.empty())
            files.push_back(f.first);
    }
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

std::vector<quint16> P2PFileExHandle::planOf(quint32 identity, quint16 seat) const
{
    auto file = m_files.find(identity);
    if (file == m_files.end())
        return {};
    auto found = file->second.plans.find(seat);
    return found == file->second.plans.end() ? std::vector<quint16>() : found->second.peers;
}

bool P2PFileExHandle::isWaiting(quint32 identity, quint16 seat) const
{
    auto file = m_files.find(identity);
    return file != m_files.end() && file->second.waiting.count(seat);
}

bool P2PFileExHandle::isProvider(quint32 identity, quint16 seat) const
{
    auto file = m_files.find(identity);
    return file != m_files.end() && file->second.complete.count(seat);
}

int P2PFileExHandle::load(quint32 identity, quint16 peer) const
{
    auto file = m_files.find(identity);
    if (file == m_files.end())
        return 0;
    auto found = file->second.load.find(peer);
    return found == file->second.load.end() ? 0 : found->second;
}

bool P2PFileExHandle::linked(quint16 seat) const
{
    auto found = m_seats.find(seat);
    return found != m_seats.end() && found->second.context->channelId() > 0;
}

void P2PFileExHandle::release(File &file, quint16 seat)
{
    auto found = file.plans.find(seat);
    if (found == file.plans.end())
        return;
    const std::vector<quint16> &peers = found->second.peers;
    for (quint16 peer : peers) {
        if (peer != 0)
            --file.load[peer];
    }
    if (peers.size() == 1 && peers.front() == 0)
        --file.load[0];
    file.plans.erase(found);
}

void P2PFileExHandle::request(quint16 seat, quint32 identity)
{
    qDebug() << "p2p file request row" << rowOf(seat) << "col" << columnOf(seat) << "identity" << -qint64(identity);
    File &file = m_files[identity];
    if (file.complete.count(seat))
        return;  // the seat holds the file itself
    auto planned = file.plans.find(seat);
    if (planned != file.plans.end()) {
        // The seat asks again: it has been through its whole list.
        for (quint16 peer : planned->second.peers) {
            if (peer != 0)
                file.tried[seat].insert(peer);
        }
        release(file, seat);
    }
    file.waiting.insert(seat);
}

void P2PFileExHandle::complete(quint16 seat, quint32 identity)
{
    qDebug() << "p2p file completed row" << rowOf(seat) << "col" << columnOf(seat) << "identity" << identity;
    File &file = m_files[identity];
    file.complete.insert(seat);
    release(file, seat);
    file.waiting.erase(seat);
}

void P2PFileExHandle::depart(quint16 seat)
{
    qDebug() << "p2p file offline row" << rowOf(seat) << "col" << columnOf(seat);
    for (auto &f : m_files) {
        File &file = f.second;
        // A seat that left the exchange asks again when it wants peers; until then it is not
        // planned, and it serves no one until it reports again.
        release(file, seat);
        file.waiting.erase(seat);
        file.complete.erase(seat);
        file.tried.erase(seat);
        std::vector<quint16> listing;
        for (const auto &p : file.plans) {
            if (std::find(p.second.peers.begin(), p.second.peers.end(), seat) != p.second.peers.end())
                listing.push_back(p.first);
        }
        for (quint16 other : listing) {
            release(file, other);
            file.waiting.insert(other);
        }
    }
}

void P2PFileExHandle::plan(quint32 identity)
{
    File &file = m_files[identity];
    // Candidates: linked waiting seats, the ones holding most pieces first.
    std::vector<std::pair<quint16, int>> ranked;
    int pieces = 0;
    for (const auto &s : m_seats) {
        if (file.waiting.count(s.first) && s.second.context->channelId() > 0) {
            ranked.emplace_back(s.first, s.second.context->fileCount(identity));
            pieces = std::max(pieces, s.second.context->filePieceTotal(identity));
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    Stock stock;
    stock.identity = identity;
    stock.pieces = pieces;
    for (const auto &r : ranked)
        planSeat(identity, file, r.first, stock);
}

bool P2PFileExHandle::planSeat(quint32 identity, File &file, quint16 seat, Stock &stock)
{
    const ContextChannel *own = m_seats.at(seat).context;
    // What the seat lacks, as its reports tell.
    QByteArray lacks = stock.of(seat, own);
    for (int i = 0; i < lacks.size(); ++i)
        lacks[i] = char(~quint8(lacks.at(i)));
    if (stock.pieces % 8 && !lacks.isEmpty())
        lacks[lacks.size() - 1] = char(quint8(lacks.at(lacks.size() - 1)) & quint8(0xFF00 >> (stock.pieces % 8)));

    static const std::set<quint16> none;
    auto triedOf = file.tried.find(seat);
    const std::set<quint16> &tried = triedOf == file.tried.end() ? none : triedOf->second;

    std::vector<quint16> peers;
    while (int(peers.size()) < MaxListed) {
        const int missing = countCommon(lacks, nullptr);
        if (missing == 0)
            break;
        // Every seat that could serve: on the asker's network, linked, not tried, not full.
        struct Option
        {
            quint16 seat;
            int gain;
            int load;
        };
        std::vector<Option> options;
        int best = 0;
        for (const auto &s : m_seats) {
            const quint16 key = s.first;
            if (key == seat || !linked(key) || tried.count(key)
                || std::find(peers.begin(), peers.end(), key) != peers.end()
                || s.second.context->localAddress != own->localAddress)
                continue;
            const int load = file.load[key];
            if (load >= MaxServed)
                continue;
            const int gain = file.complete.count(key) ? missing : countCommon(lacks, &stock.of(key, s.second.context));
            if (gain == 0)
                continue;
            options.push_back(Option{key, gain, load});
            best = std::max(best, gain);
        }
        if (options.empty())
            break;
        // Among the seats that give (nearly) the most, the least busy: no seat becomes everyone's
        // first peer because it happened to lose a piece less.
        const Option *chosen = nullptr;
        for (const Option &o : options) {
            if (qint64(o.gain) * 50 < qint64(best) * 49)
                continue;
            if (!chosen || o.load < chosen->load || (o.load == chosen->load && o.gain > chosen->gain))
                chosen = &o;
        }
        peers.push_back(chosen->seat);
        ++file.load[chosen->seat];
        if (file.complete.count(chosen->seat))
            break;
        const QByteArray &has = stock.of(chosen->seat, m_seats.at(chosen->seat).context);
        for (int i = 0; i < lacks.size(); ++i)
            lacks[i] = char(quint8(lacks.at(i)) & ~quint8(has.at(i)));
    }
    if (peers.empty()) {
        // Nothing a seat can give it: the central alone, while it has room.
        if (file.load[0] >= MaxServed)
            return false;
        ++file.load[0];
    }
    peers.push_back(0);  // what the listed seats do not deliver
    file.waiting.erase(seat);

    QStringList names;
    for (quint16 peer : peers)
        names << (peer ? QStringLiteral("%1,%2").arg(rowOf(peer)).arg(columnOf(peer)) : QStringLiteral("central"));
    qDebug().noquote() << "p2p file plan row" << rowOf(seat) << "col" << columnOf(seat) << "identity" << identity
                       << "peers" << names.join(QLatin1Char(' '));
    file.plans[seat].peers = peers;
    for (quint16 peer : peers)
        sendPeer(seat, identity, peer);
    return true;
}

void P2PFileExHandle::sendPeer(quint16 seat, quint32 identity, quint16 peer)
{
    const Seat &to = m_seats.at(seat);
    auto command = std::make_unique<DistributePeerCommand>();
    command->head.type = WireConst::DistributePeer;
    command->head.number = m_activity;
    command->identity = identity;
    if (peer == 0) {
        command->address.setText(to.context->localAddress);
        command->port = m_centralPort;
    } else {
        const ContextChannel *by = m_seats.at(peer).context;
        command->address.setText(by->peerAddress);
        command->port = by->peerFilePort;
    }
    if (to.direct && command->write() && to.direct->postPeer(command.get()))
        command.release();
}
