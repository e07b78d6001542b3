#include "core/DbTableHelper.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

QString DbTableHelper::sqlType(const QMetaProperty &property)
{
    switch (static_cast<int>(property.type())) {
    case QMetaType::Int: return QStringLiteral(" INT");
    case QMetaType::LongLong: return QStringLiteral(" INT64");
    case QMetaType::Bool: return QStringLiteral(" BOOL");
    case QMetaType::QString: return QStringLiteral(" CHAR");
    case QMetaType::QByteArray: return QStringLiteral(" BLOB");
    case QMetaType::Double: return QStringLiteral(" DOUBLE");
    case QMetaType::Float: return QStringLiteral(" FLOAT");
    default: return QString();
    }
}

QList<QMetaProperty> DbTableHelper::columnProperties(const QMetaObject *meta)
{
    QList<QMetaProperty> properties;
    for (int i = 1; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (qstrcmp(property.name(), "id") != 0)
            properties << property;
    }
    return properties;
}

QString DbTableHelper::createTableSql(const QString &table, const QMetaObject *meta)
{
    QString sql = QStringLiteral("create table ") + table + QStringLiteral(" (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT");
    for (const QMetaProperty &property : columnProperties(meta))
        sql += QStringLiteral(",[") + QString::fromLatin1(property.name()) + QStringLiteral("]") + sqlType(property);
    sql += QStringLiteral(")");
    return sql;
}

QString DbTableHelper::alterColumnSql(const QString &table, const QMetaProperty &property)
{
    return QStringLiteral("Alter Table %1 ADD COLUMN %2 %3")
        .arg(table, QString::fromLatin1(property.name()), sqlType(property));
}

QString DbTableHelper::existsSql(const QString &table)
{
    return QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name = '%1';").arg(table);
}

QString DbTableHelper::schemaSql(const QString &table)
{
    return QStringLiteral("select sql from sqlite_master where type = 'table' and name = '%1'").arg(table);
}

bool DbTableHelper::syncTable(const QString &table, const QMetaObject *meta, const QSqlDatabase &db)
{
    // Table names come from class names, never from outside input.
    QSqlQuery query(db);
    if (!query.exec(existsSql(table)) || !query.next()) {
        qWarning() << "table check failed" << table << query.lastError().text();
        return false;
    }
    const int count = query.value(0).toInt();
    query.finish();
    if (count == 0) {
        const bool created = query.exec(createTableSql(table, meta));
        if (!created)
            qWarning() << "table create failed" << table << query.lastError().text();
        query.finish();
        return created;
    }
    if (!query.exec(schemaSql(table)) || !query.next()) {
        qWarning() << "table schema failed" << table << query.lastError().text();
        return false;
    }
    const QString definition = query.value(0).toString();
    query.finish();
    for (const QMetaProperty &property : columnProperties(meta)) {
        const QString column = QStringLiteral(",[") + QString::fromLatin1(property.name()) + QStringLiteral("]");
        if (!definition.contains(column))
            query.exec(alterColumnSql(table, property));
    }
    query.finish();
    return true;
}
