#pragma once

// How many occurrences of a kind one line of a bounded log (net/base/BoundedLog) stands for, for
// drivers and benches that count a condition by its log lines: 1 for the line written in full
// ("kind detail from peer"), the count of a summary ("kind from peer: N more in T ms"), 0 for a
// line of another kind.

#include <QRegularExpression>
#include <QString>

inline int boundedLogOccurrences(const QString &line, const QString &kind)
{
    if (!line.startsWith(kind))
        return 0;
    static const QRegularExpression summary(QStringLiteral(" from .*: (\\d+) more in \\d+ ms$"));
    const QRegularExpressionMatch match = summary.match(line, kind.size());
    if (match.hasMatch() && match.capturedStart() == kind.size())
        return match.captured(1).toInt();
    return 1;
}
