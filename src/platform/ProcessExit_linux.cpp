#include "platform/ProcessExit.h"

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KESTRANEL_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRANEL_LEAK_CHECK_AT_EXIT 1
#endif
#endif

#ifdef KESTRANEL_LEAK_CHECK_AT_EXIT
#include <sanitizer/lsan_interface.h>
#endif

namespace ProcessExit {

void leave(int code)
{
    std::fflush(nullptr);
#ifdef KESTRANEL_LEAK_CHECK_AT_EXIT
    // Does nothing where the leak check is turned off; a leak ends the process here with the
    // checker's own exit code.
    __lsan_do_leak_check();
#endif
    // The thread sanitizer gives its verdict (and its exit code) on this call as on exit().
    ::_exit(code);
}

} // namespace ProcessExit
