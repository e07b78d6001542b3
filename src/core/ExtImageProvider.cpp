#include "core/ExtImageProvider.h"

#include <QPixmap>

ExtImageProvider::ExtImageProvider(const QString &format)
    : QQuickImageProvider(QQuickImageProvider::Pixmap), m_format(format.toUtf8())
{
}

QPixmap ExtImageProvider::requestPixmap(const QString &id, QSize *, const QSize &)
{
    QPixmap pixmap;
    if (!pixmap.load(id, m_format.constData()))
        return QPixmap();
    return pixmap;
}
