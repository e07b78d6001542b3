#include "classroom/central/roster/ScreenReportImages.h"

#include "classroom/central/roster/ScreenReportPicture.h"

#include <QDebug>
#include <QDir>
#include <QUrl>

ScreenReportImages::ScreenReportImages(const QString &folder)
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading),
      m_folder(QDir::cleanPath(folder))
{
}

QImage ScreenReportImages::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(QUrl::fromPercentEncoding(id.toUtf8())));
    if (m_folder.isEmpty() || !path.startsWith(m_folder + QLatin1Char('/')))
        return QImage();
    QString why;
    const QImage image = ScreenReportPicture::decode(ScreenReportPicture::readFile(path), requestedSize, &why);
    if (image.isNull())
        qDebug() << "screen report not shown" << path << why;
    if (size)
        *size = image.size();
    return image;
}
