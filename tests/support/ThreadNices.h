#pragma once

// The threads of this process and their nice values (Linux keeps one per thread), so that a test
// can see at what priority the threads a component started run.

#include <QDir>
#include <QMap>

#include <cerrno>

#include <sys/resource.h>

// Thread id -> nice value, for every thread of the process right now.
inline QMap<long, int> threadNices()
{
    QMap<long, int> nices;
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, id_t(id.toLong()));
        if (errno == 0)
            nices.insert(id.toLong(), nice);
    }
    return nices;
}

// The threads in `now` that are not in `before`.
inline QMap<long, int> threadsStartedSince(const QMap<long, int> &before, const QMap<long, int> &now)
{
    QMap<long, int> started;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (!before.contains(it.key()))
            started.insert(it.key(), it.value());
    return started;
}
