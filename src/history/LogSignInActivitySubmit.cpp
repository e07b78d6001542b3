#include "history/LogSignInActivitySubmit.h"

LogSignInActivitySubmit::LogSignInActivitySubmit(QObject *parent) : BaseDBModel(parent) {}

void LogSignInActivitySubmit::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogSignInActivitySubmit::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogSignInActivitySubmit::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogSignInActivitySubmit::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void LogSignInActivitySubmit::setRow(int row)
{
    m_row = row;
    emit rowChanged();
}

void LogSignInActivitySubmit::setColumn(int column)
{
    m_column = column;
    emit columnChanged();
}

void LogSignInActivitySubmit::setSignedInTime(qlonglong signedInTime)
{
    m_signedInTime = signedInTime;
    emit signedInTimeChanged();
}
