#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

// Stand-in for the seat's sign-in answer.
class SignInResponseModule : public QObject, public StandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void Start(quint32 number, quint32 recordNumber, quint32 round)
    {
        activity = number;
        note(QStringLiteral("Start %1 %2 %3").arg(number).arg(recordNumber).arg(round));
    }
    void onSignedIn(int value) { note(QStringLiteral("onSignedIn %1").arg(value)); }
    void Stop() { note(QStringLiteral("Stop")); }
    quint32 activityNumber() const { return activity; }
    quint32 activity = 0;
};
