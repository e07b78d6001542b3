#pragma once

#include "media/rtp/IRtpStock.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpSeq.h"
#include "media/rtp/StockReader.h"
#include "net/base/WorkSignal.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <vector>

// The ring of slots under a packet store: the slot table, its cursors (free <= expiry <= decode, nack,
// read <= write in ring order), the store's parameters and counters, expiry and freeing of old slots,
// growing, and the retransmission readers' leases. What a slot holds and how the decode, nack and
// read cursors move is the store's own.
// Slot is built from its packet number and creation time and has an atomic `lastWrite` time; Number
// names the packet number it keeps (frame or sequence number).
template <typename Slot, quint16 Slot::*Number>
class RtpSlotRing
{
public:
    RtpSlotRing(const RtpSlotRing &) = delete;
    RtpSlotRing &operator=(const RtpSlotRing &) = delete;

    bool isStarted() const { return m_started; }

    bool expireStep();
    bool freeExpired();
    // Notified whenever a slot may have become free to go (the expiry cursor or a lease moved, a
    // lease closed): the freeing thread sleeps on it.
    WorkSignal &freeSignal() { return m_freeSignal; }
    // Milliseconds until a cursor that waits for a slot to age (repair delay, depth, time-outs) may
    // move on without new packets, or -1 when none waits: the stepping thread sleeps that long at
    // most. Only on the thread that moves the cursors.
    int msUntilDue() const;
    void setDelay(int ms) { m_delay = std::clamp(ms, RtpConst::RepairDelayMin, RtpConst::RepairDelayMax); }
    int delay() const { return m_delay; }

    StockReader *openReader();
    void closeReader(StockReader *reader);
    bool advanceReader(StockReader *reader);

    int droppedCount() const { return m_dropped.load(); }
    // Packets dropped because their number was far from the window, and the times the store
    // followed a sender that started over.
    int farCount() const { return m_far.load(); }
    // Packets of numbers not ahead of the newest one (the newest one too) whose slot the store had
    // let go of: dropped.
    int lateCount() const { return m_late.load(); }
    int restartCount() const { return m_restarts.load(); }
    // Wire bytes of the packets stored so far (from any thread): the stream's rate as this end sees it.
    qint64 storedBytes() const { return m_storedBytes.load(std::memory_order_relaxed); }
    int rebuiltCount() const { return m_rebuilt; }
    int tableSize() const { return m_size; }

protected:
    enum class Grown { Refused, AtEnd, InPlace };

    RtpSlotRing(bool debug, RtpStockClock clock)
        : m_debug(debug)
        , m_clock(std::move(clock))
    {
    }
    ~RtpSlotRing() { releaseRing(); }

    // Resets parameters, table, cursors and counters; the store sets m_started once its own state is reset.
    // window: how far the newest number may get ahead of what the reader has not handed out yet
    // (0: any jump the table can hold); a jump of smallJump or more from the newest one waits for a
    // run of packets that confirms it, and for the stream's numbers to have gone quiet.
    void startRing(int permits, int role, int timeout1, int timeout2, int depth, int window = 0, int smallJump = 0);
    // Drops every lease and slot.
    void releaseRing();
    // Grows the table by whole steps covering n slots. It does not wait for the readers: their
    // lookups hold the table shared for microseconds, and their leases move with the slots.
    Grown grow(int n);

    qint64 now() const { return m_clock ? m_clock() : m_timer.elapsed(); }
    int distance(int from, int to) const { return (to - from + m_size) % m_size; }
    int step(int slot, int n = 1) const { return (slot + n) % m_size; }
    int used() const { return distance(m_free.load(), m_write.load()); }
    bool behind(int cursor, int other) const
    {
        const int write = m_write.load();
        return distance(cursor, write) > distance(other, write);
    }
    // The slot of number counting ahead from start, or -1 when it is not between start and the write head.
    int slotFrom(int start, quint16 number) const;

    struct Place
    {
        int slot = -1;   // where the packet goes, -1 when it is older than the slots kept or far away
        int missing = 0; // > 0: the table lacks this many slots for the packet
        bool far = false;       // dropped: far from the window (counted)
        bool restarted = false; // the numbers started over at this packet
        bool jumped = false;    // numbers before it were skipped: it came ahead of their packets
    };
    // Where a packet numbered `number` (RTP sequence number `sequence`; `key`: it brings a key frame)
    // goes. A number a small step after the newest one, within the window, first gets slots for
    // itself and every number skipped (lead slots before the very first packet), when the table has
    // room. Any other number gets no slot, unless it completes a run of such packets that shows the
    // sender started over (or that its numbers are behind the store's) while nothing came inside the
    // window: the numbers then go on from the run's first one (or from the newest, a jump ahead
    // inside the window).
    Place place(quint16 number, quint16 sequence, bool key, int lead);
    // The slot kept for number, counting back from the newest one's, when it has not expired (the
    // newest one's too); else -1. Only on the thread that moves the expiry cursor.
    int keptSlot(quint16 number) const;
    // `slot` was just filled: the empty slots right after it are waited for from `t` on. Slots made
    // ahead of time (the numbers jumped) would otherwise look old when the read cursor comes to
    // them, and be passed over just before their packets arrive.
    template <typename Empty>
    void waitAfter(int slot, qint64 t, Empty empty)
    {
        const int write = m_write.load();
        int s = step(slot);
        for (int i = 0; i < RtpConst::WaitAfterFill && s != write && empty(m_slots[size_t(s)]); ++i, s = step(s))
            m_slots[size_t(s)]->lastWrite = t;
    }

    bool m_debug;
    RtpStockClock m_clock;
    QElapsedTimer m_timer;
    bool m_started = false;
    int m_permits = 0;
    int m_role = 0;
    int m_timeout1 = 0;
    int m_timeout2 = 0;
    int m_depth = 0;
    int m_delay = 30;

    std::vector<Slot *> m_slots;
    int m_size = 0;
    std::atomic<int> m_write{0};
    std::atomic<int> m_free{0};
    std::atomic<int> m_expiry{0};
    std::atomic<int> m_decode{0};
    std::atomic<int> m_nack{0};
    std::atomic<int> m_read{0};
    int m_lastNumber = -1; // of the newest slot, -1 before the first packet
    qint64 m_lastNear = 0; // when a packet last took a slot without a restart (writer's thread)
    int m_window = 0;
    int m_smallJump = 0;
    std::atomic<int> m_pending{0};
    std::atomic<bool> m_hasData{false};
    std::atomic<int> m_dropped{0};
    std::atomic<int> m_far{0};
    std::atomic<int> m_late{0};
    std::atomic<int> m_restarts{0};
    std::atomic<qint64> m_storedBytes{0};
    int m_rebuilt = 0;

    std::atomic<bool> m_growing{false};
    // Guards the leases; a lease holds one of the store's permits.
    mutable std::mutex m_mutex;
    QHash<int, StockReader *> m_readers;
    int m_readerId = 0;
    // The readers' lookups in the slot table hold it shared; growing, which moves the slots (and
    // the leases with them), holds it alone. A lookup takes microseconds: a reader that keeps its
    // lease while it waits on its peer never holds up the writer.
    mutable std::shared_mutex m_table;

private:
    // Packets far from the window that came one after the other (writer's thread).
    struct FarRun
    {
        int packets = 0;
        bool key = false;
        quint16 first = 0;
        quint16 newest = 0;
        quint16 sequence = 0;
        qint64 last = 0;
    };

    void appendSlot(quint16 number, qint64 time);
    // Slots between the reader's cursor (the decode cursor's, in a store without a reader) and the
    // write head: how far the newest number is ahead of what the stream has handed out. Packets
    // cannot move that cursor: it passes a slot only once the slot had its time.
    int unread();
    // The first of the ages a cursor step waits for that slot's last write to reach, still ahead.
    qint64 dueOf(int slot, qint64 t) const;
    // The reader's cursor (the decode cursor's, in a store without a reader) passed the slot.
    bool passed(int slot) const;
    bool near(quint16 a, quint16 b) const;
    // Counts a far packet into the run; true when the run shows a restart.
    bool restartDue(quint16 number, quint16 sequence, bool key, qint64 t);
    // Whether number goes on with the numbers the last restart left, within the quiet time after it.
    bool goesOnLeft(quint16 number, qint64 t, int &gap) const;

    WorkSignal m_freeSignal;
    FarRun m_run;
    // The numbers a restart left (writer's thread). Their quiet may have been the store's own: a
    // receiving thread held up for more than the quiet time finds the packets that came meanwhile
    // in its socket, and another host's run among them may be taken before the stream's. Packets
    // that go on with the numbers left, just after the restart, show that the stream did go on.
    struct Left
    {
        bool valid = false;
        quint16 newest = 0;
        qint64 at = 0;
    };
    Left m_left;
    // The slot of the first packet of the numbers in use, until the reader's cursor passes it: the
    // slots made before it (lead slots, a restart's run) are not the stream's lag. Writer's thread.
    int m_start = -1;

};

template <typename Slot, quint16 Slot::*Number>
void RtpSlotRing<Slot, Number>::startRing(int permits, int role, int timeout1, int timeout2, int depth, int window,
                                          int smallJump)
{
    m_window = std::max(0, window);
    m_smallJump = std::clamp(smallJump, 0, m_window);
    m_run = FarRun();
    m_left = Left();
    m_far = 0;
    m_late = 0;
    m_restarts = 0;
    m_storedBytes = 0;
    m_permits = std::max(1, permits);
    m_role = role;
    m_timeout1 = timeout1;
    m_timeout2 = timeout2;
    m_depth = std::max(0, depth);
    m_delay = RtpConst::RepairDelayMin;
    m_size = RtpConst::StockSlots;
    m_slots.assign(size_t(m_size), nullptr);
    m_write = m_free = m_expiry = m_decode = m_nack = m_read = 0;
    m_lastNumber = -1;
    m_lastNear = 0;
    m_start = -1;
    m_pending = 0;
    m_hasData = false;
    m_dropped = 0;
    m_rebuilt = 0;
    m_growing = false;
    m_timer.start();
}

template <typename Slot, quint16 Slot::*Number>
void RtpSlotRing<Slot, Number>::releaseRing()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        qDeleteAll(m_readers);
        m_readers.clear();
    }
    for (Slot *slot : m_slots)
        delete slot;
    m_slots.clear();
    m_size = 0;
}

template <typename Slot, quint16 Slot::*Number>
typename RtpSlotRing<Slot, Number>::Grown RtpSlotRing<Slot, Number>::grow(int n)
{
    if (!m_started || n <= 0)
        return Grown::Refused;
    const int increase = (n + RtpConst::StockGrowStep - 1) / RtpConst::StockGrowStep * RtpConst::StockGrowStep;
    if (m_size + increase > RtpConst::StockMaxSlots) {
        qWarning() << "WriteExpand refused" << m_size << increase;
        return Grown::Refused;
    }
    // Readers that see the flag give their leases back; the others keep them, moved with the slots.
    m_growing.store(true, std::memory_order_release);
    std::unique_lock<std::shared_mutex> table(m_table);
    std::lock_guard<std::mutex> lock(m_mutex);
    Grown grown = Grown::AtEnd;
    const int write = m_write.load();
    if (write < m_free.load()) {
        m_slots.insert(m_slots.begin() + write, size_t(increase), nullptr);
        for (std::atomic<int> *cursor : {&m_free, &m_expiry, &m_decode, &m_nack, &m_read}) {
            // A cursor standing on the write head has caught up with it and stays there.
            if (cursor->load() > write)
                cursor->fetch_add(increase);
        }
        for (StockReader *reader : qAsConst(m_readers)) {
            if (reader->slot.load() > write)
                reader->slot.fetch_add(increase);
        }
        if (m_start > write)
            m_start += increase;
        grown = Grown::InPlace;
    } else {
        m_slots.insert(m_slots.end(), size_t(increase), nullptr);
    }
    m_size += increase;
    m_growing = false;
    return grown;
}

template <typename Slot, quint16 Slot::*Number>
int RtpSlotRing<Slot, Number>::slotFrom(int start, quint16 number) const
{
    const int write = m_write.load(std::memory_order_acquire);
    if (start == write)
        return -1;
    const quint16 first = m_slots[size_t(start)]->*Number;
    if (first == number)
        return start;
    int gap = 0;
    if (!RtpSeq::after(number, first, gap) || gap + 1 >= distance(start, write))
        return -1;
    const int slot = step(start, gap + 1);
    // After a restart the numbers of the table are not one run: the slot must hold the number.
    return m_slots[size_t(slot)]->*Number == number ? slot : -1;
}

template <typename Slot, quint16 Slot::*Number>
void RtpSlotRing<Slot, Number>::appendSlot(quint16 number, qint64 time)
{
    const int at = m_write.load();
    m_slots[size_t(at)] = new Slot(number, time);
    m_write.store(step(at), std::memory_order_release);
}

template <typename Slot, quint16 Slot::*Number>
int RtpSlotRing<Slot, Number>::unread()
{
    const int cursor = (m_depth > 0 ? m_read : m_decode).load();
    if (m_start >= 0) {
        if (behind(cursor, m_start))
            return distance(m_start, m_write.load());
        m_start = -1;
    }
    return distance(cursor, m_write.load());
}

template <typename Slot, quint16 Slot::*Number>
bool RtpSlotRing<Slot, Number>::passed(int slot) const
{
    return m_window > 0 && behind(slot, (m_depth > 0 ? m_read : m_decode).load());
}

template <typename Slot, quint16 Slot::*Number>
bool RtpSlotRing<Slot, Number>::near(quint16 a, quint16 b) const
{
    int gap = 0;
    return a == b || (RtpSeq::after(a, b, gap) && gap < m_window) || (RtpSeq::after(b, a, gap) && gap < m_window);
}

template <typename Slot, quint16 Slot::*Number>
bool RtpSlotRing<Slot, Number>::restartDue(quint16 number, quint16 sequence, bool key, qint64 t)
{
    // The same packet written again after the table grew for it is not one more of the run.
    const bool again = m_run.packets > 0 && sequence == m_run.sequence && number == m_run.newest;
    if (!again) {
        int step = 0;
        const bool follows = m_run.packets > 0 && t - m_run.last <= RtpConst::RestartRunGapMs
                             && RtpSeq::after(sequence, m_run.sequence, step) && step < RtpConst::RestartRunSequenceGap
                             && near(number, m_run.newest);
        if (!follows) {
            m_run = FarRun();
            m_run.first = m_run.newest = number;
        }
        ++m_run.packets;
        m_run.key = m_run.key || key;
        m_run.sequence = sequence;
        m_run.last = t;
        if (RtpSeq::after(number, m_run.newest))
            m_run.newest = number;
        if (RtpSeq::after(m_run.first, number))
            m_run.first = number;
    }
    return m_run.packets >= RtpConst::RestartRunPackets
           || (m_run.key && m_run.packets >= RtpConst::RestartKeyRunPackets);
}

template <typename Slot, quint16 Slot::*Number>
bool RtpSlotRing<Slot, Number>::goesOnLeft(quint16 number, qint64 t, int &gap) const
{
    return m_left.valid && t - m_left.at < RtpConst::RestartQuietMs && RtpSeq::after(number, m_left.newest, gap)
           && gap < std::max(1, m_smallJump);
}

template <typename Slot, quint16 Slot::*Number>
typename RtpSlotRing<Slot, Number>::Place RtpSlotRing<Slot, Number>::place(quint16 number, quint16 sequence,
                                                                           bool key, int lead)
{
    const qint64 t = now();
    Place result;
    const bool first = m_lastNumber < 0;
    int gap = lead;
    if (!first) {
        const bool ahead = RtpSeq::after(number, quint16(m_lastNumber), gap);
        // Ahead, the window counts from what the reader has not handed out rather than from the
        // newest number: that one any packet may have set, and small steps from it, one after the
        // other, would walk the store away from the stream.
        const bool inWindow = m_window <= 0 || (ahead ? unread() + gap : gap) < m_window;
        const bool small = m_window <= 0 || (inWindow && gap < std::max(1, m_smallJump));
        // While the stream still arrives inside the window, a run elsewhere is another host's.
        const auto quiet = [&] { return t - m_lastNear >= RtpConst::RestartQuietMs; };
        int leftGap = 0;
        const int kept = ahead ? -1 : keptSlot(number);
        const bool placed = ahead ? small : kept >= 0 && !passed(kept);
        if (!placed && kept < 0 && goesOnLeft(number, t, leftGap)) {
            // The stream the restart left goes on: the store goes back to it at once (a small step
            // after its newest number), and the run that took it is not followed. A number whose
            // slot the table keeps is one of the numbers in use (a frame's parity after the reader
            // handed the frame out), whatever the restart left.
            gap = leftGap;
            result.restarted = true;
        } else if (!ahead) {
            if (placed) {
                m_run = FarRun();
                m_lastNear = t;
                result.slot = kept;
                return result;
            }
            // An old number: one the table let go of (dropped and counted), or one whose slot the
            // reader passed (kept for the retransmission readers, and no news of the stream). A run
            // of them shows that the stream's numbers are behind the store's (another host sent
            // numbers ahead of a still or slow stream, or drew the reader ahead of it, and stopped):
            // the store then follows the stream's.
            if (inWindow && (m_window <= 0 || !restartDue(number, sequence, key, t) || !quiet())) {
                if (kept < 0)
                    ++m_late;
                result.slot = kept;
                return result;
            }
        }
        const bool old = !ahead && inWindow; // and its run is due: it restarts the store
        if (!result.restarted && (!small || old)) {
            if (!old && (!restartDue(number, sequence, key, t) || !quiet())) {
                ++m_far;
                result.far = true;
                return result;
            }
            if (!inWindow || old) {
                int span = 0;
                gap = RtpSeq::after(number, m_run.first, span) ? span + 1 : 0;
                result.restarted = true;
            }
        }
        if (gap + 1 >= m_size - used()) {
            result.restarted = false;
            result.missing = gap + used() - m_size + 2;
            return result;
        }
        m_run = FarRun();
        if (result.restarted) {
            ++m_restarts;
            qDebug() << "stock numbers restart at" << number << "after" << m_lastNumber;
            // Going back leaves nothing to go back to.
            int span = 0;
            m_left = goesOnLeft(number, t, span) ? Left() : Left{true, quint16(m_lastNumber), t};
        }
    }
    for (int i = gap; i >= 1; --i)
        appendSlot(quint16(number - i), t);
    appendSlot(number, t);
    m_lastNumber = number;
    m_lastNear = t;
    result.slot = step(m_write.load(), m_size - 1);
    result.jumped = !first && !result.restarted && gap > 0;
    if (first)
        m_hasData = true;
    if (first || result.restarted)
        m_start = result.slot;
    return result;
}

template <typename Slot, quint16 Slot::*Number>
int RtpSlotRing<Slot, Number>::keptSlot(quint16 number) const
{
    if (m_lastNumber < 0)
        return -1;
    const int write = m_write.load();
    // gap: the numbers between it and the newest one, -1 for the newest itself.
    int gap = 0;
    if (RtpSeq::after(number, quint16(m_lastNumber), gap))
        return -1;
    // Counting back from the write head, the newest number's slot included, only as far as the
    // expiry cursor: the freeing thread may free any slot behind it at any moment, and a sender
    // that stalled (or anyone) may send a packet of the newest number after every slot expired.
    const int back = gap + 2;
    if (distance(m_expiry.load(), write) < back)
        return -1;
    const int slot = step(write, m_size - back);
    return m_slots[size_t(slot)]->*Number == number ? slot : -1;
}

template <typename Slot, quint16 Slot::*Number>
bool RtpSlotRing<Slot, Number>::expireStep()
{
    if (!m_started)
        return false;
    const int slot = m_expiry.load();
    if (slot == m_write.load())
        return false;
    if (!behind(slot, m_decode.load()) || !behind(slot, m_nack.load()))
        return false;
    if (m_depth > 0 && !behind(slot, m_read.load()))
        return false;
    if (now() - m_slots[size_t(slot)]->lastWrite < m_timeout1)
        return false;
    m_expiry = step(slot);
    m_freeSignal.notify();
    return true;
}

template <typename Slot, quint16 Slot::*Number>
qint64 RtpSlotRing<Slot, Number>::dueOf(int slot, qint64 t) const
{
    // Every age a step waits for, in both stores: the repair delay (decode), twice it (requests),
    // the depths of the read cursor and the first time-out (expiry, the wait for a key frame). A
    // step passes once the age exceeds its wait, so the slot is due a millisecond after each.
    const qint64 written = m_slots[size_t(slot)]->lastWrite;
    const int waits[] = {m_delay,           2 * m_delay,          std::max(m_depth / 2, 2 * m_delay),
                         m_depth,           std::max(m_depth, 5 * m_delay), m_timeout1};
    qint64 due = -1;
    for (int wait : waits) {
        const qint64 at = written + wait + 1;
        if (at > t && (due < 0 || at < due))
            due = at;
    }
    return due;
}

template <typename Slot, quint16 Slot::*Number>
int RtpSlotRing<Slot, Number>::msUntilDue() const
{
    if (!m_started)
        return -1;
    const qint64 t = now();
    const int write = m_write.load();
    qint64 due = -1;
    for (const std::atomic<int> *cursor : {&m_decode, &m_nack, &m_read, &m_expiry}) {
        // Without depth the read cursor is not used, and the expiry cursor passes it.
        if (cursor == &m_read && m_depth <= 0)
            continue;
        const int slot = cursor->load();
        if (slot == write)
            continue;
        const qint64 at = dueOf(slot, t);
        if (at >= 0 && (due < 0 || at < due))
            due = at;
    }
    return due < 0 ? -1 : int(std::min<qint64>(due - t, RtpConst::StockTimeout2));
}

template <typename Slot, quint16 Slot::*Number>
bool RtpSlotRing<Slot, Number>::freeExpired()
{
    if (!m_started)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int slot = m_free.load();
    if (slot == m_expiry.load())
        return false;
    for (const StockReader *reader : qAsConst(m_readers)) {
        if (!behind(slot, reader->slot))
            return false;
    }
    delete m_slots[size_t(slot)];
    m_slots[size_t(slot)] = nullptr;
    m_free = step(slot);
    return true;
}

template <typename Slot, quint16 Slot::*Number>
StockReader *RtpSlotRing<Slot, Number>::openReader()
{
    if (!m_started)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_readers.size() >= m_permits || m_growing.load())
        return nullptr;
    auto *reader = new StockReader;
    reader->growing = &m_growing;
    reader->slot = m_free.load();
    reader->id = ++m_readerId;
    m_readers.insert(reader->id, reader);
    return reader;
}

template <typename Slot, quint16 Slot::*Number>
void RtpSlotRing<Slot, Number>::closeReader(StockReader *reader)
{
    if (!reader)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_readers.remove(reader->id) == 0)
        return;
    delete reader;
    m_freeSignal.notify();
}

template <typename Slot, quint16 Slot::*Number>
bool RtpSlotRing<Slot, Number>::advanceReader(StockReader *reader)
{
    if (!m_started || !reader)
        return false;
    std::shared_lock<std::shared_mutex> table(m_table);
    const int slot = reader->slot;
    if (slot == m_expiry.load() || slot == m_write.load())
        return false;
    if (now() - m_slots[size_t(slot)]->lastWrite < m_timeout2)
        return false;
    reader->slot = step(slot);
    m_freeSignal.notify();
    return true;
}
