#include "cloud/CloudUrl.h"

#include <QDebug>
#include <QDesktopServices>

namespace CloudUrl {

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool openWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!isWebAddress(url)) {
        qWarning() << "not a web address, not opened";
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace CloudUrl
