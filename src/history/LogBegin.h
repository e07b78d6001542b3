#pragma once

#include "core/BaseDBModel.h"

// The Begin entry's detail: the seat's place when a seat wrote it, 0 and 0 on the central.
class LogBegin : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(int column READ column WRITE setColumn NOTIFY columnChanged)
public:
    explicit LogBegin(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int row() const { return m_row; }
    void setRow(int row);
    int column() const { return m_column; }
    void setColumn(int column);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void rowChanged();
    void columnChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_row = 0;
    int m_column = 0;
};
