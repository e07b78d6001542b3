#pragma once

#include "platform/IInputInjector.h"

#include <QByteArray>
#include <QPoint>
#include <QSize>

#include <mutex>

struct _XDisplay;

// Remote keyboard and mouse through the X server's XTest extension. The injector keeps a
// connection of its own, opened at the first call, so that the link thread never shares one with
// the GUI; every call is serialised. Without a display (or without XTest) the calls do nothing
// and one warning says why.
class XTestInputInjector : public IInputInjector
{
public:
    // An empty name means the display of the environment (DISPLAY).
    explicit XTestInputInjector(const QByteArray &displayName = QByteArray());
    ~XTestInputInjector() override;
    XTestInputInjector(const XTestInputInjector &) = delete;
    XTestInputInjector &operator=(const XTestInputInjector &) = delete;

    void moveMouseAbsolute(float xRate, float yRate) override;
    void sendMouseClick(float xRate, float yRate, bool isLeft, bool isDown) override;
    void sendKeyboardKey(quint32 virtualKey, bool isDown) override;
    // Relative pointer moves, for the snip tool's fine placement.
    void moveMouseHorizontally(int dx);
    void moveMouseVertically(int dy);

    // The pixel a rate pair lands on for a screen of this size: truncated toward zero and kept
    // inside the screen (a rate of 1 is the last pixel).
    static QPoint pixelOf(float xRate, float yRate, const QSize &screen);
    // The X key symbol of a virtual-key code, 0 when the code has none.
    static unsigned long keySymOf(quint32 virtualKey);

private:
    bool ready();
    void moveTo(float xRate, float yRate);

    std::mutex m_mutex; // guards every member below and each use of the connection
    QByteArray m_displayName;
    _XDisplay *m_display = nullptr;
    bool m_failed = false;
    QSize m_screen;
};
