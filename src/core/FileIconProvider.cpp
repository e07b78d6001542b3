#include "core/FileIconProvider.h"

#include <QDebug>
#include <QFileInfo>
#include <QIcon>

FileIconProvider::FileIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap)
{
}

QPixmap FileIconProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    qDebug() << "IconP requestPixmap" << id << (size ? *size : QSize()) << requestedSize;
    QSize wanted = requestedSize;
    if (wanted.width() < 0 && wanted.height() < 0)
        wanted = QSize(m_defaultSize, m_defaultSize);
    const QIcon icon = m_icons.icon(QFileInfo(id));
    const QSize actual = icon.actualSize(wanted, QIcon::Normal, QIcon::Off);
    return icon.pixmap(actual, QIcon::Normal, QIcon::Off);
}
