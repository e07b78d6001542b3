#include "core/AppConst.h"

#include "core/AppSettings.h"

namespace AppConst {

QString appName() { return QStringLiteral("Vorelind_Kestranel"); }
QString appPlatform() { return QStringLiteral("windows"); }
QString downloadPageUrl() { return AppSettings::downloadPageUrl(); }
AppVersion appVersion() { return AppVersion(1, 6, 2, 0); }
QString announcementDirName() { return QStringLiteral("Announcement"); }
QString screenDirName() { return QStringLiteral("Screen"); }
QString seatDirPattern() { return QStringLiteral("Seat_%1_%2"); }
QString teamDirName() { return QStringLiteral("Team"); }

QString organizationName() { return QStringLiteral("Vorelind"); }
QString applicationName() { return QStringLiteral("VorelindKestranel"); }
QString dataFolderName() { return applicationName() + QStringLiteral("Data"); }
QString multicastGroup() { return QStringLiteral("236.18.17.16"); }
quint16 multicastPort() { return 26789; }
QString fileMetaDirName() { return QStringLiteral("FileMeta"); }
QString templateImageDirName() { return QStringLiteral("TemplateImage"); }
QString templateImageSuffix() { return QStringLiteral(".png"); }
QString cloudReplyCodeKey() { return QStringLiteral("code"); }
QString cloudReplyDataKey() { return QStringLiteral("data"); }

} // namespace AppConst
