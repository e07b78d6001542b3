#include "net/boxes/CallbackCoopName.h"

#include "net/wire/WireConst.h"

#include <QDebug>

#include <algorithm>

CallbackCoopName::CallbackCoopName()
{
    m_ring.allocate(WireConst::CoopNameRingCapacity);
}

CallbackCoopName::~CallbackCoopName() = default;

void CallbackCoopName::keep(CoopNameCommand *command)
{
    m_keptNames[command->position.seatValue()].reset(command);
}

bool CallbackCoopName::post(CoopNameCommand *command)
{
    if (!command)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened) {
        keep(command);
        return false;
    }
    // The roster posts from the GUI thread; waiting here for a slow seat would freeze it.
    if (!(m_overflow.empty() && m_ring.push(command)))
        m_overflow[command->position.seatValue()].reset(command);
    m_wake.ring();
    return true;
}

BasicCommand *CallbackCoopName::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_replayNames.empty()) {
        CoopNameCommand *c = m_replayNames.front();
        m_replayNames.erase(m_replayNames.begin());
        return c;
    }
    if (CoopNameCommand *c = m_ring.pop()) {
        keep(c);
        return c;
    }
    if (m_overflow.empty())
        return nullptr;
    auto first = m_overflow.begin();
    CoopNameCommand *c = first->second.release();
    m_overflow.erase(first);
    keep(c);
    return c;
}

void CallbackCoopName::open(int revision)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_opened)
        return;
    m_opened = true;
    m_seatRevision = revision;

    CoopNameCommand *newest = nullptr;
    std::vector<CoopNameCommand *> replay;
    for (auto &entry : m_keptNames) {
        CoopNameCommand *c = entry.second.get();
        c->flag = false;
        if (!newest || c->revision > newest->revision)
            newest = c;
        if (c->revision >= revision)
            replay.push_back(c);
    }
    // The seat saves its chart after the newest name; the flag rides in the encoded block.
    if (newest)
        newest->flag = true;
    std::stable_sort(replay.begin(), replay.end(),
                     [](const CoopNameCommand *a, const CoopNameCommand *b) {
                         return a->revision < b->revision;
                     });
    m_replayNames.clear();
    for (CoopNameCommand *c : replay) {
        if (c->write())
            m_replayNames.push_back(c);
        else
            qWarning("coopName: name of seat %u cannot be encoded", c->position.seatValue());
    }
}

void CallbackCoopName::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened)
        return;
    m_opened = false;
    m_replayNames.clear();
    while (CoopNameCommand *c = m_ring.pop())
        keep(c);
    for (auto &entry : m_overflow)
        m_keptNames[entry.first] = std::move(entry.second);
    m_overflow.clear();
}

bool CallbackCoopName::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}

int CallbackCoopName::revision() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seatRevision;
}

void CallbackCoopName::attachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.attach(sender);
}

void CallbackCoopName::detachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.detach(sender);
}
