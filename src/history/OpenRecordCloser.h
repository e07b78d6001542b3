#pragma once

#include <QSqlDatabase>

// Activity records that a crash left open. The central writes an activity's entry and its row
// when the round opens (end time 0) and completes the row when the round ends, so a central that
// dies during a round leaves a row that never ends (a vote with no topic and no options). Before
// any round opens, each such row is closed: its end time becomes the last moment the record
// knows of (its activation, start or entry time), and its entry's edit time becomes the moment it
// was closed. No stored column changes its meaning: an activity entry otherwise always keeps edit
// time 0 (only the Begin entry uses it, for its announcement), so an activity entry with an edit
// time is one that was interrupted.
class OpenRecordCloser
{
public:
    explicit OpenRecordCloser(const QSqlDatabase &db) : m_db(db) {}

    // Closes every open central activity record in one transaction. Returns how many were closed,
    // or -1 when the store refused (then nothing changed).
    int closeAll(qint64 nowMs);

    // Whether an entry is an activity record closed after an interruption.
    static bool isInterrupted(int logType, bool cooperation, qint64 editTime);

private:
    QSqlDatabase m_db;
};
