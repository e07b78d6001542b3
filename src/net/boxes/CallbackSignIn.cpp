#include "net/boxes/CallbackSignIn.h"

#include "net/wire/WireConst.h"

#include <QDebug>

CallbackSignIn::CallbackSignIn()
{
    ring.allocate(WireConst::SignInRingCapacity);
}

CallbackSignIn::~CallbackSignIn() = default;

void CallbackSignIn::post(BasicCommand *command)
{
    if (!command)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (opened) {
        if (!ring.push(command)) {
            qWarning("signInCmd full: code %u dropped", command->head.type);
            delete command;
            return;
        }
        wake.ring();
        return;
    }
    keptReply.reset();
    if (command->head.type == WireConst::SignInStart) {
        keptStart.reset(command);
    } else {
        keptStart.reset();
        delete command;
    }
    replayStep = 0;
}

void CallbackSignIn::keepPopped(BasicCommand *command)
{
    keptReply.reset();
    keptStart.reset();
    if (command->head.type == WireConst::SignInStart)
        keptStart.reset(command);
    else
        retired.emplace_back(command);
}

BasicCommand *CallbackSignIn::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    retired.clear();
    if (replayStep == 0 && keptStart) {
        replayStep = 1;
        return keptStart.get();
    }
    if (replayStep == 1 && keptReply) {
        replayStep = 2;
        return keptReply.get();
    }
    BasicCommand *command = ring.pop();
    if (!command)
        return nullptr;
    keepPopped(command);
    // A new round's start went out on this link; its reply is sent by the receive step.
    replayStep = command->head.type == WireConst::SignInStart ? 1 : 2;
    return command;
}

bool CallbackSignIn::setReply(BasicIntCommand *reply)
{
    if (!reply)
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    if (!keptStart || keptStart->head.number != reply->head.number)
        return false;
    if (keptReply)
        retired.emplace_back(keptReply.release());
    keptReply.reset(reply);
    if (replayStep < 2)
        ++replayStep;
    return true;
}

void CallbackSignIn::open()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (opened)
        return;
    opened = true;
    replayStep = 0;
}

void CallbackSignIn::close()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened)
        return;
    opened = false;
    while (BasicCommand *command = ring.pop())
        keepPopped(command);
    retired.clear();
    replayStep = 0;
}

bool CallbackSignIn::isOpen() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return opened;
}

void CallbackSignIn::attachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(mutex);
    wake.attach(sender);
}

void CallbackSignIn::detachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(mutex);
    wake.detach(sender);
}
