#include "net/boxes/CallbackState.h"

#include "net/wire/WireConst.h"

CallbackState::CallbackState()
{
    ring.allocate(WireConst::StateRingCapacity);
}

CallbackState::~CallbackState() = default;

void CallbackState::post(BasicCommand *command)
{
    if (!command)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened) {
        keep(command);
        return;
    }
    // Dropping a post on a full ring would leave the seat on an older value for good; it waits
    // aside instead, and anything later waits behind it so the order of one code holds.
    if (!(overflow.empty() && ring.push(command)))
        overflow[command->head.type].reset(command);
    wake.ring();
}

void CallbackState::keep(BasicCommand *command)
{
    kept[command->head.type].reset(command);
}

BasicCommand *CallbackState::nextUnsent()
{
    if (sentCodes.size() >= kept.size())
        return nullptr;
    for (auto &entry : kept) {
        if (sentCodes.count(entry.first) == 0) {
            sentCodes.insert(entry.first);
            return entry.second.get();
        }
    }
    return nullptr;
}

BasicCommand *CallbackState::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (BasicCommand *c = nextUnsent())
        return c;
    if (BasicCommand *c = ring.pop()) {
        // Everything queued behind it replaces older values of its code; only the newest of
        // each code goes out.
        for (BasicCommand *next = ring.pop(); next; next = ring.pop()) {
            keep(c);
            sentCodes.erase(c->head.type);
            c = next;
        }
        keep(c);
        sentCodes.insert(c->head.type);
        return c;
    }
    if (overflow.empty())
        return nullptr;
    for (auto &entry : overflow) {
        sentCodes.erase(entry.first);
        kept[entry.first] = std::move(entry.second);
    }
    overflow.clear();
    return nextUnsent();
}

void CallbackState::open()
{
    std::lock_guard<std::mutex> lock(mutex);
    opened = true;
}

void CallbackState::close()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened)
        return;
    opened = false;
    sentCodes.clear();
    while (BasicCommand *c = ring.pop())
        keep(c);
    for (auto &entry : overflow)
        kept[entry.first] = std::move(entry.second);
    overflow.clear();
}

bool CallbackState::isOpen() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return opened;
}

void CallbackState::attachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(mutex);
    wake.attach(sender);
}

void CallbackState::detachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(mutex);
    wake.detach(sender);
}
