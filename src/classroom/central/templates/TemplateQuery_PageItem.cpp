#include "classroom/central/templates/TemplateQuery_PageItem.h"

TemplateQuery_PageItem::TemplateQuery_PageItem(QObject *parent) : TemplateItem(parent)
{
    bindRecordClass(&TemplateItem::staticMetaObject);
}

void TemplateQuery_PageItem::setChecked(bool checked)
{
    m_checked = checked;
    emit checkedChanged();
}
