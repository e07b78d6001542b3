#include "files/link/FileLinkPath.h"

#include "files/link/FileLinkConst.h"

#include <QDir>

namespace FileLinkPath {

bool isPlainComponent(const QString &text, bool allowEmpty)
{
    if (text.isEmpty())
        return allowEmpty;
    if (text.toUtf8().size() > FileLink::MaxNameBytes)
        return false;
    if (text == QLatin1String(".") || text == QLatin1String("..") || text == QLatin1String("FileMeta"))
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool isInside(const QString &base, const QString &path)
{
    const QString root = QDir::cleanPath(base);
    const QString cleaned = QDir::cleanPath(path);
    if (root.isEmpty() || cleaned.size() <= root.size() + 1)
        return false;
    return cleaned.startsWith(root + QLatin1Char('/'));
}

QString joinInside(const QString &base, const QString &sub, const QString &name)
{
    QString joined = QDir::cleanPath(base);
    if (!sub.isEmpty())
        joined += QLatin1Char('/') + sub;
    joined = QDir::cleanPath(joined + QLatin1Char('/') + name);
    return isInside(base, joined) ? joined : QString();
}

} // namespace FileLinkPath
