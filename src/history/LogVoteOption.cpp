#include "history/LogVoteOption.h"

LogVoteOption::LogVoteOption(QObject *parent) : BaseDBModel(parent) {}

void LogVoteOption::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogVoteOption::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogVoteOption::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogVoteOption::setRound(int round)
{
    m_round = round;
    emit roundChanged();
}

void LogVoteOption::setChoiceIndex(int choiceIndex)
{
    m_choiceIndex = choiceIndex;
    emit choiceIndexChanged();
}

void LogVoteOption::setContent(const QString &content)
{
    m_content = content;
    emit contentChanged();
}

void LogVoteOption::setChecked(bool checked)
{
    m_checked = checked;
    emit checkedChanged();
}

void LogVoteOption::setIsRight(bool isRight)
{
    m_isRight = isRight;
    emit isRightChanged();
}
