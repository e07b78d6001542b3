#include "history/HistoryDBModel.h"

HistoryDBModel::HistoryDBModel(QObject *parent) : BaseDBModel(parent) {}

void HistoryDBModel::setType(int type)
{
    m_type = type;
    emit typeChanged();
}

void HistoryDBModel::setTitle(const QString &title)
{
    m_title = title;
    emit titleChanged();
}

void HistoryDBModel::setContent(const QString &content)
{
    m_content = content;
    emit contentChanged();
}

void HistoryDBModel::setFlag(bool flag)
{
    m_flag = flag;
    emit flagChanged();
}

void HistoryDBModel::setCreateTime(qlonglong createTime)
{
    m_createTime = createTime;
    emit createTimeChanged();
}

void HistoryDBModel::setEditTime(qlonglong editTime)
{
    m_editTime = editTime;
    emit editTimeChanged();
}

void HistoryDBModel::setNumber(qlonglong number)
{
    m_number = number;
    emit numberChanged();
}
