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
    // Opening the activity and adding a file to it, as the screen tools hand pictures on.
    void enter(bool checkToFinish) { note(QStringLiteral("enter %1").arg(checkToFinish)); }
    void fileAppend(const QString &path) { note(QStringLiteral("fileAppend ") + path); }
};
