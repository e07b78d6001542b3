#include "net/boxes/CallbackSignIn.h"

#include "net/wire/WireConst.h"

#include <QDebug>

CallbackSignIn::CallbackSignIn()
{
    m_ring.allocate(WireConst::SignInRingCapacity);
}

CallbackSignIn::~CallbackSignIn() = default;

void CallbackSignIn::post(BasicCommand *command)
{
    if (!command)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_opened) {
        if (!m_ring.push(command)) {
            qWarning("signInCmd full: code %u dropped", command->head.type);
            delete command;
            return;
        }
        m_wake.ring();
        return;
    }
    m_keptReply.reset();
    if (command->head.type == WireConst::SignInStart) {
        m_keptStart.reset(command);
    } else {
        m_keptStart.reset();
        delete command;
    }
    m_replayStep = 0;
}

void CallbackSignIn::keepPopped(BasicCommand *command)
{
    m_keptReply.reset();
    m_keptStart.reset();
    if (command->head.type == WireConst::SignInStart)
        m_keptStart.reset(command);
    else
        m_retired.emplace_back(command);
}

BasicCommand *CallbackSignIn::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_retired.clear();
    if (m_replayStep == 0 && m_keptStart) {
        m_replayStep = 1;
        return m_keptStart.get();
    }
    if (m_replayStep == 1 && m_keptReply) {
        m_replayStep = 2;
        return m_keptReply.get();
    }
    BasicCommand *command = m_ring.pop();
    if (!command)
        return nullptr;
    keepPopped(command);
    // A new round's start went out on this link; its reply is sent by the receive step.
    m_replayStep = command->head.type == WireConst::SignInStart ? 1 : 2;
    return command;
}

bool CallbackSignIn::setReply(BasicIntCommand *reply)
{
    if (!reply)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_keptStart || m_keptStart->head.number != reply->head.number)
        return false;
    if (m_keptReply)
        m_retired.emplace_back(m_keptReply.release());
    m_keptReply.reset(reply);
    if (m_replayStep < 2)
        ++m_replayStep;
    return true;
}

void CallbackSignIn::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_opened)
        return;
    m_opened = true;
    m_replayStep = 0;
}

void CallbackSignIn::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened)
        return;
    m_opened = false;
    while (BasicCommand *command = m_ring.pop())
        keepPopped(command);
    m_retired.clear();
    m_replayStep = 0;
}

bool CallbackSignIn::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}

void CallbackSignIn::attachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.attach(sender);
}

void CallbackSignIn::detachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.detach(sender);
}
