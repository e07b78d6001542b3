#pragma once

#include "platform/IHotkeyGrabber.h"

#include <QMap>
#include <QPair>

struct xcb_connection_t;

// Key grabs on the X11 root window through the application's own xcb connection, so that the key
// presses arrive in Qt's event stream and reach the native event filter. Every combination is
// grabbed four times, with and without CapsLock and NumLock, so that it fires whatever their state.
class XcbHotkeyGrabber : public IHotkeyGrabber
{
public:
    // Borrows the connection; it must outlive the grabber.
    XcbHotkeyGrabber(xcb_connection_t *connection, quint32 rootWindow);

    bool grab(quint32 virtualKey, quint32 modifiers) override;
    void ungrab(quint32 virtualKey, quint32 modifiers) override;
    bool hotkeyOf(const QByteArray &eventType, void *message, quint32 *virtualKey, quint32 *modifiers) override;

    // The X keysym of a virtual-key code, 0 for codes without one here.
    static quint32 keysymOfVirtualKey(quint32 virtualKey);
    // X modifier mask of the platform modifier bits, and back (lock keys and unknown bits dropped).
    static quint16 xModifiersOf(quint32 modifiers);
    static quint32 modifiersOfX(quint16 xModifiers);

private:
    quint8 keycodeOf(quint32 keysym);
    quint16 numLockMask();
    QList<quint16> lockVariants();

    xcb_connection_t *m_connection;
    quint32 m_root;
    quint16 m_numLockMask = 0;
    // (X keycode, X modifiers without lock keys) of each grab -> (virtual key, modifier bits).
    QMap<QPair<quint8, quint16>, QPair<quint32, quint32>> m_grabbed;
};
