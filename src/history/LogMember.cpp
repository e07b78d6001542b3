#include "history/LogMember.h"

LogMember::LogMember(QObject *parent) : BaseDBModel(parent) {}

void LogMember::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogMember::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogMember::setName(const QString &name)
{
    m_name = name;
    emit nameChanged();
}

void LogMember::setRow(int row)
{
    m_row = row;
    emit rowChanged();
}

void LogMember::setColumn(int column)
{
    m_column = column;
    emit columnChanged();
}
