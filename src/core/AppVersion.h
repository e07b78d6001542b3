#pragma once

#include <QString>
#include <QtGlobal>

// The four-part version carried by announcements and logins: major.minor.patch.build.
struct AppVersion
{
    quint16 major = 0;
    quint16 minor = 0;
    quint16 patch = 0;
    quint16 build = 0;

    AppVersion() = default;
    AppVersion(quint16 ma, quint16 mi, quint16 pa, quint16 bu) : major(ma), minor(mi), patch(pa), build(bu) {}

    // Parts that do not convert become 0; parts missing from the text keep their value.
    void parse(const QString &text);
    QString toString() const;

    bool operator>(const AppVersion &other) const;
    bool operator==(const AppVersion &other) const;
    bool operator!=(const AppVersion &other) const { return !(*this == other); }
};
