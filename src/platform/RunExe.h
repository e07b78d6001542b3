#pragma once

#include <QString>
#include <QStringList>

// Starts a program, or opens a file with its associated program, without waiting for it. An
// elevated launch goes through pkexec when the system has it and otherwise starts normally with a
// log line. Nothing is reported: a failed launch only shows as the absence of the program.
void RunExe(const QString &file, const QString &parameters, bool elevated, const QString &directory);

namespace RunExeDetail {
// What RunExe would start for an executable file: the program and its arguments. The parameters
// are split like a command line (quotes group words); they are never handed to a shell.
struct Launch
{
    QString program;
    QStringList arguments;
};
Launch launchOf(const QString &file, const QString &parameters, bool elevated, const QString &pkexecPath);
} // namespace RunExeDetail
