#include "history/LogVote.h"

LogVote::LogVote(QObject *parent) : BaseDBModel(parent) {}

void LogVote::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogVote::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogVote::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogVote::setRound(int round)
{
    m_round = round;
    emit roundChanged();
}

void LogVote::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void LogVote::setTopic(const QString &topic)
{
    m_topic = topic;
    emit topicChanged();
}

void LogVote::setMinAnswerCount(int minAnswerCount)
{
    m_minAnswerCount = minAnswerCount;
    emit minAnswerCountChanged();
}

void LogVote::setMaxAnswerCount(int maxAnswerCount)
{
    m_maxAnswerCount = maxAnswerCount;
    emit maxAnswerCountChanged();
}

void LogVote::setLimitSeconds(int limitSeconds)
{
    m_limitSeconds = limitSeconds;
    emit limitSecondsChanged();
}

void LogVote::setActiveSeconds(int activeSeconds)
{
    m_activeSeconds = activeSeconds;
    emit activeSecondsChanged();
}

void LogVote::setSubmitSeconds(int submitSeconds)
{
    m_submitSeconds = submitSeconds;
    emit submitSecondsChanged();
}

void LogVote::setIsCollected(bool isCollected)
{
    m_isCollected = isCollected;
    emit isCollectedChanged();
}
