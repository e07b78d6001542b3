#include "platform/XTestInputInjector.h"

#include "platform/VirtualKeys.h"

#include <QDebug>
#include <QPoint>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace {

struct InjectedKey
{
    quint32 virtualKey;
    unsigned long keySym;
};

constexpr InjectedKey InjectedNamedKeys[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab},       {0x0D, XK_Return},    {0x10, XK_Shift_L},
    {0x11, XK_Control_L}, {0x12, XK_Alt_L},     {0x14, XK_Caps_Lock}, {0x1B, XK_Escape},
    {0x20, XK_space},     {0x21, XK_Prior},     {0x22, XK_Next},      {0x23, XK_End},
    {0x24, XK_Home},      {0x25, XK_Left},      {0x26, XK_Up},        {0x27, XK_Right},
    {0x28, XK_Down},      {0x2D, XK_Insert},    {0x2E, XK_Delete},    {0x5B, XK_Super_L},
    {0xA0, XK_Shift_L},   {0xA1, XK_Shift_R},   {0xA2, XK_Control_L}, {0xA3, XK_Control_R},
    {0xA4, XK_Alt_L},     {0xA5, XK_Alt_R},     {0xBA, XK_semicolon}, {0xBB, XK_equal},
    {VirtualKeys::Comma, XK_comma},             {VirtualKeys::CommaLegacy, XK_comma},
    {0xBD, XK_minus},     {0xBE, XK_period},    {0xBF, XK_slash},     {0xC0, XK_grave},
    {0xDB, XK_bracketleft}, {0xDC, XK_backslash}, {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

} // namespace

XTestInputInjector::XTestInputInjector(const QByteArray &displayName) : m_displayName(displayName)
{
}

XTestInputInjector::~XTestInputInjector()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_display)
        XCloseDisplay(m_display);
}

QPoint XTestInputInjector::pixelOf(float xRate, float yRate, const QSize &screen)
{
    auto axis = [](float rate, int span) {
        if (span <= 0 || !std::isfinite(rate))
            return 0;
        const double pixel = std::trunc(double(rate) * span);
        return int(std::clamp(pixel, 0.0, double(span - 1)));
    };
    return QPoint(axis(xRate, screen.width()), axis(yRate, screen.height()));
}

unsigned long XTestInputInjector::keySymOf(quint32 virtualKey)
{
    if ((virtualKey >= 0x30 && virtualKey <= 0x39))
        return XK_0 + (virtualKey - 0x30);
    if (virtualKey >= 0x41 && virtualKey <= 0x5A)
        return XK_a + (virtualKey - 0x41);
    if (virtualKey >= 0x70 && virtualKey <= 0x7B)
        return XK_F1 + (virtualKey - 0x70);
    for (const InjectedKey &pair : InjectedNamedKeys) {
        if (pair.virtualKey == virtualKey)
            return pair.keySym;
    }
    return 0;
}

bool XTestInputInjector::ready()
{
    if (m_display)
        return true;
    if (m_failed)
        return false;
    m_failed = true;
    Display *display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (!display) {
        qWarning() << "remote input: no X display";
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        qWarning() << "remote input: the X server has no XTest";
        XCloseDisplay(display);
        return false;
    }
    m_display = display;
    m_failed = false;
    const int screen = DefaultScreen(display);
    m_screen = QSize(DisplayWidth(display, screen), DisplayHeight(display, screen));
    return true;
}

void XTestInputInjector::moveTo(float xRate, float yRate)
{
    const QPoint at = pixelOf(xRate, yRate, m_screen);
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), at.x(), at.y(), CurrentTime);
}

void XTestInputInjector::moveMouseAbsolute(float xRate, float yRate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ready())
        return;
    moveTo(xRate, yRate);
    XFlush(m_display);
}

void XTestInputInjector::sendMouseClick(float xRate, float yRate, bool isLeft, bool isDown)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ready())
        return;
    moveTo(xRate, yRate);
    XTestFakeButtonEvent(m_display, isLeft ? Button1 : Button3, isDown ? True : False, CurrentTime);
    XFlush(m_display);
}

void XTestInputInjector::sendKeyboardKey(quint32 virtualKey, bool isDown)
{
    const unsigned long keySym = keySymOf(virtualKey);
    if (keySym == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ready())
        return;
    const KeyCode code = XKeysymToKeycode(m_display, KeySym(keySym));
    if (code == 0)
        return;
    XTestFakeKeyEvent(m_display, code, isDown ? True : False, CurrentTime);
    XFlush(m_display);
}

void XTestInputInjector::moveMouseHorizontally(int dx)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ready())
        return;
    XTestFakeRelativeMotionEvent(m_display, dx, 0, CurrentTime);
    XFlush(m_display);
}

void XTestInputInjector::moveMouseVertically(int dy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ready())
        return;
    XTestFakeRelativeMotionEvent(m_display, 0, dy, CurrentTime);
    XFlush(m_display);
}
