#include "platform/ThreadPriority.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Linux keeps a nice value per thread: PRIO_PROCESS with a thread id sets that thread alone.
id_t currentThreadId()
{
    return id_t(syscall(SYS_gettid));
}

} // namespace

namespace ThreadPriority {

bool lowerCurrentThread(int steps)
{
    if (steps < 1 || steps > 19)
        return false;
    const int target = std::min(19, currentThreadNice() + steps);
    return setpriority(PRIO_PROCESS, currentThreadId(), target) == 0;
}

int currentThreadNice()
{
    // -1 is a valid nice value: only errno tells a failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, currentThreadId());
    return errno == 0 ? nice : 0;
}

int lowerThreadsNamed(const std::vector<std::string> &prefixes, int steps)
{
    if (steps < 1 || steps > 19)
        return 0;
    const id_t self = currentThreadId();
    const int target = std::min(19, currentThreadNice() + steps);
    int lowered = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        bool ok = false;
        const id_t id = id_t(task.toULong(&ok));
        if (!ok || id == self)
            continue;
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // A thread that ended since the list was read has no name to read.
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const std::string name = comm.readAll().trimmed().toStdString();
        const bool named = std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string &prefix) {
            return !prefix.empty() && name.compare(0, prefix.size(), prefix) == 0;
        });
        if (!named)
            continue;
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, id);
        if (errno != 0 || nice >= target)
            continue;
        if (setpriority(PRIO_PROCESS, id, target) == 0)
            ++lowered;
    }
    return lowered;
}

int lowerDrawingThreads(int steps)
{
    // Qt Quick's threaded render loop names its threads so; Mesa's llvmpipe names its rasterizer's
    // workers "llvmpipe-N" and starts them with the first window's context.
    return lowerThreadsNamed({"QSGRenderThread", "llvmpipe-"}, steps);
}

} // namespace ThreadPriority
