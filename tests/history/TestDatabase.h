#pragma once

#include "core/DbTableHelper.h"
#include "history/DbCollectionLog.h"
#include "history/HistoryDBModel.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

// A fresh SQLite file in a temporary folder with every history table, on its own connection.
class TestDatabase
{
public:
    TestDatabase() : m_name(QUuid::createUuid().toString())
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(dir.filePath(QStringLiteral("kestranel.db")));
        db.open();
        DbCollectionLog collection;
        collection.createModels();
        for (BaseDBModel *prototype : collection.models())
            DbTableHelper::syncTable(prototype->tableName(), prototype->metaObject(), db);
        HistoryDBModel history;
        DbTableHelper::syncTable(history.tableName(), history.metaObject(), db);
        db.close();
    }
    ~TestDatabase()
    {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    bool exec(const QString &sql)
    {
        db.open();
        bool ok = false;
        {
            QSqlQuery query(db);
            ok = query.exec(sql);
        }
        db.close();
        return ok;
    }

    // The values of one column, in id order, of the rows matching the condition.
    QVariantList column(const QString &table, const QString &column, const QString &where = QStringLiteral("1=1"))
    {
        db.open();
        QVariantList values;
        {
            QSqlQuery query(db);
            query.exec(QStringLiteral("select [%1] from [%2] where %3 order by id").arg(column, table, where));
            while (query.next())
                values << query.value(0);
        }
        db.close();
        return values;
    }

    int count(const QString &table, const QString &where = QStringLiteral("1=1"))
    {
        return column(table, QStringLiteral("id"), where).size();
    }

    QTemporaryDir dir;
    QSqlDatabase db;

private:
    QString m_name;
};
