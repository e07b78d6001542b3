#include "net/boxes/CallbackCoopName.h"

#include "net/wire/WireConst.h"

#include <QDebug>

#include <algorithm>

CallbackCoopName::CallbackCoopName()
{
    ring.allocate(WireConst::CoopNameRingCapacity);
}

CallbackCoopName::~CallbackCoopName() = default;

void CallbackCoopName::keep(CoopNameCommand *command)
{
    keptNames[command->position.seatValue()].reset(command);
}

bool CallbackCoopName::post(CoopNameCommand *command)
{
    if (!command)
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened) {
        keep(command);
        return false;
    }
    // The roster posts from the GUI thread; waiting here for a slow seat would freeze it.
    if (!(overflow.empty() && ring.push(command)))
        overflow[command->position.seatValue()].reset(command);
    wake.ring();
    return true;
}

BasicCommand *CallbackCoopName::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!replayNames.empty()) {
        CoopNameCommand *c = replayNames.front();
        replayNames.erase(replayNames.begin());
        return c;
    }
    if (CoopNameCommand *c = ring.pop()) {
        keep(c);
        return c;
    }
    if (overflow.empty())
        return nullptr;
    auto first = overflow.begin();
    CoopNameCommand *c = first->second.release();
    overflow.erase(first);
    keep(c);
    return c;
}

void CallbackCoopName::open(int revision)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (opened)
        return;
    opened = true;
    seatRevision = revision;

    CoopNameCommand *newest = nullptr;
    std::vector<CoopNameCommand *> replay;
    for (auto &entry : keptNames) {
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
    replayNames.clear();
    for (CoopNameCommand *c : replay) {
        if (c->write())
            replayNames.push_back(c);
        else
            qWarning("coopName: name of seat %u cannot be encoded", c->position.seatValue());
    }
}

void CallbackCoopName::close()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened)
        return;
    opened = false;
    replayNames.clear();
    while (CoopNameCommand *c = ring.pop())
        keep(c);
    for (auto &entry : overflow)
        keptNames[entry.first] = std::move(entry.second);
    overflow.clear();
}

bool CallbackCoopName::isOpen() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return opened;
}

int CallbackCoopName::revision() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return seatRevision;
}

void CallbackCoopName::attachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(mutex);
    wake.attach(sender);
}

void CallbackCoopName::detachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(mutex);
    wake.detach(sender);
}
