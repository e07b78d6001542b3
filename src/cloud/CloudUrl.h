#pragma once

#include <QString>
#include <QUrl>

// Addresses from the cloud service or the settings are opened in the desktop's browser only when
// they are web addresses; anything else (files, programs, other schemes) is refused.
namespace CloudUrl {
bool isWebAddress(const QUrl &url);
// False, and nothing opened, when the text is not an http or https address.
bool openWebAddress(const QString &address);
} // namespace CloudUrl
