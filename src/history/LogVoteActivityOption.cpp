#include "history/LogVoteActivityOption.h"

LogVoteActivityOption::LogVoteActivityOption(QObject *parent) : BaseDBModel(parent) {}

void LogVoteActivityOption::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogVoteActivityOption::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogVoteActivityOption::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogVoteActivityOption::setChoiceIndex(int choiceIndex)
{
    m_choiceIndex = choiceIndex;
    emit choiceIndexChanged();
}

void LogVoteActivityOption::setContent(const QString &content)
{
    m_content = content;
    emit contentChanged();
}

void LogVoteActivityOption::setIsRight(bool isRight)
{
    m_isRight = isRight;
    emit isRightChanged();
}

void LogVoteActivityOption::setChoiceCount(int choiceCount)
{
    m_choiceCount = choiceCount;
    emit choiceCountChanged();
}
