#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

class AnswerGeneralCommand;
class BasicCommand;
class BasicInt64Command;
class BasicIntCommand;
class BasicStringCommand;
class TrueOfFalseBeginCommand;
class VoteAnswerCommand;
class VoteContentCommand;

// Stand-in for the seat's Vote answer: records the handlers the session calls.
class VoteResponseModule : public QObject, public StandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void onRoundOpened(AnswerGeneralCommand *command);
    void onContent(VoteContentCommand *) { note(QStringLiteral("onContent")); }
    void onBegin(BasicInt64Command *) { note(QStringLiteral("onBegin")); }
    void onAnswerEcho(VoteAnswerCommand *) { note(QStringLiteral("onAnswerEcho")); }
    void onRank(BasicIntCommand *) { note(QStringLiteral("onRank")); }
    void onCollect(bool confirmed) { note(QStringLiteral("onCollect %1").arg(confirmed)); }
    void onEnd(BasicCommand *) { note(QStringLiteral("onEnd")); }
    void onRightAnswer(VoteAnswerCommand *) { note(QStringLiteral("onRightAnswer")); }
    void onHostClock(BasicInt64Command *) { note(QStringLiteral("onHostClock")); }
    void Finish() { note(QStringLiteral("Finish")); }
    quint32 activityNumber() const { return activity; }
    quint32 activity = 0;
};
