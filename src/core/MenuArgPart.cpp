#include "core/MenuArgPart.h"

int MenuArgPart::qmlTypeId = -1;

MenuArgPart::MenuArgPart(FtpHostWorker *ftpHost, QObject *parent) : QObject(parent), m_ftpHost(ftpHost)
{
}

void MenuArgPart::setEditTeamId(qint64 value)
{
    m_editTeamId = value;
    emit editTeamIdChanged();
}

void MenuArgPart::setEditSeatId(qint64 value)
{
    m_editSeatId = value;
    emit editSeatIdChanged();
}

void MenuArgPart::setEditTemplateId(qint64 value)
{
    m_editTemplateId = value;
    emit editTemplateIdChanged();
}

void MenuArgPart::setLogining(bool value)
{
    m_logining = value;
    emit loginingChanged();
}

void MenuArgPart::setLogIdentity(qint64 value)
{
    m_logIdentity = value;
    emit logIdentityChanged();
}

void MenuArgPart::setLogBatch(qint64 value)
{
    m_logBatch = value;
    emit logBatchChanged();
}

void MenuArgPart::setLogNumber(int value)
{
    m_logNumber = value;
    emit logNumberChanged();
}

void MenuArgPart::setLogType(int value)
{
    m_logType = value;
    emit logTypeChanged();
}

void MenuArgPart::setLogImagePath(const QString &value)
{
    m_logImagePath = value;
    emit logImagePathChanged();
}
