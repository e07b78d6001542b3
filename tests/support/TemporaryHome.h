#pragma once

#include "core/StorageGlobal.h"

#include <QTemporaryDir>

// HOME in a temporary folder for the whole process and the data root chosen in it, once: the
// settings file and database a test writes are its own. Every later call only reports the first
// one's result.
inline bool rootDataInTemporaryHome()
{
    static QTemporaryDir home;
    static const bool rooted = [] {
        qputenv("HOME", home.path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
        return StorageGlobal::instance().initRoot(QStringLiteral("VorelindKestranelData"), false);
    }();
    return rooted;
}
