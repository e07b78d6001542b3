#include "net/boxes/CallbackState.h"

#include "net/wire/WireConst.h"

CallbackState::CallbackState()
{
    m_ring.allocate(WireConst::StateRingCapacity);
}

CallbackState::~CallbackState() = default;

void CallbackState::post(BasicCommand *command)
{
    if (!command)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened) {
        keep(command);
        return;
    }
    // Dropping a post on a full ring would leave the seat on an older value for good; it waits
    // aside instead, and anything later waits behind it so the order of one code holds.
    if (!(m_overflow.empty() && m_ring.push(command)))
        m_overflow[command->head.type].reset(command);
    m_wake.ring();
}

void CallbackState::keep(BasicCommand *command)
{
    m_kept[command->head.type].reset(command);
}

BasicCommand *CallbackState::nextUnsent()
{
    if (m_sentCodes.size() >= m_kept.size())
        return nullptr;
    for (auto &entry : m_kept) {
        if (m_sentCodes.count(entry.first) == 0) {
            m_sentCodes.insert(entry.first);
            return entry.second.get();
        }
    }
    return nullptr;
}

BasicCommand *CallbackState::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (BasicCommand *c = nextUnsent())
        return c;
    if (BasicCommand *c = m_ring.pop()) {
        // Everything queued behind it replaces older values of its code; only the newest of
        // each code goes out.
        for (BasicCommand *next = m_ring.pop(); next; next = m_ring.pop()) {
            keep(c);
            m_sentCodes.erase(c->head.type);
            c = next;
        }
        keep(c);
        m_sentCodes.insert(c->head.type);
        return c;
    }
    if (m_overflow.empty())
        return nullptr;
    for (auto &entry : m_overflow) {
        m_sentCodes.erase(entry.first);
        m_kept[entry.first] = std::move(entry.second);
    }
    m_overflow.clear();
    return nextUnsent();
}

void CallbackState::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened = true;
}

void CallbackState::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened)
        return;
    m_opened = false;
    m_sentCodes.clear();
    while (BasicCommand *c = m_ring.pop())
        keep(c);
    for (auto &entry : m_overflow)
        m_kept[entry.first] = std::move(entry.second);
    m_overflow.clear();
}

bool CallbackState::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}

void CallbackState::attachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.attach(sender);
}

void CallbackState::detachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.detach(sender);
}
