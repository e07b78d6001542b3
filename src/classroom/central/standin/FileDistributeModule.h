#pragma once

#include "classroom/central/standin/CentralStandInCalls.h"

#include <QObject>

// Stand-in for file distribution: the operations the central session calls, recorded.
class FileDistributeModule : public QObject, public CentralStandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void end() { note(QStringLiteral("end")); }
};
