#include "core/EventGlobal.h"

#include <vector>

namespace {

// Runs copies so that callbacks may change the registry they were raised from.
template<typename Callback, typename... Args>
void raiseCopies(const std::map<const void *, Callback> &registry, Args... args)
{
    std::vector<Callback> copies;
    copies.reserve(registry.size());
    for (const auto &entry : registry)
        copies.push_back(entry.second);
    for (const Callback &callback : copies) {
        Q_ASSERT(callback);
        if (callback)
            callback(args...);
    }
}

} // namespace

EventGlobal &EventGlobal::instance()
{
    static EventGlobal events;
    return events;
}

void EventGlobal::addCloseCallback(const void *owner, CloseCallback callback)
{
    m_closeCallbacks.emplace(owner, std::move(callback));
}

void EventGlobal::removeCloseCallback(const void *owner)
{
    m_closeCallbacks.erase(owner);
}

void EventGlobal::raiseCloseCallbacks()
{
    raiseCopies(m_closeCallbacks);
}

void EventGlobal::addTeamUpdated(const void *owner, TeamCallback callback)
{
    m_teamUpdated.emplace(owner, std::move(callback));
}

void EventGlobal::removeTeamUpdated(const void *owner)
{
    m_teamUpdated.erase(owner);
}

void EventGlobal::raiseTeamUpdated(qlonglong teamId)
{
    raiseCopies(m_teamUpdated, teamId);
}

void EventGlobal::addTeamCreated(const void *owner, TeamCallback callback)
{
    m_teamCreated.emplace(owner, std::move(callback));
}

void EventGlobal::removeTeamCreated(const void *owner)
{
    m_teamCreated.erase(owner);
}

void EventGlobal::raiseTeamCreated(qlonglong teamId)
{
    raiseCopies(m_teamCreated, teamId);
}
