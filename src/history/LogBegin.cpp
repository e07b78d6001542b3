#include "history/LogBegin.h"

LogBegin::LogBegin(QObject *parent) : BaseDBModel(parent) {}

void LogBegin::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogBegin::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogBegin::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogBegin::setRow(int row)
{
    m_row = row;
    emit rowChanged();
}

void LogBegin::setColumn(int column)
{
    m_column = column;
    emit columnChanged();
}
