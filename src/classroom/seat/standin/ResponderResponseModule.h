#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

// Stand-in for the seat's responder answer.
class ResponderResponseModule : public QObject, public StandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void onRoundOpened(quint32 number, quint32 recordNumber, quint32 round, quint32 pictureId)
    {
        activity = number;
        note(QStringLiteral("onRoundOpened %1 %2 %3 %4").arg(number).arg(recordNumber).arg(round).arg(pictureId));
    }
    void setContent(const QString &text) { note(QStringLiteral("setContent ") + text); }
    void onActivate(bool random) { note(QStringLiteral("onActivate %1").arg(random)); }
    void onAnswerEcho(int value) { note(QStringLiteral("onAnswerEcho %1").arg(value)); }
    void onRank(int value) { note(QStringLiteral("onRank %1").arg(value)); }
    void onGrade(int value) { note(QStringLiteral("onGrade %1").arg(value)); }
    void Finish() { note(QStringLiteral("Finish")); }
    quint32 activityNumber() const { return activity; }
    quint32 activity = 0;
};
