#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

// Stand-in for the seat's upload module: records the session's calls.
class FileUploadModule : public QObject, public StandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    void configAllowUpload(bool allow) { note(QStringLiteral("configAllowUpload %1").arg(allow)); }
    void endUpload() { note(QStringLiteral("endUpload")); }
    void relaunchUpload() { note(QStringLiteral("relaunchUpload")); }
};
