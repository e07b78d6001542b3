#include "history/TemplateImagePath.h"

#include <QDir>
#include <QFileInfo>

QString templateImageCopyPath(const QString &folder, const QString &imageName, const QString &destinationFolder)
{
    return templateImageCopyPath(folder, imageName, destinationFolder, QDateTime::currentDateTime());
}

QString templateImageCopyPath(const QString &folder, const QString &imageName, const QString &destinationFolder,
                              QDateTime now)
{
    if (imageName.isEmpty())
        return QString();
    const QFileInfo source(QDir::cleanPath(folder + QDir::separator() + imageName));
    if (!source.isFile())
        return QString();
    const QString base = QDir::cleanPath(destinationFolder) + QDir::separator() + QStringLiteral("TemplateImage");
    QString candidate = base + now.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss_zzz")) + QStringLiteral(".png");
    while (QFileInfo::exists(candidate)) {
        now = now.addMSecs(1);
        candidate = base + now.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss_zzz")) + QStringLiteral(".png");
    }
    return candidate;
}
