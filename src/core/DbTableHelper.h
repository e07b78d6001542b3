#pragma once

#include <QList>
#include <QMetaProperty>
#include <QSqlDatabase>
#include <QString>

// Creates a record class's table, or adds the columns that its class gained since.
class DbTableHelper
{
public:
    static bool syncTable(const QString &table, const QMetaObject *meta, const QSqlDatabase &db);

    static QString sqlType(const QMetaProperty &property);
    static QString createTableSql(const QString &table, const QMetaObject *meta);
    static QString alterColumnSql(const QString &table, const QMetaProperty &property);
    static QString existsSql(const QString &table);
    static QString schemaSql(const QString &table);
    static QList<QMetaProperty> columnProperties(const QMetaObject *meta);
};
