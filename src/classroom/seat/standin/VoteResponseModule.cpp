#include "classroom/seat/standin/VoteResponseModule.h"

#include "net/ActivityCommands.h"

void VoteResponseModule::onRoundOpened(AnswerGeneralCommand *command)
{
    activity = command->head.number;
    note(QStringLiteral("onRoundOpened %1").arg(activity));
}
