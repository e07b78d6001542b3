#pragma once

#include <QString>

// The multicast lock a phone needs before it may receive group traffic; a desktop needs none.
class QtAndroidMulticast
{
public:
    void acquire(const QString &tag = QStringLiteral("vorelind_kestranel")) { Q_UNUSED(tag) }
    void release() {}
};
