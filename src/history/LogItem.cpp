#include "history/LogItem.h"

LogItem::LogItem(QObject *parent) : BaseDBModel(parent) {}

void LogItem::setIdentity(qlonglong identity)
{
    m_identity = identity;
    emit identityChanged();
}

void LogItem::setBatch(qlonglong batch)
{
    m_batch = batch;
    emit batchChanged();
}

void LogItem::setNumber(int number)
{
    m_number = number;
    emit numberChanged();
}

void LogItem::setCooperation(bool cooperation)
{
    m_cooperation = cooperation;
    emit cooperationChanged();
}

void LogItem::setLogType(int logType)
{
    m_logType = logType;
    emit logTypeChanged();
}

void LogItem::setLogTime(qlonglong logTime)
{
    m_logTime = logTime;
    emit logTimeChanged();
}

void LogItem::setEditTime(qlonglong editTime)
{
    m_editTime = editTime;
    emit editTimeChanged();
}

void LogItem::setFileExist(bool fileExist)
{
    m_fileExist = fileExist;
    emit fileExistChanged();
}

void LogItem::setFileName(const QString &fileName)
{
    m_fileName = fileName;
    emit fileNameChanged();
}
