#include "history/Record_PageItem.h"

#include "history/OpenRecordCloser.h"

Record_PageItem::Record_PageItem(QObject *parent) : LogItem(parent)
{
    bindRecordClass(&LogItem::staticMetaObject);
    for (auto changed : {&LogItem::editTimeChanged, &LogItem::logTypeChanged, &LogItem::cooperationChanged})
        connect(this, changed, this, &Record_PageItem::interruptedChanged);
}

bool Record_PageItem::interrupted() const
{
    return OpenRecordCloser::isInterrupted(logType(), cooperation(), editTime());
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
