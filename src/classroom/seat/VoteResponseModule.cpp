#include "classroom/seat/VoteResponseModule.h"
#include "classroom/seat/SeatAgentService.h"

#include "core/VoteOption_VModel.h"
#include "history/LogGlobal.h"
#include "history/LogItem.h"
#include "history/LogVote.h"
#include "history/LogVoteOption.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/WireConst.h"

#include <QDebug>

VoteResponseModule::VoteResponseModule(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver, QObject *parent)
    : CountdownRoundModule(linkWorker, fileReceiver, parent)
{
}

VoteResponseModule::~VoteResponseModule()
{
    clearOptions();
}

QVariantList VoteResponseModule::options() const
{
    QVariantList list;
    for (VoteOption_VModel *option : m_options)
        list << QVariant::fromValue(static_cast<QObject *>(option));
    return list;
}

QList<int> VoteResponseModule::selectedIndexes() const
{
    QList<int> selected;
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options[i]->isSelected())
            selected << i;
    }
    return selected;
}

BaseDBModel *VoteResponseModule::record() const
{
    return m_record.get();
}

void VoteResponseModule::clearOptions()
{
    qDeleteAll(m_options);
    m_options.clear();
}

bool VoteResponseModule::isMultipleChoice() const
{
    return m_minAnswerCount < m_maxAnswerCount || m_minAnswerCount > 1;
}

void VoteResponseModule::onRoundOpened(AnswerGeneralCommand *command)
{
    if (started())
        return;
    open(command->head.number, int(command->round));
    setState(Shown);
    resetClocks();
    openPicture(command->pictureId, QStringLiteral("Vote"));

    m_record = std::make_unique<LogVote>();
    m_record->setIdentity(log().identity());
    m_record->setRound(int(command->round));
    m_record->setLimitSeconds(0);
    m_record->setActiveSeconds(0);
    m_record->setSubmitSeconds(0);
    m_item = log().createLogItem(LogGlobal::Vote, QString(), int(command->recordNumber), {m_record.get()});
    if (!m_item)
        qWarning() << "vote record not stored";
}

void VoteResponseModule::onContent(VoteContentCommand *command)
{
    if (!started() || state() != Shown)
        return;
    m_topic = command->topic.toString();
    emit topicChanged();
    clearOptions();
    for (size_t i = 0; i < command->options.size(); ++i) {
        auto *option = new VoteOption_VModel(this);
        option->setIndex(int(i));
        option->setIsSelected(false);
        option->setContent(command->options[i].toString());
        option->setIsRight(false);
        m_options << option;
    }
    emit optionsChanged();
    m_minAnswerCount = int(command->minCount);
    emit minAnswerCountChanged();
    m_maxAnswerCount = int(command->maxCount);
    emit maxAnswerCountChanged();
    setLimitSeconds(int(command->answerSeconds));
    setRank(0);
    m_record->setTopic(m_topic);
    m_record->setLimitSeconds(limitSecondsValue());
    m_record->setMinAnswerCount(m_minAnswerCount);
    m_record->setMaxAnswerCount(m_maxAnswerCount);
}

void VoteResponseModule::onBegin(BasicInt64Command *command)
{
    if (!started() || state() != Shown)
        return;
    beginAnswering(command->value);
}

void VoteResponseModule::onVoteTimeout()
{
    tick();
}

void VoteResponseModule::onHostClock(BasicInt64Command *command)
{
    CountdownRoundModule::onHostClock(command->value);
}

void VoteResponseModule::makeChoice(int index, bool flag)
{
    if (state() != Answering || index < 0 || index >= m_options.size())
        return;
    VoteOption_VModel *option = m_options[index];
    if (!flag) {
        option->setIsSelected(false);
        return;
    }
    if (option->isSelected())
        return;
    const QList<int> selected = selectedIndexes();
    if (isMultipleChoice()) {
        if (!selected.isEmpty() && selected.size() >= m_maxAnswerCount)
            m_options[selected.first()]->setIsSelected(false);
    } else {
        for (int i : selected)
            m_options[i]->setIsSelected(false);
    }
    option->setIsSelected(true);
}

void VoteResponseModule::makeSubmmit()
{
    if (state() != Answering || selectedIndexes().isEmpty())
        return;
    submitByStudent();
}

bool VoteResponseModule::submitAnswer()
{
    auto answer = std::make_unique<VoteAnswerCommand>();
    answer->head.type = WireConst::VoteAnswer;
    const QList<int> selected = selectedIndexes();
    for (int i : selected)
        answer->options.push_back(quint8(i));
    if (!send(std::move(answer)))
        return false;
    if (!selected.isEmpty())
        m_record->setSubmitSeconds(limitSecondsValue() - timeOfRemain());
    return true;
}

void VoteResponseModule::onCollect(bool loginConfirmed)
{
    collect(loginConfirmed);
}

void VoteResponseModule::onEnd(BasicCommand *)
{
    endAnswering();
}

void VoteResponseModule::onRightAnswer(VoteAnswerCommand *command)
{
    if (!started() || state() != Ended)
        return;
    for (VoteOption_VModel *option : qAsConst(m_options))
        option->setIsRight(false);
    for (quint8 index : command->options) {
        if (index < m_options.size())
            m_options[index]->setIsRight(true);
    }
}

void VoteResponseModule::onAnswerEcho(VoteAnswerCommand *command)
{
    if (!started() || state() == Shown)
        return;
    if (state() == Answering)
        setState(Answered);
    for (VoteOption_VModel *option : qAsConst(m_options))
        option->setIsSelected(false);
    for (quint8 index : command->options) {
        if (index < m_options.size())
            m_options[index]->setIsSelected(true);
    }
}

void VoteResponseModule::onRank(BasicIntCommand *command)
{
    takeRank(command->value);
}

void VoteResponseModule::Finish()
{
    if (!started())
        return;
    setStarted(false);
    stopCountdown();
    std::vector<std::unique_ptr<LogVoteOption>> rows;
    QList<BaseDBModel *> inserts;
    for (VoteOption_VModel *option : qAsConst(m_options)) {
        auto row = std::make_unique<LogVoteOption>();
        row->setRound(round());
        row->setChoiceIndex(option->index());
        row->setChecked(option->isSelected());
        row->setContent(option->content());
        row->setIsRight(option->isRight());
        inserts << row.get();
        rows.push_back(std::move(row));
    }
    QList<BaseDBModel *> updates{m_record.get()};
    if (closePicture())
        updates << m_item.get();
    if (m_item && !log().writeDetails(*m_item, inserts, updates))
        qWarning() << "vote record not updated";
    m_record.reset();
    m_item.reset();
}

void VoteResponseModule::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    CommandRoutes<> &r = session.routes();
    r.on<AnswerGeneralCommand>(VoteOpen, this, &VoteResponseModule::onRoundOpened);
    r.on<VoteContentCommand>(VoteContent, this, &VoteResponseModule::onContent);
    r.on<BasicInt64Command>(VoteBegin, this, &VoteResponseModule::onBegin);
    r.on<VoteAnswerCommand>(VoteAnswer, this, &VoteResponseModule::onAnswerEcho);
    r.on<BasicIntCommand>(VoteReply, this, &VoteResponseModule::onRank);
    r.on<BasicCommand>(VoteCollect, [this, &session](BasicCommand *) { onCollect(session.loginConfirmed()); });
    r.on<BasicCommand>(VoteEnd, this, &VoteResponseModule::onEnd);
    r.on<VoteAnswerCommand>(VoteRight, this, &VoteResponseModule::onRightAnswer);
    // The round ends only for the round it runs.
    session.onActivityFinished(KindVote, [this](quint32 number) {
        if (number == activityNumber())
            Finish();
    });
}
