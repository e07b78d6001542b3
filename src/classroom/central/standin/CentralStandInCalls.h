#pragma once

#include <QString>
#include <QStringList>

// What a stand-in was asked to do, one line per call, in order. The stand-ins in this folder keep
// the exact operations of the central modules that other subsystems build later and do nothing
// else, so that the session service can drive them and its routing can be checked.
struct CentralStandInCalls
{
    QStringList calls;
    void note(const QString &line) { calls << line; }
};
