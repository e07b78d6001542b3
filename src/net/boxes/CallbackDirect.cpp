#include "net/boxes/CallbackDirect.h"

#include "net/wire/WireConst.h"

#include <chrono>
#include <thread>

CallbackDirect::CallbackDirect()
{
    directRing.allocate(WireConst::DirectRingCapacity);
    peerRing.allocate(WireConst::DirectRingCapacity);
    replyRing.allocate(WireConst::DirectRingCapacity);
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
            std::lock_guard<std::mutex> lock(mutex);
            if (!opened)
                return false;
            if (ring.push(command)) {
                wake.ring();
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
    return postInto(directRing, command);
}

int CallbackDirect::postLinked(BasicCommand *command)
{
    if (!postInto(directRing, command))
        return 0;
    std::lock_guard<std::mutex> lock(mutex);
    return link;
}

bool CallbackDirect::postPeer(BasicCommand *command)
{
    return postInto(peerRing, command);
}

bool CallbackDirect::postReply(BasicCommand *command)
{
    return postInto(replyRing, command);
}

BasicCommand *CallbackDirect::take()
{
    if (BasicCommand *c = peerRing.pop())
        return c;
    if (BasicCommand *c = replyRing.pop())
        return c;
    return directRing.pop();
}

void CallbackDirect::open(int linkNumber)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (opened)
        return;
    opened = true;
    link = linkNumber;
}

void CallbackDirect::close()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened)
        return;
    opened = false;
    directRing.clear();
    peerRing.clear();
    replyRing.clear();
}

bool CallbackDirect::isOpen() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return opened;
}

int CallbackDirect::linkNumber() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return link;
}

void CallbackDirect::attachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(mutex);
    wake.attach(sender);
}

void CallbackDirect::detachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(mutex);
    wake.detach(sender);
}
