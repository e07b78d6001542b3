#include "platform/Futex.h"

#include <climits>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long futex(const std::atomic<std::uint32_t> &word, int operation, std::uint32_t value, const timespec *timeout)
{
    // The word is only read by the kernel; the atomic's storage is the plain word.
    auto *address = const_cast<std::uint32_t *>(reinterpret_cast<const std::uint32_t *>(&word));
    return syscall(SYS_futex, address, operation | FUTEX_PRIVATE_FLAG, value, timeout, nullptr, 0);
}

} // namespace

namespace Futex {

void wait(const std::atomic<std::uint32_t> &word, std::uint32_t expected, std::chrono::microseconds timeout)
{
    if (timeout.count() <= 0)
        return;
    timespec relative;
    relative.tv_sec = time_t(timeout.count() / 1000000);
    relative.tv_nsec = long(timeout.count() % 1000000) * 1000;
    futex(word, FUTEX_WAIT, expected, &relative);
}

void wakeAll(const std::atomic<std::uint32_t> &word)
{
    futex(word, FUTEX_WAKE, std::uint32_t(INT_MAX), nullptr);
}

} // namespace Futex
