#include "history/LogEnd.h"

LogEnd::LogEnd(QObject *parent) : BaseDBModel(parent) {}

void LogEnd::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogEnd::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogEnd::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogEnd::setCollectedCount(int collectedCount)
{
    m_collectedCount = collectedCount;
    emit collectedCountChanged();
}

void LogEnd::setDuration(qlonglong duration)
{
    m_duration = duration;
    emit durationChanged();
}
