#include "core/DbSession.h"

#include "core/BaseDBModel.h"

#include <QDebug>
#include <QSqlError>

// Opens the handle for one statement and closes it afterwards, when the session asks for that.
class DbSession::Scope
{
public:
    explicit Scope(DbSession &session) : m_session(session)
    {
        if (m_session.m_openClose)
            m_session.m_db.open();
    }
    ~Scope()
    {
        if (m_session.m_openClose)
            m_session.m_db.close();
    }

private:
    DbSession &m_session;
};

QString DbSession::bracketed(const QStringList &columns)
{
    QStringList items;
    for (const QString &c : columns)
        items << QStringLiteral("[") + c + QStringLiteral("]");
    return items.join(QLatin1Char(','));
}

void DbSession::bindAll(QSqlQuery &query, const DbBinds &binds)
{
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(it.key(), it.value(), QSql::In);
}

bool DbSession::insert(BaseDBModel &model, qlonglong *newId)
{
    const QString table = model.tableName();
    QStringList columns = model.columnNames();
    columns.removeAll(QStringLiteral("id"));
    QStringList placeholders;
    for (const QString &c : columns)
        placeholders << QStringLiteral(":") + c;
    const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + bracketed(columns)
        + QStringLiteral(") VALUES (") + placeholders.join(QLatin1Char(',')) + QStringLiteral(")");
    Scope scope(*this);
    bool ok = false;
    {
        QSqlQuery query(m_db);
        query.prepare(sql);
        for (const QString &c : columns)
            query.bindValue(QStringLiteral(":") + c, model.property(c.toLatin1().constData()), QSql::In);
        ok = query.exec();
        if (ok && newId)
            *newId = query.lastInsertId().toLongLong();
        if (!ok)
            qDebug() << "insert failed" << table << query.lastError().text();
    }
    return ok;
}

bool DbSession::deleteWhere(const QString &table, const QString &tail, const DbBinds &binds)
{
    QString sql = QStringLiteral("delete from ") + table + QStringLiteral(" where 1=1 ");
    if (!tail.isEmpty())
        sql += tail;
    Scope scope(*this);
    QSqlQuery query(m_db);
    query.prepare(sql);
    bindAll(query, binds);
    return query.exec();
}

bool DbSession::deleteById(const QString &table, qlonglong id)
{
    Scope scope(*this);
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("delete from ") + table + QStringLiteral(" where id = :id"));
    query.bindValue(QStringLiteral(":id"), id, QSql::In);
    return query.exec();
}

bool DbSession::selectInto(BaseDBModel &model, const QString &sql, const DbBinds &binds)
{
    Scope scope(*this);
    QSqlQuery query(m_db);
    query.prepare(sql);
    bindAll(query, binds);
    if (!query.exec() || !query.next())
        return false;
    fillFromQuery(query, model.columnNames(), model);
    return true;
}

bool DbSession::selectOne(BaseDBModel &model, const QString &tail, const DbBinds &binds)
{
    const QString sql = QStringLiteral("select ") + bracketed(model.columnNames()) + QStringLiteral(" from ")
        + model.tableName() + QStringLiteral(" where 1 = 1 ") + tail;
    return selectInto(model, sql, binds);
}

bool DbSession::selectById(BaseDBModel &model)
{
    const QString sql = QStringLiteral("select ") + bracketed(model.columnNames()) + QStringLiteral(" from ")
        + model.tableName() + QStringLiteral(" where id = :id");
    return selectInto(model, sql, {{QStringLiteral(":id"), model.id()}});
}

int DbSession::count(const QString &table, const QString &tail, const DbBinds &binds)
{
    QString sql = QStringLiteral("SELECT count(*) FROM [") + table + QStringLiteral("]");
    if (!tail.isEmpty())
        sql += QStringLiteral(" where 1 = 1 ") + tail;
    Scope scope(*this);
    QSqlQuery query(m_db);
    query.prepare(sql);
    bindAll(query, binds);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool DbSession::search(QSqlQuery &query, const QString &table, const QStringList &columns, const QString &tail,
                       const DbBinds &binds)
{
    QString sql = QStringLiteral("select ") + bracketed(columns) + QStringLiteral(" from [") + table + QStringLiteral("]");
    if (!tail.isEmpty())
        sql += QStringLiteral(" where 1=1 ") + tail;
    query.clear();
    query.prepare(sql);
    bindAll(query, binds);
    const bool ok = query.exec();
    if (!ok)
        qDebug() << "search result" << sql << query.lastError();
    return ok;
}

bool DbSession::update(BaseDBModel &model, const QStringList &columns)
{
    const QStringList all = columns.isEmpty() ? model.columnNames() : columns;
    QStringList items;
    QStringList bound;
    for (const QString &c : all) {
        if (c == QLatin1String("id"))
            continue;
        items << QStringLiteral(" [") + c + QStringLiteral("]=:") + c;
        bound << c;
    }
    const QString sql = QStringLiteral("update ") + model.tableName() + QStringLiteral(" set")
        + items.join(QLatin1Char(',')) + QStringLiteral(" where id = :id");
    Scope scope(*this);
    QSqlQuery query(m_db);
    query.prepare(sql);
    for (const QString &c : bound)
        query.bindValue(QStringLiteral(":") + c, model.property(c.toLatin1().constData()), QSql::In);
    query.bindValue(QStringLiteral(":id"), model.id(), QSql::In);
    return query.exec();
}

void DbSession::fillFromQuery(const QSqlQuery &query, const QStringList &columns, QObject &model)
{
    for (const QString &c : columns)
        model.setProperty(c.toLatin1().constData(), query.value(c));
}
