#include "history/LogTrueOrFalseActivitySubmit.h"

LogTrueOrFalseActivitySubmit::LogTrueOrFalseActivitySubmit(QObject *parent) : BaseDBModel(parent) {}

void LogTrueOrFalseActivitySubmit::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogTrueOrFalseActivitySubmit::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogTrueOrFalseActivitySubmit::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogTrueOrFalseActivitySubmit::setRow(int row)
{
    m_row = row;
    emit rowChanged();
}

void LogTrueOrFalseActivitySubmit::setColumn(int column)
{
    m_column = column;
    emit columnChanged();
}

void LogTrueOrFalseActivitySubmit::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void LogTrueOrFalseActivitySubmit::setChoice(int choice)
{
    m_choice = choice;
    emit choiceChanged();
}

void LogTrueOrFalseActivitySubmit::setAnswerTime(qlonglong answerTime)
{
    m_answerTime = answerTime;
    emit answerTimeChanged();
}
