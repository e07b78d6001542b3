#pragma once

#include <QString>

// A phone's file-path and share helpers; on the desktop a path is already a path.
class QtAndroidFileShare
{
public:
    static QString localPath(const QString &path) { return path; }
    static void share(const QString &path) { Q_UNUSED(path) }
};
