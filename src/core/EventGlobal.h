#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>
#include <map>

// Process-wide callback registries for objects that do not know each other. Every registry is keyed
// by the subscriber's address; raising one calls copies of the callbacks, so a callback may add or
// remove entries (its own or others') while the registry is being raised.
class EventGlobal : public QObject
{
    Q_OBJECT
public:
    using CloseCallback = std::function<void()>;
    using TeamCallback = std::function<void(qlonglong)>;

    static EventGlobal &instance();

    EventGlobal() = default;
    EventGlobal(const EventGlobal &) = delete;
    EventGlobal &operator=(const EventGlobal &) = delete;

    // Floating windows that must close together with the last main window.
    void addCloseCallback(const void *owner, CloseCallback callback);
    void removeCloseCallback(const void *owner);
    void raiseCloseCallbacks();

    void addTeamUpdated(const void *owner, TeamCallback callback);
    void removeTeamUpdated(const void *owner);
    void raiseTeamUpdated(qlonglong teamId);

    void addTeamCreated(const void *owner, TeamCallback callback);
    void removeTeamCreated(const void *owner);
    void raiseTeamCreated(qlonglong teamId);

    int closeCallbackCount() const { return static_cast<int>(m_closeCallbacks.size()); }
    int teamUpdatedCount() const { return static_cast<int>(m_teamUpdated.size()); }
    int teamCreatedCount() const { return static_cast<int>(m_teamCreated.size()); }

private:
    std::map<const void *, CloseCallback> m_closeCallbacks;
    std::map<const void *, TeamCallback> m_teamUpdated;
    std::map<const void *, TeamCallback> m_teamCreated;
};
