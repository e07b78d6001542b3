#include "history/LogResponderActivitySubmit.h"

LogResponderActivitySubmit::LogResponderActivitySubmit(QObject *parent) : BaseDBModel(parent) {}

void LogResponderActivitySubmit::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogResponderActivitySubmit::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogResponderActivitySubmit::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogResponderActivitySubmit::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void LogResponderActivitySubmit::setRow(int row)
{
    m_row = row;
    emit rowChanged();
}

void LogResponderActivitySubmit::setColumn(int column)
{
    m_column = column;
    emit columnChanged();
}

void LogResponderActivitySubmit::setResponderTime(qlonglong responderTime)
{
    m_responderTime = responderTime;
    emit responderTimeChanged();
}

void LogResponderActivitySubmit::setAnswerRight(int answerRight)
{
    m_answerRight = answerRight;
    emit answerRightChanged();
}
