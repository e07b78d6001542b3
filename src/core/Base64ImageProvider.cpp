#include "core/Base64ImageProvider.h"

#include <QByteArray>
#include <QPixmap>

Base64ImageProvider::Base64ImageProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap)
{
}

QPixmap Base64ImageProvider::requestPixmap(const QString &id, QSize *, const QSize &)
{
    const QByteArray bytes = QByteArray::fromBase64(id.toUtf8());
    QPixmap pixmap;
    if (bytes.isEmpty() || !pixmap.loadFromData(bytes))
        return QPixmap();
    return pixmap;
}
