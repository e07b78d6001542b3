#include "core/DictImageProvider.h"

DictImageProvider::DictImageProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap)
{
}

DictImageProvider::~DictImageProvider()
{
    clear();
}

QPixmap DictImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &)
{
    bool ok = false;
    const int key = id.toInt(&ok, 10);
    if (!ok)
        return QPixmap();
    const auto found = m_pixmaps.find(key);
    if (found == m_pixmaps.end())
        return QPixmap();
    if (size)
        *size = QSize(found->second->width(), found->second->height());
    return *found->second;
}

void DictImageProvider::insert(int key, const QPixmap &pixmap)
{
    m_pixmaps[key] = std::make_unique<QPixmap>(pixmap);
}

void DictImageProvider::remove(int key)
{
    m_pixmaps.erase(key);
}

bool DictImageProvider::contains(int key) const
{
    return m_pixmaps.count(key) > 0;
}

void DictImageProvider::clear()
{
    m_pixmaps.clear();
}

QPixmap *DictImageProvider::pixmap(int key) const
{
    const auto found = m_pixmaps.find(key);
    return found == m_pixmaps.end() ? nullptr : found->second.get();
}
