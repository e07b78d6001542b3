#include "history/LogVoteActivity.h"

LogVoteActivity::LogVoteActivity(QObject *parent) : BaseDBModel(parent) {}

void LogVoteActivity::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogVoteActivity::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogVoteActivity::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogVoteActivity::setRound(int round)
{
    m_round = round;
    emit roundChanged();
}

void LogVoteActivity::setTopic(const QString &topic)
{
    m_topic = topic;
    emit topicChanged();
}

void LogVoteActivity::setOptionCount(int optionCount)
{
    m_optionCount = optionCount;
    emit optionCountChanged();
}

void LogVoteActivity::setMinAnswerCount(int minAnswerCount)
{
    m_minAnswerCount = minAnswerCount;
    emit minAnswerCountChanged();
}

void LogVoteActivity::setMaxAnswerCount(int maxAnswerCount)
{
    m_maxAnswerCount = maxAnswerCount;
    emit maxAnswerCountChanged();
}

void LogVoteActivity::setLimitSeconds(int limitSeconds)
{
    m_limitSeconds = limitSeconds;
    emit limitSecondsChanged();
}

void LogVoteActivity::setCostSeconds(int costSeconds)
{
    m_costSeconds = costSeconds;
    emit costSecondsChanged();
}

void LogVoteActivity::setCollected(bool collected)
{
    m_collected = collected;
    emit collectedChanged();
}

void LogVoteActivity::setActivateTime(qlonglong activateTime)
{
    m_activateTime = activateTime;
    emit activateTimeChanged();
}

void LogVoteActivity::setBeginTime(qlonglong beginTime)
{
    m_beginTime = beginTime;
    emit beginTimeChanged();
}

void LogVoteActivity::setEndTime(qlonglong endTime)
{
    m_endTime = endTime;
    emit endTimeChanged();
}
