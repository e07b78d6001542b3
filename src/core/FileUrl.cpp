#include "core/FileUrl.h"

namespace FileUrl {

QString toLocalPath(const QString &text)
{
    static const QString prefix = QStringLiteral("file:///");
    if (!text.startsWith(prefix))
        return text;
    const QString rest = text.mid(prefix.size());
    const bool drivePath = rest.size() >= 2 && rest.at(0).isLetter() && rest.at(1) == QLatin1Char(':');
    return drivePath ? rest : QLatin1Char('/') + rest;
}

} // namespace FileUrl
