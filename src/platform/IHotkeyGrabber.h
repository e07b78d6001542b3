#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

// System-wide key grabs for the global hot keys. Keys are named by the desktop platform's
// virtual-key codes and modifier bits (1 Alt, 2 Control, 4 Shift, 8 the logo key), whatever the
// windowing system underneath calls them.
class IHotkeyGrabber
{
public:
    virtual ~IHotkeyGrabber() = default;

    // Asks the system to deliver the combination to this process wherever the focus is. False when
    // the key is not known here or the system refused (another program holds it).
    virtual bool grab(quint32 virtualKey, quint32 modifiers) = 0;
    virtual void ungrab(quint32 virtualKey, quint32 modifiers) = 0;
    // Reads a native event as the application's native event filter receives it: true, with the
    // combination, when it is the press of a grabbed combination.
    virtual bool hotkeyOf(const QByteArray &eventType, void *message, quint32 *virtualKey, quint32 *modifiers) = 0;
};

// The grabber of the windowing system the application runs on; one that grabs nothing when the
// application has no X11 connection (offscreen, Wayland).
std::unique_ptr<IHotkeyGrabber> createSystemHotkeyGrabber();
