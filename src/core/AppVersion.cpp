#include "core/AppVersion.h"

#include <QStringList>

void AppVersion::parse(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    quint16 *fields[] = {&major, &minor, &patch, &build};
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const ushort value = parts.at(i).toUShort(&ok, 10);
        *fields[i] = ok ? value : 0;
    }
}

QString AppVersion::toString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(patch).arg(build);
}

bool AppVersion::operator>(const AppVersion &other) const
{
    if (major != other.major)
        return major > other.major;
    if (minor != other.minor)
        return minor > other.minor;
    if (patch != other.patch)
        return patch > other.patch;
    return build > other.build;
}

bool AppVersion::operator==(const AppVersion &other) const
{
    return major == other.major && minor == other.minor && patch == other.patch && build == other.build;
}
