#include "platform/RunExe.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

RunExeDetail::Launch RunExeDetail::launchOf(const QString &file, const QString &parameters, bool elevated,
                                            const QString &pkexecPath)
{
    Launch launch;
    const QStringList arguments = QProcess::splitCommand(parameters);
    if (elevated && !pkexecPath.isEmpty()) {
        launch.program = pkexecPath;
        launch.arguments << file << arguments;
    } else {
        launch.program = file;
        launch.arguments = arguments;
    }
    return launch;
}

void RunExe(const QString &file, const QString &parameters, bool elevated, const QString &directory)
{
    qDebug() << "RunExe" << file;
    const QFileInfo info(file);
    if (info.isFile() && !info.isExecutable()) {
        // A document: the desktop's handler for its type opens it.
        QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
        return;
    }
    QString pkexec;
    if (elevated) {
        pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
        if (pkexec.isEmpty())
            qDebug() << "RunExe: no pkexec, starting without elevation";
    }
    const RunExeDetail::Launch launch = RunExeDetail::launchOf(file, parameters, elevated, pkexec);
    QProcess::startDetached(launch.program, launch.arguments, directory);
}
