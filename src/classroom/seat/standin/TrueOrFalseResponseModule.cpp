#include "classroom/seat/standin/TrueOrFalseResponseModule.h"

#include "net/ActivityCommands.h"

void TrueOrFalseResponseModule::onRoundOpened(AnswerGeneralCommand *command)
{
    activity = command->head.number;
    note(QStringLiteral("onRoundOpened %1").arg(activity));
}
