#pragma once

#include <QString>
#include <QStringList>

// Starts a program, or opens a file with its associated program, without waiting for it. An
// elevated launch goes through pkexec when the system has it and otherwise starts normally with a
// log line. Returns whether the launch was handed over; callers that follow the desktop's habit of
// not reporting a failed launch may ignore it.
bool RunExe(const QString &file, const QString &parameters, bool elevated, const QString &directory);

namespace RunExeDetail {
// What RunExe would start for an executable file: the program and its arguments. The parameters
// are split into words as a POSIX shell splits a command line (blanks separate words, single quotes
// keep everything literal, double quotes keep blanks and honour \" \\ \$ \`, a backslash outside
// quotes takes the next character literally), but nothing is expanded or interpreted: there is no
// shell, so ";", "|", "$x" or "*" reach the program as they were typed.
struct Launch
{
    QString program;
    QStringList arguments;
};
Launch launchOf(const QString &file, const QString &parameters, bool elevated, const QString &pkexecPath);
QStringList splitShellWords(const QString &line);
} // namespace RunExeDetail
