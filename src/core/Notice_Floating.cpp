#include "core/Notice_Floating.h"

QList<int> &Notice_Floating::qmlTypeIds()
{
    static QList<int> ids;
    return ids;
}

void Notice_Floating::setBackgroundColor(const QString &value)
{
    m_backgroundColor = value;
    emit backgroundColorChanged();
}

void Notice_Floating::notice(const QString &title, const QString &text, int type, int timeout)
{
    emit notify(title, text, type, timeout);
}

void Notice_Floating::notice(const QString &title, const QString &text, int type)
{
    notice(title, text, type, 3000);
}
