#include "net/boxes/CallbackVorelind.h"

#include "net/wire/WireConst.h"

#include <QDebug>

CallbackVorelind::CallbackVorelind()
{
    m_ring.allocate(WireConst::VorelindRingCapacity);
}

CallbackVorelind::~CallbackVorelind() = default;

void CallbackVorelind::post(BasicCommand *command)
{
    if (!command)
        return;
    if (command->head.type == WireConst::DistributeStage) {
        if (auto *s = dynamic_cast<DistributeStageCommand *>(command)) {
            postStage(s);
            return;
        }
    } else if (command->head.type == WireConst::DistributeAttribute) {
        if (auto *a = dynamic_cast<DistributeAttributeCommand *>(command)) {
            postAttribute(a);
            return;
        }
    }
    // The activity modules and the file distribution post from different threads; the lock
    // keeps the ring single-producer.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (command->head.type == WireConst::VorelindFinish && !m_opened) {
        m_cachedNumber = command->head.number;
        m_finishedNumber = command->head.number;
        m_ring.clear();
        forgetActivity();
        delete command;
        return;
    }
    if (!m_ring.push(command)) {
        qWarning("vorelindCmd full: code %u dropped", command->head.type);
        delete command;
        return;
    }
    m_wake.ring();
}

void CallbackVorelind::postStage(DistributeStageCommand *command)
{
    if (!command)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_opened) {
        if (!m_ring.push(command)) {
            qWarning("vorelindCmd full: stage dropped");
            delete command;
            return;
        }
        m_wake.ring();
        return;
    }
    m_sentFiles.clear();
    keepStage(std::unique_ptr<DistributeStageCommand>(command));
}

void CallbackVorelind::postAttribute(DistributeAttributeCommand *command)
{
    if (!command)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_opened) {
        if (!m_ring.push(command)) {
            qWarning("vorelindCmd full: attribute dropped");
            delete command;
            return;
        }
        m_wake.ring();
        return;
    }
    m_keptAttributes[command->fileId].reset(command);
}

void CallbackVorelind::forgetActivity()
{
    m_replayList.clear();
    m_replayPos = 0;
    m_stage = 0;
    m_keptStage.reset();
    m_stageSent = false;
    m_keptAttributes.clear();
    m_sentFiles.clear();
}

void CallbackVorelind::keepStage(std::unique_ptr<DistributeStageCommand> command)
{
    m_stage = command->stage;
    m_keptStage = std::move(command);
    m_stageSent = false;
    if (m_stage == 0) {
        m_keptAttributes.clear();
        m_sentFiles.clear();
    }
}

DistributeAttributeCommand *CallbackVorelind::firstUnsentAttribute()
{
    for (auto &entry : m_keptAttributes) {
        if (m_sentFiles.count(entry.first) == 0) {
            m_sentFiles.insert(entry.first);
            return entry.second.get();
        }
    }
    return nullptr;
}

void CallbackVorelind::keepQueued(BasicCommand *command, bool sending)
{
    const quint32 code = command->head.type;
    if (code == WireConst::DistributeStage) {
        if (auto *s = dynamic_cast<DistributeStageCommand *>(command)) {
            if (sending)
                qDebug("Distribute_Stage");
            keepStage(std::unique_ptr<DistributeStageCommand>(s));
            m_stageSent = sending;
            return;
        }
    } else if (code == WireConst::DistributeAttribute) {
        if (auto *a = dynamic_cast<DistributeAttributeCommand *>(command)) {
            if (sending) {
                qDebug("Distribute_Attribute");
                m_sentFiles.insert(a->fileId);
            }
            m_keptAttributes[a->fileId].reset(a);
            return;
        }
    } else if (code == WireConst::VorelindFinish) {
        forgetActivity();
        m_finishedNumber = command->head.number;
        if (sending)
            qDebug("vorelindCmd finish");
        m_lastFinish.reset(command);
        return;
    }
    m_cachedNumber = qMax(m_cachedNumber, command->head.number);
    if (!m_replayList.empty() && m_replayList.back()->head.type == code) {
        m_replayList.pop_back();
        --m_replayPos;
    }
    if (sending)
        qDebug("vorelindCmd normal");
    m_replayList.emplace_back(command);
    ++m_replayPos;
}

BasicCommand *CallbackVorelind::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastFinish.reset();
    return takeLocked();
}

BasicCommand *CallbackVorelind::takeLocked()
{
    if (m_replayPos < static_cast<int>(m_replayList.size())) {
        qDebug("vorelindCahce");
        return m_replayList[static_cast<size_t>(m_replayPos++)].get();
    }
    if (!m_sentFiles.empty() && m_sentFiles.size() < m_keptAttributes.size()) {
        qDebug("fileCacheSent 1");
        return firstUnsentAttribute();
    }
    if (m_keptStage && !m_stageSent && m_keptStage->head.number == m_cachedNumber) {
        qDebug("file stageCache");
        m_stageSent = true;
        return m_keptStage.get();
    }
    if (m_keptStage && m_stageSent && m_sentFiles.size() < m_keptAttributes.size()) {
        qDebug("fileCacheSent 2");
        return firstUnsentAttribute();
    }
    BasicCommand *command = m_ring.pop();
    if (!command)
        return nullptr;
    keepQueued(command, true);
    return command;
}

bool CallbackVorelind::cache(BasicCommand *command)
{
    if (!command)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (command->head.number != m_cachedNumber || command->head.number == m_finishedNumber
        || m_replayPos != static_cast<int>(m_replayList.size()))
        return false;
    m_replayList.emplace_back(command);
    ++m_replayPos;
    return true;
}

void CallbackVorelind::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened = true;
}

void CallbackVorelind::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_opened)
        return;
    m_opened = false;
    while (BasicCommand *command = m_ring.pop())
        keepQueued(command, false);
    m_lastFinish.reset();
    // Counted after the queue was folded in: on the next link nothing has gone out yet.
    m_replayPos = 0;
    m_stageSent = false;
    m_sentFiles.clear();
}

bool CallbackVorelind::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}

void CallbackVorelind::attachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.attach(sender);
}

void CallbackVorelind::detachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.detach(sender);
}
