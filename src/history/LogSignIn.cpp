#include "history/LogSignIn.h"

LogSignIn::LogSignIn(QObject *parent) : BaseDBModel(parent) {}

void LogSignIn::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogSignIn::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogSignIn::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogSignIn::setRound(int round)
{
    m_round = round;
    emit roundChanged();
}

void LogSignIn::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void LogSignIn::setSignInTime(qlonglong signInTime)
{
    m_signInTime = signInTime;
    emit signInTimeChanged();
}
