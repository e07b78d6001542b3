#pragma once

#include "core/BaseDBModel.h"

// A seat's own sign-in: the round, the rank the central gave and when the rank arrived.
class LogSignIn : public BaseDBModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong identity READ identity WRITE setIdentity NOTIFY identityChanged)
    Q_PROPERTY(qlonglong batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int round READ round WRITE setRound NOTIFY roundChanged)
    Q_PROPERTY(int rank READ rank WRITE setRank NOTIFY rankChanged)
    Q_PROPERTY(qlonglong signInTime READ signInTime WRITE setSignInTime NOTIFY signInTimeChanged)
public:
    explicit LogSignIn(QObject *parent = nullptr);

    qlonglong identity() const { return m_identity; }
    void setIdentity(qlonglong identity);
    qlonglong batch() const { return m_batch; }
    void setBatch(qlonglong batch);
    int number() const { return m_number; }
    void setNumber(int number);
    int round() const { return m_round; }
    void setRound(int round);
    int rank() const { return m_rank; }
    void setRank(int rank);
    qlonglong signInTime() const { return m_signInTime; }
    void setSignInTime(qlonglong signInTime);

signals:
    void identityChanged();
    void batchChanged();
    void numberChanged();
    void roundChanged();
    void rankChanged();
    void signInTimeChanged();

private:
    qlonglong m_identity = 0;
    qlonglong m_batch = 0;
    int m_number = 0;
    int m_round = 0;
    int m_rank = 0;
    qlonglong m_signInTime = 0;
};
