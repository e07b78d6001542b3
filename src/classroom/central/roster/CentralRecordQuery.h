#pragma once

#include "core/DbSession.h"

#include <QList>
#include <QSqlQuery>

// Reads the rows of record class T that match a tail of fixed SQL (values only as binds), in
// the order the tail gives, at most `limit` rows when limit >= 0. The caller owns the records.
template<typename T>
QList<T *> selectRecords(DbSession &session, const QString &tail, const DbBinds &binds, int limit = -1)
{
    QList<T *> rows;
    T prototype;
    const QStringList columns = prototype.columnNames();
    QSqlQuery query(session.database());
    if (!session.search(query, prototype.tableName(), columns, tail, binds))
        return rows;
    while ((limit < 0 || rows.size() < limit) && query.next()) {
        auto *row = new T;
        DbSession::fillFromQuery(query, columns, *row);
        rows << row;
    }
    return rows;
}
