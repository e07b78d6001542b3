#pragma once

#include "core/AppVersion.h"

#include <QString>

// Fixed texts and the version of this build.
namespace AppConst {
QString appName();
QString appPlatform();
QString downloadPageUrl();
AppVersion appVersion();
QString announcementDirName();
QString screenDirName();
QString seatDirPattern();
QString teamDirName();

// Names used while the process starts.
QString organizationName();
QString applicationName();
QString dataFolderName();
QString multicastGroup();
quint16 multicastPort();
QString fileMetaDirName();
QString templateImageDirName();
QString templateImageSuffix();
QString cloudReplyCodeKey();
QString cloudReplyDataKey();
} // namespace AppConst
