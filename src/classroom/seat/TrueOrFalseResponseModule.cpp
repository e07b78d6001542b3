#include "classroom/seat/TrueOrFalseResponseModule.h"
#include "classroom/seat/SeatAgentService.h"

#include "history/LogGlobal.h"
#include "history/LogItem.h"
#include "history/LogTrueOrFalse.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/WireConst.h"

#include <QDebug>

TrueOrFalseResponseModule::TrueOrFalseResponseModule(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver,
                                                     QObject *parent)
    : CountdownRoundModule(linkWorker, fileReceiver, parent)
{
}

TrueOrFalseResponseModule::~TrueOrFalseResponseModule() = default;

BaseDBModel *TrueOrFalseResponseModule::record() const
{
    return m_record.get();
}

void TrueOrFalseResponseModule::setAnswerSelected(int answer)
{
    m_answerSelected = answer;
    emit answerSelectedChanged();
}

void TrueOrFalseResponseModule::setAnswerRight(int answer)
{
    m_answerRight = answer;
    emit answerRightChanged();
}

void TrueOrFalseResponseModule::onRoundOpened(AnswerGeneralCommand *command)
{
    if (started())
        return;
    open(command->head.number, int(command->round));
    setState(Shown);
    resetClocks();
    setLimitSeconds(0);
    setTimeOfRemain(0);
    setRank(0);
    setAnswerSelected(-1);
    setAnswerRight(-1);
    openPicture(command->pictureId, QStringLiteral("TrueOrFalse"));

    m_record = std::make_unique<LogTrueOrFalse>();
    m_record->setIdentity(log().identity());
    m_record->setRound(int(command->round));
    m_record->setLimitSeconds(0);
    m_record->setActiveSeconds(0);
    m_record->setSubmitSeconds(0);
    m_item = log().createLogItem(LogGlobal::TrueOrFalse, QString(), int(command->recordNumber), {m_record.get()});
    if (!m_item)
        qWarning() << "true/false record not stored";
}

void TrueOrFalseResponseModule::onContent(BasicStringCommand *command)
{
    if (!started() || state() != Shown)
        return;
    m_content = command->text.toString();
    emit contentChanged();
    m_record->setContent(m_content);
}

void TrueOrFalseResponseModule::onBegin(TrueOfFalseBeginCommand *command)
{
    if (!started() || state() != Shown)
        return;
    setLimitSeconds(int(command->answerSeconds));
    beginAnswering(command->hostClock);
}

void TrueOrFalseResponseModule::onTimeout()
{
    tick();
}

void TrueOrFalseResponseModule::onHostClock(BasicInt64Command *command)
{
    CountdownRoundModule::onHostClock(command->value);
}

void TrueOrFalseResponseModule::makeChoice(int answer)
{
    if (state() != Answering)
        return;
    setAnswerSelected(answer);
    m_record->setChoice(answer);
}

void TrueOrFalseResponseModule::makeSubmmit()
{
    if (state() != Answering || m_answerSelected < 0)
        return;
    submitByStudent();
}

bool TrueOrFalseResponseModule::submitAnswer()
{
    auto answer = std::make_unique<BasicIntCommand>();
    answer->head.type = WireConst::TrueOrFalseAnswer;
    answer->value = m_answerSelected;
    if (!send(std::move(answer)))
        return false;
    if (m_answerSelected >= 0)
        m_record->setSubmitSeconds(limitSecondsValue() - timeOfRemain());
    return true;
}

void TrueOrFalseResponseModule::onCollect(bool loginConfirmed)
{
    collect(loginConfirmed);
}

void TrueOrFalseResponseModule::onEnd(BasicCommand *)
{
    endAnswering();
}

void TrueOrFalseResponseModule::onRightAnswer(BasicIntCommand *command)
{
    if (!started() || state() != Ended)
        return;
    setAnswerRight(command->value);
    m_record->setRightChoice(command->value);
}

void TrueOrFalseResponseModule::onAnswerEcho(BasicIntCommand *command)
{
    if (!started() || state() == Shown)
        return;
    if (state() == Answering)
        setState(Answered);
    setAnswerSelected(command->value);
    m_record->setChoice(command->value);
}

void TrueOrFalseResponseModule::onRank(BasicIntCommand *command)
{
    takeRank(command->value);
}

void TrueOrFalseResponseModule::Finish()
{
    if (!started())
        return;
    setStarted(false);
    stopCountdown();
    QList<BaseDBModel *> updates{m_record.get()};
    if (closePicture())
        updates << m_item.get();
    if (m_item && !log().writeDetails(*m_item, {}, updates))
        qWarning() << "true/false record not updated";
    m_record.reset();
    m_item.reset();
}

void TrueOrFalseResponseModule::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    CommandRoutes<> &r = session.routes();
    r.on<AnswerGeneralCommand>(TrueOrFalseOpen, this, &TrueOrFalseResponseModule::onRoundOpened);
    r.on<BasicStringCommand>(TrueOrFalseQuestion, this, &TrueOrFalseResponseModule::onContent);
    r.on<TrueOfFalseBeginCommand>(TrueOrFalseBegin, this, &TrueOrFalseResponseModule::onBegin);
    r.on<BasicIntCommand>(TrueOrFalseAnswer, this, &TrueOrFalseResponseModule::onAnswerEcho);
    r.on<BasicIntCommand>(TrueOrFalseReply, this, &TrueOrFalseResponseModule::onRank);
    r.on<BasicCommand>(TrueOrFalseCollect, [this, &session](BasicCommand *) { onCollect(session.loginConfirmed()); });
    r.on<BasicCommand>(TrueOrFalseEnd, this, &TrueOrFalseResponseModule::onEnd);
    r.on<BasicIntCommand>(TrueOrFalseRight, this, &TrueOrFalseResponseModule::onRightAnswer);
    // The round ends only for the round it runs.
    session.onActivityFinished(KindTrueOrFalse, [this](quint32 number) {
        if (number == activityNumber())
            Finish();
    });
}
