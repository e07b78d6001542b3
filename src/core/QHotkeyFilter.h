#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMap>

#include <functional>
#include <memory>

class IHotkeyGrabber;

// A global shortcut: the desktop platform's virtual-key code and its modifier bits (1 Alt,
// 2 Control, 4 Shift). Ordered by key, then by modifiers.
struct HotkeyCode
{
    quint32 virtualKey = 0;
    quint32 modifiers = 0;

    bool operator<(const HotkeyCode &other) const
    {
        return virtualKey != other.virtualKey ? virtualKey < other.virtualKey : modifiers < other.modifiers;
    }
    bool operator==(const HotkeyCode &other) const
    {
        return virtualKey == other.virtualKey && modifiers == other.modifiers;
    }
};

// System-wide keyboard shortcuts: each registered combination is grabbed from the system and,
// when pressed anywhere on the desktop, its callback runs in the GUI thread. Installed on the
// application as a native event filter; it never swallows an event.
class QHotkeyFilter : public QAbstractNativeEventFilter
{
public:
    using Callback = std::function<void()>;

    // Grabs through the windowing system the application runs on.
    QHotkeyFilter();
    explicit QHotkeyFilter(std::unique_ptr<IHotkeyGrabber> grabber);
    ~QHotkeyFilter() override;

    // Stores the callback and grabs the key; a key already registered keeps its first callback. A
    // key that the system refuses (another program holds it) stays registered without firing.
    void registerHotkey(const HotkeyCode &key, Callback callback);
    void unregisterHotkey(const HotkeyCode &key);
    QList<HotkeyCode> hotkeys() const { return m_callbacks.keys(); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    // The system identifier of a combination, 0x7000 to 0x7FFF, as the log shows it.
    static int hotkeyIdentifier(const HotkeyCode &key);

private:
    std::unique_ptr<IHotkeyGrabber> m_grabber;
    QMap<HotkeyCode, Callback> m_callbacks;
};
