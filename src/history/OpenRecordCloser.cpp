#include "history/OpenRecordCloser.h"

#include "history/LogGlobal.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace {

struct ActivityTable
{
    int logType;
    const char *table;
    // The row's own times, latest first found by max().
    const char *times;
};

// The central's activity tables; table and column names are fixed, never outside input.
const ActivityTable activityTables[] = {
    {LogGlobal::SignInActivty, "LogSignInActivity", "coalesce(a.beginTime, 0)"},
    {LogGlobal::ResponderActivty, "LogResponderActivity", "coalesce(a.activateTime, 0), coalesce(a.beginTime, 0)"},
    {LogGlobal::VoteActivty, "LogVoteActivity", "coalesce(a.activateTime, 0), coalesce(a.beginTime, 0)"},
    {LogGlobal::TrueOrFalseActivty, "LogTrueOrFalseActivity", "coalesce(a.activateTime, 0), coalesce(a.beginTime, 0)"},
};

// The entry an activity row belongs to, written in the central role.
QString entryOf(const QString &alias)
{
    return QStringLiteral("e.identity = %1.identity and e.batch = %1.batch and e.number = %1.number "
                          "and e.logType = :logType and coalesce(e.cooperation, 0) = 0")
        .arg(alias);
}

bool exec(QSqlQuery &query, int *changed = nullptr)
{
    if (!query.exec()) {
        qWarning() << "records: closing open activities failed" << query.lastError().text();
        return false;
    }
    if (changed)
        *changed += query.numRowsAffected();
    return true;
}

bool closeTable(QSqlDatabase &db, const ActivityTable &t, qint64 nowMs, int &closed)
{
    const QString table = QString::fromLatin1(t.table);
    // Open: the end time the round's opening wrote (0); a row without one was not written that way.
    const QString open = QStringLiteral("a.endTime = 0 and coalesce(a.isDeleted, 0) = 0");
    // The entry first: once the row is closed it can no longer be told open.
    QSqlQuery mark(db);
    mark.prepare(QStringLiteral("update LogItem set editTime = :now where id in (select e.id from LogItem e, %1 a "
                                "where %2 and %3)")
                     .arg(table, entryOf(QStringLiteral("a")), open));
    mark.bindValue(QStringLiteral(":now"), nowMs);
    mark.bindValue(QStringLiteral(":logType"), t.logType);
    if (!exec(mark))
        return false;
    // Then the row: its end is the last moment it knows of, or now when it knows none.
    QSqlQuery end(db);
    end.prepare(QStringLiteral("update %1 set endTime = (select case when m > 0 then m else :now end from "
                               "(select max(%2, coalesce((select max(e.logTime) from LogItem e where %3), 0)) as m "
                               "from %1 a where a.id = %1.id)) "
                               "where id in (select a.id from %1 a where %4)")
                    .arg(table, QString::fromLatin1(t.times), entryOf(QStringLiteral("a")), open));
    end.bindValue(QStringLiteral(":now"), nowMs);
    end.bindValue(QStringLiteral(":logType"), t.logType);
    return exec(end, &closed);
}

} // namespace

bool OpenRecordCloser::isInterrupted(int logType, bool cooperation, qint64 editTime)
{
    if (cooperation || editTime == 0)
        return false;
    for (const ActivityTable &t : activityTables) {
        if (t.logType == logType)
            return true;
    }
    return false;
}

int OpenRecordCloser::closeAll(qint64 nowMs)
{
    if (!m_db.open()) {
        qWarning() << "records: store not opened" << m_db.lastError().text();
        return -1;
    }
    int closed = 0;
    bool ok = m_db.transaction();
    for (const ActivityTable &t : activityTables) {
        if (ok)
            ok = closeTable(m_db, t, nowMs, closed);
    }
    ok = ok && m_db.commit();
    if (!ok) {
        m_db.rollback();
        closed = -1;
    }
    m_db.close();
    if (closed > 0)
        qWarning() << "records:" << closed << "activities a crash left open are closed and marked interrupted";
    return closed;
}
