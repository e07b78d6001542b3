#pragma once

#include <QFileIconProvider>
#include <QQuickImageProvider>

// The system icon of a file, served as "image://fileIcon/<path>".
class FileIconProvider : public QQuickImageProvider
{
public:
    FileIconProvider();

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    QFileIconProvider m_icons;
    int m_defaultSize = 32;
};
