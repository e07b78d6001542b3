#include "core/FileUrl.h"

#include <QUrl>

namespace FileUrl {

QString toLocalPath(const QString &text)
{
    static const QString prefix = QStringLiteral("file:///");
    if (!text.startsWith(prefix))
        return text;
    // A file dialog hands its choice over percent-encoded ("a%20b.txt").
    const QString rest = QUrl::fromPercentEncoding(text.mid(prefix.size()).toUtf8());
    const bool drivePath = rest.size() >= 2 && rest.at(0).isLetter() && rest.at(1) == QLatin1Char(':');
    return drivePath ? rest : QLatin1Char('/') + rest;
}

} // namespace FileUrl
