#include "net/boxes/CallbackDirect.h"

#include "net/wire/WireConst.h"

#include <chrono>
#include <thread>

CallbackDirect::CallbackDirect()
{
    m_directRing.allocate(WireConst::DirectRingCapacity);
    m_peerRing.allocate(WireConst::DirectRingCapacity);
    m_replyRing.allocate(WireConst::DirectRingCapacity);
}

CallbackDirect::~CallbackDirect() = default;

bool CallbackDirect::postInto(RingQueue<BasicCommand> &ring, BasicCommand *command)
{
    if (!command)
        return false;
    // The lock is let go between tries so that the link's close can refuse a waiting post
    // instead of waiting behind it.
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(WireConst::DirectPostWaitMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_opened)
                return false;
            if (ring.push(command)) {
                m_wake.ring();
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            qWarning("directCmd full: code %u not queued", command->head.type);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool CallbackDirect::post(BasicCommand *command)
{
    return postInto(m_directRing, command);
}

int CallbackDirect::postLinked(BasicCommand *command)
{
    if (!postInto(m_directRing, command))
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_link;
}

bool CallbackDirect::postPeer(BasicCommand *command)
{
    return postInto(m_peerRing, command);
}

bool CallbackDirect::postReply(BasicCommand *command)
{
    return postInto(m_replyRing, command);
}

BasicCommand *CallbackDirect::take()
{
    if (BasicCommand *c = m_peerRing.pop())
        return c;
    if (BasicCommand *c = m_replyRing.pop())
        return c;
    return m_directRing.pop();
}

void CallbackDirect::open(int linkNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_opened)
        return;
    m_opened = true;
    m_link = linkNumber;
}

void CallbackDirect::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened)
        return;
    m_opened = false;
    m_directRing.clear();
    m_peerRing.clear();
    m_replyRing.clear();
}

bool CallbackDirect::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}

int CallbackDirect::linkNumber() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_link;
}

void CallbackDirect::attachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.attach(sender);
}

void CallbackDirect::detachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.detach(sender);
}
