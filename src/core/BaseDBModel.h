#pragma once

#include <QObject>
#include <QStringList>

// The base of every stored record: its Qt properties from `id` on are the table's columns, and the
// table is named after the class without a trailing "DBModel".
class BaseDBModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qlonglong id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(bool isDeleted READ isDeleted WRITE setIsDeleted NOTIFY isDeletedChanged)
public:
    explicit BaseDBModel(QObject *parent = nullptr);

    qlonglong id() const { return m_id; }
    void setId(qlonglong id);
    bool isDeleted() const { return m_isDeleted; }
    void setIsDeleted(bool deleted);

    static QString tableNameOf(const QMetaObject *meta);
    static QStringList columnNamesOf(const QMetaObject *meta);

    // Cached table name and columns; filled on first use from the object's own class, or from the
    // record class that a derived view model binds itself to (bindRecordClass).
    QString tableName();
    QStringList columnNames();
    void bindRecordClass(const QMetaObject *recordClass);

signals:
    void idChanged();
    void isDeletedChanged();

private:
    qlonglong m_id = 0;
    bool m_isDeleted = false;
    QString m_tableName;
    QStringList m_columnNames;
};
