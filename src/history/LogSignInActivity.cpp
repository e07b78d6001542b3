#include "history/LogSignInActivity.h"

LogSignInActivity::LogSignInActivity(QObject *parent) : BaseDBModel(parent) {}

void LogSignInActivity::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogSignInActivity::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogSignInActivity::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogSignInActivity::setSignedInCount(int signedInCount)
{
    m_signedInCount = signedInCount;
    emit signedInCountChanged();
}

void LogSignInActivity::setTotalCount(int totalCount)
{
    m_totalCount = totalCount;
    emit totalCountChanged();
}

void LogSignInActivity::setBeginTime(qlonglong beginTime)
{
    m_beginTime = beginTime;
    emit beginTimeChanged();
}

void LogSignInActivity::setEndTime(qlonglong endTime)
{
    m_endTime = endTime;
    emit endTimeChanged();
}
