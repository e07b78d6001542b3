#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

class BaseDBModel;

using DbBinds = QMap<QString, QVariant>;

// Every statement of the record store. With openClose set, each operation opens the handle before
// its statement and closes it after; a caller running a transaction clears it and manages the
// handle itself. Tails are the caller's fixed SQL; outside values travel only as bind values.
class DbSession
{
public:
    explicit DbSession(const QSqlDatabase &db) : m_db(db) {}

    bool openClose() const { return m_openClose; }
    void setOpenClose(bool openClose) { m_openClose = openClose; }
    QSqlDatabase database() const { return m_db; }

    bool insert(BaseDBModel &model, qlonglong *newId);
    bool deleteWhere(const QString &table, const QString &tail, const DbBinds &binds);
    bool deleteById(const QString &table, qlonglong id);
    bool selectOne(BaseDBModel &model, const QString &tail, const DbBinds &binds);
    bool selectById(BaseDBModel &model);
    int count(const QString &table, const QString &tail, const DbBinds &binds);
    bool search(QSqlQuery &query, const QString &table, const QStringList &columns, const QString &tail,
                const DbBinds &binds);
    bool update(BaseDBModel &model, const QStringList &columns = QStringList());
    static void fillFromQuery(const QSqlQuery &query, const QStringList &columns, QObject &model);

private:
    class Scope;
    static QString bracketed(const QStringList &columns);
    static void bindAll(QSqlQuery &query, const DbBinds &binds);
    bool selectInto(BaseDBModel &model, const QString &sql, const DbBinds &binds);

    QSqlDatabase m_db;
    bool m_openClose = true;
};
