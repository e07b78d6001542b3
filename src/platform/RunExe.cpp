#include "platform/RunExe.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

QStringList RunExeDetail::splitShellWords(const QString &line)
{
    enum class Quote { None, Single, Double };
    QStringList words;
    QString word;
    bool inWord = false; // also true for an empty quoted word such as ''
    Quote quote = Quote::None;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        switch (quote) {
        case Quote::Single:
            if (c == QLatin1Char('\''))
                quote = Quote::None;
            else
                word += c;
            break;
        case Quote::Double:
            if (c == QLatin1Char('"')) {
                quote = Quote::None;
            } else if (c == QLatin1Char('\\') && i + 1 < line.size()
                       && QStringLiteral("\"\\$`").contains(line.at(i + 1))) {
                word += line.at(++i);
            } else {
                word += c;
            }
            break;
        case Quote::None:
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
                if (inWord)
                    words << word;
                word.clear();
                inWord = false;
            } else if (c == QLatin1Char('\'')) {
                quote = Quote::Single;
                inWord = true;
            } else if (c == QLatin1Char('"')) {
                quote = Quote::Double;
                inWord = true;
            } else if (c == QLatin1Char('\\')) {
                if (i + 1 < line.size())
                    word += line.at(++i);
                inWord = true;
            } else {
                word += c;
                inWord = true;
            }
            break;
        }
    }
    // An unclosed quote runs to the end of the line, as the user most likely meant.
    if (inWord)
        words << word;
    return words;
}

RunExeDetail::Launch RunExeDetail::launchOf(const QString &file, const QString &parameters, bool elevated,
                                            const QString &pkexecPath)
{
    Launch launch;
    const QStringList arguments = splitShellWords(parameters);
    if (elevated && !pkexecPath.isEmpty()) {
        launch.program = pkexecPath;
        launch.arguments << file << arguments;
    } else {
        launch.program = file;
        launch.arguments = arguments;
    }
    return launch;
}

bool RunExe(const QString &file, const QString &parameters, bool elevated, const QString &directory)
{
    qDebug() << "RunExe" << file;
    const QFileInfo info(file);
    if (info.isFile() && !info.isExecutable()) {
        // A document: the desktop's handler for its type opens it.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    // Qt only warns when the started child cannot enter the folder, and reports a start: say so here.
    if (!directory.isEmpty() && !QFileInfo(directory).isDir()) {
        qDebug() << "RunExe: no working folder" << directory;
        return false;
    }
    QString pkexec;
    if (elevated) {
        pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
        if (pkexec.isEmpty())
            qDebug() << "RunExe: no pkexec, starting without elevation";
    }
    const RunExeDetail::Launch launch = RunExeDetail::launchOf(file, parameters, elevated, pkexec);
    return QProcess::startDetached(launch.program, launch.arguments, directory);
}
