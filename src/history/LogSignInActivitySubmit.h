#pragma once

#include "core/BaseDBModel.h"

// One signed-in seat of a sign-in run.
class LogSignInActivitySubmit : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int rank READ rank WRITE setRank NOTIFY rankChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(int column READ column WRITE setColumn NOTIFY columnChanged)
    Q_PROPERTY(qlonglong signedInTime READ signedInTime WRITE setSignedInTime NOTIFY signedInTimeChanged)
public:
    explicit LogSignInActivitySubmit(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int rank() const { return m_rank; }
    void setRank(int rank);
    int row() const { return m_row; }
    void setRow(int row);
    int column() const { return m_column; }
    void setColumn(int column);
    qlonglong signedInTime() const { return m_signedInTime; }
    void setSignedInTime(qlonglong signedInTime);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void rankChanged();
    void rowChanged();
    void columnChanged();
    void signedInTimeChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_rank = 0;
    int m_row = 0;
    int m_column = 0;
    qlonglong m_signedInTime = 0;
};
