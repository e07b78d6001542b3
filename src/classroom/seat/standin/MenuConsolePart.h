#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

// Stand-in for the console navigation: records the jump to the received-files view.
class MenuConsolePart : public QObject, public StandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void jumpFileReceive() { note(QStringLiteral("jumpFileReceive")); }
};
