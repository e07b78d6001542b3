#include "history/LogTrueOrFalse.h"

LogTrueOrFalse::LogTrueOrFalse(QObject *parent) : BaseDBModel(parent) {}

void LogTrueOrFalse::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogTrueOrFalse::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogTrueOrFalse::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogTrueOrFalse::setRound(int round)
{
    m_round = round;
    emit roundChanged();
}

void LogTrueOrFalse::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void LogTrueOrFalse::setContent(const QString &content)
{
    m_content = content;
    emit contentChanged();
}

void LogTrueOrFalse::setChoice(int choice)
{
    m_choice = choice;
    emit choiceChanged();
}

void LogTrueOrFalse::setRightChoice(int rightChoice)
{
    m_rightChoice = rightChoice;
    emit rightChoiceChanged();
}

void LogTrueOrFalse::setLimitSeconds(int limitSeconds)
{
    m_limitSeconds = limitSeconds;
    emit limitSecondsChanged();
}

void LogTrueOrFalse::setActiveSeconds(int activeSeconds)
{
    m_activeSeconds = activeSeconds;
    emit activeSecondsChanged();
}

void LogTrueOrFalse::setSubmitSeconds(int submitSeconds)
{
    m_submitSeconds = submitSeconds;
    emit submitSecondsChanged();
}

void LogTrueOrFalse::setIsCollected(bool isCollected)
{
    m_isCollected = isCollected;
    emit isCollectedChanged();
}
