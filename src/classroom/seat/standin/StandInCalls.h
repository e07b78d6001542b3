#pragma once

#include <QString>
#include <QStringList>

// What a stand-in was asked to do, one line per call, in order. The stand-ins in this folder
// keep the exact operations of seat modules that other subsystems build later and do nothing
// else, so that the seat session service can route to them and its routing can be checked.
struct StandInCalls
{
    QStringList calls;
    void note(const QString &line) { calls << line; }
};
