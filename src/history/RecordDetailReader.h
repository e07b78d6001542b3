#pragma once

#include "core/DbSession.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

class LogMember;
class MenuArgPart;

// The reads of a record detail page: rows of the entry that the argument part names (identity,
// batch, number), on the storage's database. A read that fails or finds nothing leaves the row as
// it was; nothing is written.
class RecordDetailReader
{
public:
    explicit RecordDetailReader(const MenuArgPart &menuArg);

    static QString byEntry() { return QStringLiteral(" and isDeleted = :isDeleted and identity = :identity and batch = :batch and number = :number "); }
    static QString byBatch() { return QStringLiteral(" and isDeleted = :isDeleted and identity = :identity and batch = :batch "); }
    static QString byIdentityNumber() { return QStringLiteral(" and isDeleted = :isDeleted and identity = :identity and number = :number "); }

    bool one(BaseDBModel &row, const QString &tail, const DbBinds &extra = DbBinds());
    // Appends one new row per result, in the order of the tail.
    template<typename T>
    void list(QList<T *> &rows, const QString &tail)
    {
        T prototype;
        const QStringList columns = prototype.columnNames();
        m_db.open();
        {
            QSqlQuery query(m_db);
            DbSession session(m_db);
            session.setOpenClose(false);
            if (session.search(query, prototype.tableName(), columns, tail, bindsFor(tail))) {
                while (query.next()) {
                    auto *row = new T;
                    DbSession::fillFromQuery(query, columns, *row);
                    rows << row;
                }
            }
        }
        m_db.close();
    }
    // The batch's members by seat; a later row of a seat replaces an earlier one.
    void members(QMap<quint16, LogMember *> &map);

    template<typename T>
    static QVariantList variants(const QList<T *> &rows)
    {
        QVariantList list;
        for (T *row : rows)
            list << QVariant::fromValue(row);
        return list;
    }
    static quint16 seatKey(int row, int column) { return quint16(((row & 0xff) << 8) | (column & 0xff)); }

private:
    // Only the names the tail uses: a bind value without its placeholder fails the statement.
    DbBinds bindsFor(const QString &tail) const;

    QSqlDatabase m_db;
    DbBinds m_binds;
};
