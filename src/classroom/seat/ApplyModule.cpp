#include "classroom/seat/ApplyModule.h"
#include "classroom/seat/SeatAgentService.h"

#include "net/wire/BasicCommand.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/WireConst.h"

#include <memory>

ApplyModule::ApplyModule(SeatLinkWorker *linkWorker, QObject *parent) : QObject(parent), m_linkWorker(linkWorker)
{
}

void ApplyModule::setHandsUp(bool v)
{
    m_handsUp = v;
    emit handsUpChanged();
}

void ApplyModule::setHandsUpNumber(int v)
{
    m_handsUpNumber = v;
    emit handsUpNumberChanged();
}

void ApplyModule::setHandsUpResult(int v)
{
    m_handsUpResult = v;
    emit handsUpResultChanged();
}

void ApplyModule::setApplyName(bool v)
{
    m_applyName = v;
    emit applyNameChanged();
}

void ApplyModule::setApplyNameEdit(bool v)
{
    m_applyNameEdit = v;
    emit applyNameEditChanged();
}

void ApplyModule::setApplyNameNumber(int v)
{
    m_applyNameNumber = v;
    emit applyNameNumberChanged();
}

void ApplyModule::setApplyNameContent(const QString &v)
{
    m_applyNameContent = v;
    emit applyNameContentChanged();
}

void ApplyModule::setApplyNameResult(int v)
{
    m_applyNameResult = v;
    emit applyNameResultChanged();
}

bool ApplyModule::send(quint32 code, int number, const QString *text)
{
    std::unique_ptr<BasicCommand> command;
    if (text) {
        auto named = std::make_unique<BasicStringCommand>();
        named->text.setText(*text);
        command = std::move(named);
    } else {
        command = std::make_unique<BasicCommand>();
    }
    command->head.type = code;
    command->head.number = quint32(number);
    if (!m_linkWorker || !command->write() || !m_linkWorker->outbox().post(command.get()))
        return false;
    command.release(); // the outbox owns it now
    return true;
}

void ApplyModule::handsup()
{
    if (!m_handsUp) {
        const int previous = m_handsUpNumber;
        setHandsUpNumber(previous + 1);
        setHandsUp(true);
        setHandsUpResult(HandWaiting);
        if (!send(WireConst::HandsUp, m_handsUpNumber)) {
            // Not sent: the next attempt reuses the number.
            setHandsUpNumber(previous);
            setHandsUp(false);
        }
        return;
    }
    setHandsUp(false);
    setHandsUpResult(HandWithdrawn);
    send(WireConst::HandsDown, m_handsUpNumber);
}

void ApplyModule::nameApply()
{
    if (!m_applyNameEdit) {
        setApplyNameEdit(true);
        return;
    }
    setApplyNameEdit(false);
    const int previous = m_applyNameNumber;
    setApplyNameNumber(previous + 1);
    setApplyName(true);
    setApplyNameResult(NameWaiting);
    const QString name = m_applyNameContent.trimmed();
    if (!send(WireConst::NameEditRequest, m_applyNameNumber, &name)) {
        setApplyNameNumber(previous);
        setApplyName(false);
    }
}

void ApplyModule::nameCancel()
{
    if (m_applyName) {
        setApplyName(false);
        setApplyNameResult(NameWithdrawn);
        send(WireConst::NameEditCancel, m_applyNameNumber);
    } else if (m_applyNameEdit) {
        setApplyNameEdit(false);
    }
}

void ApplyModule::onHandsDown(quint32 number)
{
    if (!m_handsUp || number != quint32(m_handsUpNumber))
        return;
    setHandsUp(false);
    setHandsUpResult(HandPutDown);
}

void ApplyModule::onNameAnswer(quint32 number, bool accepted)
{
    if (!m_applyName || number != quint32(m_applyNameNumber))
        return;
    setApplyName(false);
    setApplyNameResult(accepted ? NameAccepted : NameIgnored);
}

void ApplyModule::onLinkEnded()
{
    if (m_handsUp) {
        setHandsUp(false);
        setHandsUpResult(HandDropped);
    }
    if (m_applyName) {
        setApplyName(false);
        setApplyNameResult(NameDropped);
    }
}

void ApplyModule::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    CommandRoutes<> &r = session.routes();
    r.on<BasicCommand>(HandsDown, [this](BasicCommand *c) { onHandsDown(c->head.number); });
    r.on<BasicCommand>(NameEditAccepted, [this](BasicCommand *c) { onNameAnswer(c->head.number, true); });
    r.on<BasicCommand>(NameEditCancel, [this](BasicCommand *c) { onNameAnswer(c->head.number, false); });
}
