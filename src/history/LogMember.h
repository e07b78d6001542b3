#pragma once

#include "core/BaseDBModel.h"

#include <QString>

// One row per seat of a batch: its place, counted from 1, and the name shown for it.
class LogMember : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(int column READ column WRITE setColumn NOTIFY columnChanged)
public:
    explicit LogMember(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    QString name() const { return m_name; }
    void setName(const QString &name);
    int row() const { return m_row; }
    void setRow(int row);
    int column() const { return m_column; }
    void setColumn(int column);

signals:
    void identityChanged();
    void batchChanged();
    void nameChanged();
    void rowChanged();
    void columnChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    QString m_name;
    int m_row = 0;
    int m_column = 0;
};
