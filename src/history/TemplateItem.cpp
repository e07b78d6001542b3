#include "history/TemplateItem.h"

TemplateItem::TemplateItem(QObject *parent) : BaseDBModel(parent) {}

void TemplateItem::setName(const QString &name)
{
    m_name = name;
    emit nameChanged();
}

void TemplateItem::setTitle(const QString &title)
{
    m_title = title;
    emit titleChanged();
}

void TemplateItem::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void TemplateItem::setImageName(const QString &imageName)
{
    m_imageName = imageName;
    emit imageNameChanged();
}

void TemplateItem::setType(int type)
{
    m_type = type;
    emit typeChanged();
}

void TemplateItem::setCreateTime(qlonglong createTime)
{
    m_createTime = createTime;
    emit createTimeChanged();
}
