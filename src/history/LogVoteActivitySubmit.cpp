#include "history/LogVoteActivitySubmit.h"

LogVoteActivitySubmit::LogVoteActivitySubmit(QObject *parent) : BaseDBModel(parent) {}

void LogVoteActivitySubmit::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogVoteActivitySubmit::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogVoteActivitySubmit::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogVoteActivitySubmit::setRow(int row)
{
    m_row = row;
    emit rowChanged();
}

void LogVoteActivitySubmit::setColumn(int column)
{
    m_column = column;
    emit columnChanged();
}

void LogVoteActivitySubmit::setChoiceBuffer(int choiceBuffer)
{
    m_choiceBuffer = choiceBuffer;
    emit choiceBufferChanged();
}

void LogVoteActivitySubmit::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void LogVoteActivitySubmit::setAnswerTime(qlonglong answerTime)
{
    m_answerTime = answerTime;
    emit answerTimeChanged();
}
