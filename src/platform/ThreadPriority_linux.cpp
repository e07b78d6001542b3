#include "platform/ThreadPriority.h"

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

} // namespace ThreadPriority
