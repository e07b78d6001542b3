#include "history/LogResponderActivity.h"

LogResponderActivity::LogResponderActivity(QObject *parent) : BaseDBModel(parent) {}

void LogResponderActivity::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogResponderActivity::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogResponderActivity::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogResponderActivity::setRound(int round)
{
    m_round = round;
    emit roundChanged();
}

void LogResponderActivity::setContent(const QString &content)
{
    m_content = content;
    emit contentChanged();
}

void LogResponderActivity::setRandom(int random)
{
    m_random = random;
    emit randomChanged();
}

void LogResponderActivity::setActivateTime(qlonglong activateTime)
{
    m_activateTime = activateTime;
    emit activateTimeChanged();
}

void LogResponderActivity::setBeginTime(qlonglong beginTime)
{
    m_beginTime = beginTime;
    emit beginTimeChanged();
}

void LogResponderActivity::setEndTime(qlonglong endTime)
{
    m_endTime = endTime;
    emit endTimeChanged();
}
