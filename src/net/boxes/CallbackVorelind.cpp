#include "net/boxes/CallbackVorelind.h"

#include "net/wire/WireConst.h"

#include <QDebug>

CallbackVorelind::CallbackVorelind()
{
    ring.allocate(WireConst::VorelindRingCapacity);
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
    std::lock_guard<std::mutex> lock(mutex);
    if (command->head.type == WireConst::VorelindFinish && !opened) {
        cachedNumber = command->head.number;
        finishedNumber = command->head.number;
        ring.clear();
        forgetActivity();
        delete command;
        return;
    }
    if (!ring.push(command)) {
        qWarning("vorelindCmd full: code %u dropped", command->head.type);
        delete command;
        return;
    }
    wake.ring();
}

void CallbackVorelind::postStage(DistributeStageCommand *command)
{
    if (!command)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (opened) {
        if (!ring.push(command)) {
            qWarning("vorelindCmd full: stage dropped");
            delete command;
            return;
        }
        wake.ring();
        return;
    }
    sentFiles.clear();
    keepStage(std::unique_ptr<DistributeStageCommand>(command));
}

void CallbackVorelind::postAttribute(DistributeAttributeCommand *command)
{
    if (!command)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (opened) {
        if (!ring.push(command)) {
            qWarning("vorelindCmd full: attribute dropped");
            delete command;
            return;
        }
        wake.ring();
        return;
    }
    keptAttributes[command->fileId].reset(command);
}

void CallbackVorelind::forgetActivity()
{
    replayList.clear();
    replayPos = 0;
    stage = 0;
    keptStage.reset();
    stageSent = false;
    keptAttributes.clear();
    sentFiles.clear();
}

void CallbackVorelind::keepStage(std::unique_ptr<DistributeStageCommand> command)
{
    stage = command->stage;
    keptStage = std::move(command);
    stageSent = false;
    if (stage == 0) {
        keptAttributes.clear();
        sentFiles.clear();
    }
}

DistributeAttributeCommand *CallbackVorelind::firstUnsentAttribute()
{
    for (auto &entry : keptAttributes) {
        if (sentFiles.count(entry.first) == 0) {
            sentFiles.insert(entry.first);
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
            stageSent = sending;
            return;
        }
    } else if (code == WireConst::DistributeAttribute) {
        if (auto *a = dynamic_cast<DistributeAttributeCommand *>(command)) {
            if (sending) {
                qDebug("Distribute_Attribute");
                sentFiles.insert(a->fileId);
            }
            keptAttributes[a->fileId].reset(a);
            return;
        }
    } else if (code == WireConst::VorelindFinish) {
        forgetActivity();
        finishedNumber = command->head.number;
        if (sending)
            qDebug("vorelindCmd finish");
        lastFinish.reset(command);
        return;
    }
    cachedNumber = qMax(cachedNumber, command->head.number);
    if (!replayList.empty() && replayList.back()->head.type == code) {
        replayList.pop_back();
        --replayPos;
    }
    if (sending)
        qDebug("vorelindCmd normal");
    replayList.emplace_back(command);
    ++replayPos;
}

BasicCommand *CallbackVorelind::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    lastFinish.reset();
    return takeLocked();
}

BasicCommand *CallbackVorelind::takeLocked()
{
    if (replayPos < static_cast<int>(replayList.size())) {
        qDebug("vorelindCahce");
        return replayList[static_cast<size_t>(replayPos++)].get();
    }
    if (!sentFiles.empty() && sentFiles.size() < keptAttributes.size()) {
        qDebug("fileCacheSent 1");
        return firstUnsentAttribute();
    }
    if (keptStage && !stageSent && keptStage->head.number == cachedNumber) {
        qDebug("file stageCache");
        stageSent = true;
        return keptStage.get();
    }
    if (keptStage && stageSent && sentFiles.size() < keptAttributes.size()) {
        qDebug("fileCacheSent 2");
        return firstUnsentAttribute();
    }
    BasicCommand *command = ring.pop();
    if (!command)
        return nullptr;
    keepQueued(command, true);
    return command;
}

bool CallbackVorelind::cache(BasicCommand *command)
{
    if (!command)
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    if (command->head.number != cachedNumber || command->head.number == finishedNumber
        || replayPos != static_cast<int>(replayList.size()))
        return false;
    replayList.emplace_back(command);
    ++replayPos;
    return true;
}

void CallbackVorelind::open()
{
    std::lock_guard<std::mutex> lock(mutex);
    opened = true;
}

void CallbackVorelind::close()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!opened)
        return;
    opened = false;
    while (BasicCommand *command = ring.pop())
        keepQueued(command, false);
    lastFinish.reset();
    // Counted after the queue was folded in: on the next link nothing has gone out yet.
    replayPos = 0;
    stageSent = false;
    sentFiles.clear();
}

bool CallbackVorelind::isOpen() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return opened;
}

void CallbackVorelind::attachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(mutex);
    wake.attach(sender);
}

void CallbackVorelind::detachWake(SenderWake *sender)
{
    std::lock_guard<std::mutex> lock(mutex);
    wake.detach(sender);
}
