#include "history/LogTeam.h"

LogTeam::LogTeam(QObject *parent) : BaseDBModel(parent) {}

void LogTeam::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogTeam::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogTeam::setTeamName(const QString &teamName)
{
    m_teamName = teamName;
    emit teamNameChanged();
}

void LogTeam::setUserName(const QString &userName)
{
    m_userName = userName;
    emit userNameChanged();
}

void LogTeam::setMemberCount(int memberCount)
{
    m_memberCount = memberCount;
    emit memberCountChanged();
}

void LogTeam::setRowCount(int rowCount)
{
    m_rowCount = rowCount;
    emit rowCountChanged();
}

void LogTeam::setColumnCount(int columnCount)
{
    m_columnCount = columnCount;
    emit columnCountChanged();
}
