#pragma once

#include "core/PropertyMacro.h"

#include <QObject>

// The info query's record: the server's clock (decimal milliseconds), the latest version and its
// download address.
class AppInfo_Dto : public QObject
{
    Q_OBJECT
    KESTRANEL_PROPERTY(QString, timeStr, setTimeStr)
    KESTRANEL_PROPERTY(QString, latestVersion, setLatestVersion)
    KESTRANEL_PROPERTY(QString, downloadUrl, setDownloadUrl)
public:
    explicit AppInfo_Dto(QObject *parent = nullptr) : QObject(parent) {}
};
