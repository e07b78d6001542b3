#include "classroom/central/roster/ScreenReportImages.h"

#include "classroom/central/roster/ScreenReportPicture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QUrl>

ScreenReportImages::ScreenReportImages(const QString &folder, int decodeBudgetMs)
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading),
      m_folder(QDir::cleanPath(folder)), m_budgetMs(decodeBudgetMs)
{
    // The engine goes after the event loop, and its loader thread is waited for without a bound:
    // the flag, shared with the connection, outlives whichever of the two goes first.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                         [quitting = m_quitting] { quitting->store(true); });
}

QImage ScreenReportImages::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(QUrl::fromPercentEncoding(id.toUtf8())));
    if (m_folder.isEmpty() || !path.startsWith(m_folder + QLatin1Char('/')))
        return QImage();
    const QDeadlineTimer deadline(m_budgetMs);
    const auto keepGoing = [this, &deadline] { return !m_quitting->load() && !deadline.hasExpired(); };
    QString why;
    const QImage image = keepGoing() ? ScreenReportPicture::decode(ScreenReportPicture::readFile(path), requestedSize,
                                                                   &why, keepGoing)
                                     : QImage();
    if (image.isNull())
        qDebug() << "screen report not shown" << path << why;
    if (size)
        *size = image.size();
    return image;
}
