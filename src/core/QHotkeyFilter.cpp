#include "core/QHotkeyFilter.h"

#include "platform/IHotkeyGrabber.h"

#include <QDebug>

QHotkeyFilter::QHotkeyFilter() : QHotkeyFilter(createSystemHotkeyGrabber())
{
}

QHotkeyFilter::QHotkeyFilter(std::unique_ptr<IHotkeyGrabber> grabber) : m_grabber(std::move(grabber))
{
}

QHotkeyFilter::~QHotkeyFilter() = default;

int QHotkeyFilter::hotkeyIdentifier(const HotkeyCode &key)
{
    return int(((key.virtualKey ^ (key.modifiers << 8)) & 0xFFF) | 0x7000);
}

void QHotkeyFilter::registerHotkey(const HotkeyCode &key, Callback callback)
{
    if (m_callbacks.contains(key))
        return;
    m_callbacks.insert(key, std::move(callback));
    const bool grabbed = m_grabber->grab(key.virtualKey, key.modifiers);
    qDebug() << "registerHotkey" << Qt::hex << hotkeyIdentifier(key) << Qt::dec << grabbed;
}

void QHotkeyFilter::unregisterHotkey(const HotkeyCode &key)
{
    if (m_callbacks.remove(key) == 0)
        return;
    m_grabber->ungrab(key.virtualKey, key.modifiers);
}

bool QHotkeyFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result);
    HotkeyCode key;
    if (!m_grabber->hotkeyOf(eventType, message, &key.virtualKey, &key.modifiers))
        return false;
    // A copy: the callback may change the registrations, its own included.
    const Callback callback = m_callbacks.value(key);
    if (callback)
        callback();
    return false;
}
