#include "platform/XcbHotkeyGrabber.h"

#include <QDebug>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

constexpr quint32 ModAlt = 1;
constexpr quint32 ModControl = 2;
constexpr quint32 ModShift = 4;
constexpr quint32 ModWin = 8;

struct KeysymPair
{
    quint32 virtualKey;
    quint32 keysym;
};

// The named keys and the punctuation of a US keyboard; letters, digits and F-keys are computed.
constexpr KeysymPair HotkeyNamedKeys[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab},      {0x0D, XK_Return},      {0x13, XK_Pause},
    {0x14, XK_Caps_Lock}, {0x1B, XK_Escape},   {0x20, XK_space},       {0x21, XK_Prior},
    {0x22, XK_Next},      {0x23, XK_End},      {0x24, XK_Home},        {0x25, XK_Left},
    {0x26, XK_Up},        {0x27, XK_Right},    {0x28, XK_Down},        {0x2C, XK_Print},
    {0x2D, XK_Insert},    {0x2E, XK_Delete},   {0xBA, XK_semicolon},   {0xBB, XK_equal},
    {0xBC, XK_comma},     {0xBD, XK_minus},    {0xBE, XK_period},      {0xBF, XK_slash},
    {0xC0, XK_grave},     {0xDB, XK_bracketleft}, {0xDC, XK_backslash}, {0xDD, XK_bracketright},
    {0xDE, XK_apostrophe}, {0xE2, XK_comma},
};

// Grabs nothing: the application has no X11 connection.
class NoHotkeyGrabber : public IHotkeyGrabber
{
public:
    bool grab(quint32, quint32) override { return false; }
    void ungrab(quint32, quint32) override {}
    bool hotkeyOf(const QByteArray &, void *, quint32 *, quint32 *) override { return false; }
};

} // namespace

std::unique_ptr<IHotkeyGrabber> createSystemHotkeyGrabber()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto *native = QGuiApplication::platformNativeInterface();
        auto *connection = native ? static_cast<xcb_connection_t *>(
                               native->nativeResourceForIntegration(QByteArrayLiteral("connection")))
                                  : nullptr;
        if (connection && !xcb_connection_has_error(connection)) {
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
            if (screen)
                return std::make_unique<XcbHotkeyGrabber>(connection, screen->root);
        }
    }
    qDebug() << "hotkey: no X11 connection, global hot keys are off";
    return std::make_unique<NoHotkeyGrabber>();
}

XcbHotkeyGrabber::XcbHotkeyGrabber(xcb_connection_t *connection, quint32 rootWindow)
    : m_connection(connection), m_root(rootWindow)
{
}

quint32 XcbHotkeyGrabber::keysymOfVirtualKey(quint32 virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    if (virtualKey >= 0x70 && virtualKey <= 0x7B)
        return XK_F1 + (virtualKey - 0x70);
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return XK_KP_0 + (virtualKey - 0x60);
    for (const KeysymPair &pair : HotkeyNamedKeys) {
        if (pair.virtualKey == virtualKey)
            return pair.keysym;
    }
    return 0;
}

quint16 XcbHotkeyGrabber::xModifiersOf(quint32 modifiers)
{
    quint16 x = 0;
    if (modifiers & ModAlt)
        x |= XCB_MOD_MASK_1;
    if (modifiers & ModControl)
        x |= XCB_MOD_MASK_CONTROL;
    if (modifiers & ModShift)
        x |= XCB_MOD_MASK_SHIFT;
    if (modifiers & ModWin)
        x |= XCB_MOD_MASK_4;
    return x;
}

quint32 XcbHotkeyGrabber::modifiersOfX(quint16 xModifiers)
{
    quint32 modifiers = 0;
    if (xModifiers & XCB_MOD_MASK_1)
        modifiers |= ModAlt;
    if (xModifiers & XCB_MOD_MASK_CONTROL)
        modifiers |= ModControl;
    if (xModifiers & XCB_MOD_MASK_SHIFT)
        modifiers |= ModShift;
    if (xModifiers & XCB_MOD_MASK_4)
        modifiers |= ModWin;
    return modifiers;
}

quint8 XcbHotkeyGrabber::keycodeOf(quint32 keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, xcb_keycode_t(first), quint8(count)), nullptr);
    if (!reply)
        return 0;
    quint8 found = 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
    for (int i = 0; i < total && !found; ++i) {
        if (syms[i] == keysym && perCode > 0)
            found = quint8(first + i / perCode);
    }
    std::free(reply);
    return found;
}

quint16 XcbHotkeyGrabber::numLockMask()
{
    if (m_numLockMask)
        return m_numLockMask;
    m_numLockMask = XCB_MOD_MASK_2; // the usual place, when the mapping does not say otherwise
    const quint8 numLock = keycodeOf(XK_Num_Lock);
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (!reply)
        return m_numLockMask;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8 && numLock; ++modifier) {
        for (int k = 0; k < perModifier; ++k) {
            if (codes[modifier * perModifier + k] == numLock) {
                m_numLockMask = quint16(1 << modifier);
                modifier = 8;
                break;
            }
        }
    }
    std::free(reply);
    return m_numLockMask;
}

QList<quint16> XcbHotkeyGrabber::lockVariants()
{
    const quint16 numLock = numLockMask();
    return {0, XCB_MOD_MASK_LOCK, numLock, quint16(XCB_MOD_MASK_LOCK | numLock)};
}

bool XcbHotkeyGrabber::grab(quint32 virtualKey, quint32 modifiers)
{
    const quint32 keysym = keysymOfVirtualKey(virtualKey);
    const quint8 keycode = keysym ? keycodeOf(keysym) : 0;
    if (!keycode) {
        qDebug() << "hotkey: no key for" << virtualKey;
        return false;
    }
    const quint16 xModifiers = xModifiersOf(modifiers);
    bool ok = true;
    for (quint16 variant : lockVariants()) {
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, quint16(xModifiers | variant), keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            ok = false;
            std::free(error);
        }
    }
    if (!ok)
        qDebug() << "hotkey: held by another program" << virtualKey << modifiers;
    m_grabbed.insert(qMakePair(keycode, xModifiers), qMakePair(virtualKey, modifiers));
    return ok;
}

void XcbHotkeyGrabber::ungrab(quint32 virtualKey, quint32 modifiers)
{
    const quint32 keysym = keysymOfVirtualKey(virtualKey);
    const quint8 keycode = keysym ? keycodeOf(keysym) : 0;
    if (!keycode)
        return;
    const quint16 xModifiers = xModifiersOf(modifiers);
    for (quint16 variant : lockVariants())
        xcb_ungrab_key(m_connection, keycode, m_root, quint16(xModifiers | variant));
    xcb_flush(m_connection);
    m_grabbed.remove(qMakePair(keycode, xModifiers));
}

bool XcbHotkeyGrabber::hotkeyOf(const QByteArray &eventType, void *message, quint32 *virtualKey, quint32 *modifiers)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    const quint16 relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    const auto it = m_grabbed.constFind(qMakePair(quint8(press->detail), quint16(press->state & relevant)));
    if (it == m_grabbed.cend())
        return false;
    *virtualKey = it->first;
    *modifiers = it->second;
    return true;
}
