#pragma once

#include "classroom/seat/ISeatActivity.h"
#include "classroom/seat/CountdownRoundModule.h"

#include <memory>

class AnswerGeneralCommand;
class BasicCommand;
class BasicInt64Command;
class BasicIntCommand;
class BasicStringCommand;
class LogTrueOrFalse;
class TrueOfFalseBeginCommand;

// The seat's side of a true/false question: the statement, the student's true (1) or false (0),
// the answer (114) and the seat's own record with its rank.
class TrueOrFalseResponseModule : public CountdownRoundModule, public ISeatActivity
{
    Q_OBJECT
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(int answerSelected READ answerSelected NOTIFY answerSelectedChanged)
    Q_PROPERTY(int answerRight READ answerRight NOTIFY answerRightChanged)
public:
    TrueOrFalseResponseModule(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver, QObject *parent = nullptr);
    ~TrueOrFalseResponseModule() override;

    QString content() const { return m_content; }
    int answerSelected() const { return m_answerSelected; }
    int answerRight() const { return m_answerRight; }
    LogTrueOrFalse *trueOrFalseRecord() const { return m_record.get(); }

    void onRoundOpened(AnswerGeneralCommand *command);
    void onContent(BasicStringCommand *command);
    void onBegin(TrueOfFalseBeginCommand *command);
    void onAnswerEcho(BasicIntCommand *command);
    void onRank(BasicIntCommand *command);
    void onCollect(bool loginConfirmed);
    void onEnd(BasicCommand *command);
    void onRightAnswer(BasicIntCommand *command);
    void onHostClock(BasicInt64Command *command);
    void Finish();

    // In the seat's session (ISeatActivity): the codes above, the end of its round (70 with kind
    // 3), the login's confirmation and its end.
    void takeRoutes(SeatAgentService &session) override;
    void loginConfirmed(BasicInt64Command *hostClock) override { onHostClock(hostClock); }
    void tearDown() override { Finish(); }

    Q_INVOKABLE void makeChoice(int answer);
    Q_INVOKABLE void makeSubmmit();

signals:
    void contentChanged();
    void answerSelectedChanged();
    void answerRightChanged();

public slots:
    void onTimeout();

protected:
    BaseDBModel *record() const override;
    bool submitAnswer() override;

private:
    void setAnswerSelected(int answer);
    void setAnswerRight(int answer);

    QString m_content;
    int m_answerSelected = -1;
    int m_answerRight = -1;
    std::unique_ptr<LogTrueOrFalse> m_record;
};
