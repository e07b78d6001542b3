#include "history/Record_PageItem.h"

Record_PageItem::Record_PageItem(QObject *parent) : LogItem(parent)
{
    bindRecordClass(&LogItem::staticMetaObject);
}

void Record_PageItem::setChecked(bool checked)
{
    m_checked = checked;
    emit checkedChanged();
}

void Record_PageItem::setIdentityStr(const QString &identityStr)
{
    m_identityStr = identityStr;
    emit identityStrChanged();
}
