#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Reads a database file with the sqlite3 command-line tool, apart from the program's own handle,
// so that a check sees what was really written to disk. One line per row, columns joined by "|".
inline QStringList sqliteRows(const QString &databaseFile, const QString &sql)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), databaseFile, sql});
    if (!sqlite.waitForFinished(10000) || sqlite.exitCode() != 0)
        return {QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(sqlite.readAllStandardError())};
    const QString out = QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}
