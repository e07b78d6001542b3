#include "history/HistoryHelper.h"

#include "core/DbSession.h"
#include "history/ContentKey.h"
#include "history/HistoryDBModel.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <vector>

void HistoryHelper::checkFileKey(HistoryDBModel &row)
{
    switch (row.type()) {
    case 1:
    case 4:
        if (!ContentKey::isValid(row.content()))
            row.setContent(ContentKey::checked(row.content(), "history content"));
        break;
    case 5:
        if (!ContentKey::isValid(row.title()))
            row.setTitle(ContentKey::checked(row.title(), "history title"));
        break;
    default:
        break;
    }
}

qlonglong HistoryHelper::save(HistoryDBModel &row)
{
    checkFileKey(row);
    if (!m_db.open()) {
        qWarning() << "history open failed" << m_db.lastError().text();
        return 0;
    }
    DbSession session(m_db);
    session.setOpenClose(false);
    qlonglong id = 0;
    bool ok = false;
    {
        QSqlQuery query(m_db);
        const bool found = session.search(query, row.tableName(), {QStringLiteral("id")},
                                          QStringLiteral(" and type = :type and isDeleted = :isDeleted"),
                                          {{QStringLiteral(":type"), row.type()},
                                           {QStringLiteral(":isDeleted"), true}})
            && query.next();
        if (found) {
            row.setId(query.value(0).toLongLong());
            query.finish();
            ok = session.update(row);
            id = ok ? row.id() : 0;
        } else {
            ok = session.insert(row, &id);
            row.setId(ok ? id : 0);
        }
    }
    m_db.close();
    if (!ok) {
        qWarning() << "history save failed" << row.type();
        return 0;
    }
    return id;
}

bool HistoryHelper::restoreType(int type)
{
    if (!m_db.open()) {
        qWarning() << "history open failed" << m_db.lastError().text();
        return false;
    }
    bool ok = false;
    {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("update ") + HistoryDBModel().tableName()
                      + QStringLiteral(" set  isDeleted = false  where type = :type  "));
        query.bindValue(QStringLiteral(":type"), type);
        ok = query.exec();
        if (!ok)
            qWarning() << "history restore failed" << type << query.lastError().text();
    }
    m_db.close();
    return ok;
}

bool HistoryHelper::loadByType(int type, QList<HistoryDBModel *> &list, bool renumber)
{
    if (!m_db.open()) {
        qWarning() << "history open failed" << m_db.lastError().text();
        return false;
    }
    DbSession session(m_db);
    session.setOpenClose(false);
    std::vector<std::unique_ptr<HistoryDBModel>> rows;
    bool ok = m_db.transaction();
    if (ok) {
        HistoryDBModel prototype;
        const QStringList columns = prototype.columnNames();
        QSqlQuery query(m_db);
        ok = session.search(query, prototype.tableName(), columns,
                            QStringLiteral(" and type = :type and isDeleted = :isDeleted order by number asc "),
                            {{QStringLiteral(":type"), type}, {QStringLiteral(":isDeleted"), false}});
        while (ok && query.next()) {
            auto row = std::make_unique<HistoryDBModel>();
            DbSession::fillFromQuery(query, columns, *row);
            checkFileKey(*row);
            rows.push_back(std::move(row));
        }
        query.finish();
        for (size_t i = 0; ok && renumber && i < rows.size(); ++i) {
            HistoryDBModel &row = *rows[i];
            const qlonglong n = static_cast<qlonglong>(i) + 1;
            if (row.number() != n) {
                row.setNumber(n);
                ok = session.update(row, {QStringLiteral("number")});
            }
        }
        ok = ok && m_db.commit();
        if (!ok) {
            qWarning() << "history load failed" << type << m_db.lastError().text();
            m_db.rollback();
        }
    }
    m_db.close();
    if (!ok)
        return false;
    for (auto &row : rows)
        list.prepend(row.release());
    return true;
}
