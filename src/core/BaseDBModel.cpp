#include "core/BaseDBModel.h"

#include <QMetaProperty>

BaseDBModel::BaseDBModel(QObject *parent) : QObject(parent) {}

void BaseDBModel::setId(qlonglong id)
{
    m_id = id;
    emit idChanged();
}

void BaseDBModel::setIsDeleted(bool deleted)
{
    m_isDeleted = deleted;
    emit isDeletedChanged();
}

QString BaseDBModel::tableNameOf(const QMetaObject *meta)
{
    static const QString suffix = QStringLiteral("DBModel");
    QString name = QString::fromLatin1(meta->className());
    if (name.endsWith(suffix))
        name.chop(suffix.size());
    return name;
}

QStringList BaseDBModel::columnNamesOf(const QMetaObject *meta)
{
    QStringList names;
    for (int i = 1; i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    return names;
}

QString BaseDBModel::tableName()
{
    if (m_tableName.isEmpty())
        m_tableName = tableNameOf(metaObject());
    return m_tableName;
}

QStringList BaseDBModel::columnNames()
{
    if (m_columnNames.isEmpty())
        m_columnNames = columnNamesOf(metaObject());
    return m_columnNames;
}

void BaseDBModel::bindRecordClass(const QMetaObject *recordClass)
{
    m_tableName = tableNameOf(recordClass);
    m_columnNames = columnNamesOf(recordClass);
}
