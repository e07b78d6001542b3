#include "classroom/seat/standin/CameraSlaveModule.h"

#include "net/wire/CameraCommands.h"

void CameraSlaveModule::changeState(CameraStateCommand *command)
{
    note(QStringLiteral("changeState %1").arg(command->state));
    m_started = command->state > 0;
    emit startedChanged();
}
