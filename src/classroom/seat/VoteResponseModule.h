#pragma once

#include "classroom/seat/ISeatActivity.h"
#include "classroom/seat/CountdownRoundModule.h"

#include <QList>
#include <QVariantList>

#include <memory>

class AnswerGeneralCommand;
class BasicCommand;
class BasicInt64Command;
class BasicIntCommand;
class LogVote;
class VoteAnswerCommand;
class VoteContentCommand;
class VoteOption_VModel;

// The seat's side of a vote: the question and its options, the student's choice within the
// question's bounds, the answer (94) and the seat's own vote record with its rank.
class VoteResponseModule : public CountdownRoundModule, public ISeatActivity
{
    Q_OBJECT
    Q_PROPERTY(QString topic READ topic NOTIFY topicChanged)
    Q_PROPERTY(QVariantList options READ options NOTIFY optionsChanged)
    Q_PROPERTY(int minAnswerCount READ minAnswerCount NOTIFY minAnswerCountChanged)
    Q_PROPERTY(int maxAnswerCount READ maxAnswerCount NOTIFY maxAnswerCountChanged)
public:
    VoteResponseModule(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver, QObject *parent = nullptr);
    ~VoteResponseModule() override;

    QString topic() const { return m_topic; }
    QVariantList options() const;
    int minAnswerCount() const { return m_minAnswerCount; }
    int maxAnswerCount() const { return m_maxAnswerCount; }
    QList<int> selectedIndexes() const;
    LogVote *voteRecord() const { return m_record.get(); }

    // Codes of the dispatch tick.
    void onRoundOpened(AnswerGeneralCommand *command);
    void onContent(VoteContentCommand *command);
    void onBegin(BasicInt64Command *command);
    void onAnswerEcho(VoteAnswerCommand *command);
    void onRank(BasicIntCommand *command);
    void onCollect(bool loginConfirmed);
    void onEnd(BasicCommand *command);
    void onRightAnswer(VoteAnswerCommand *command);
    void onHostClock(BasicInt64Command *command);
    void Finish();

    // In the seat's session (ISeatActivity): the codes above, the end of its round (70 with kind
    // 2), the login's confirmation and its end.
    void takeRoutes(SeatAgentService &session) override;
    void loginConfirmed(BasicInt64Command *hostClock) override { onHostClock(hostClock); }
    void tearDown() override { Finish(); }

    Q_INVOKABLE void makeChoice(int index, bool flag);
    Q_INVOKABLE void makeSubmmit();

signals:
    void topicChanged();
    void optionsChanged();
    void minAnswerCountChanged();
    void maxAnswerCountChanged();

public slots:
    void onVoteTimeout();

protected:
    BaseDBModel *record() const override;
    bool submitAnswer() override;

private:
    bool isMultipleChoice() const;
    void clearOptions();

    QString m_topic;
    QList<VoteOption_VModel *> m_options;
    int m_minAnswerCount = 0;
    int m_maxAnswerCount = 0;
    std::unique_ptr<LogVote> m_record;
};
