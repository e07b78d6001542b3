#include "app/ProcessGuards.h"

#include "platform/SessionBus.h"
#include "platform/SoundServer.h"

#include <atomic>

namespace {

std::atomic<bool> s_applied{false};

// Before main(): the process has one thread, and no library has read the environment yet.
[[maybe_unused]] const bool s_appliedBeforeMain = ProcessGuards::apply();

} // namespace

bool ProcessGuards::apply()
{
    if (s_applied.exchange(true))
        return true;
    SessionBus::preventAutolaunch();
    SoundServer::preventAutospawn();
    return true;
}

bool ProcessGuards::applied()
{
    return s_applied.load();
}
