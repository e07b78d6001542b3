#pragma once

#include "platform/IHotkeyGrabber.h"

#include <QStringList>

// Test double of the key-grab layer: grabs nothing, records "grab key mods" / "ungrab key mods",
// and reads a FakeHotkeyEvent of type "fake" as the press of its combination.
struct FakeHotkeyEvent
{
    quint32 virtualKey;
    quint32 modifiers;
};

class RecordingHotkeyGrabber : public IHotkeyGrabber
{
public:
    explicit RecordingHotkeyGrabber(QStringList *log) : m_log(log) {}

    bool grab(quint32 virtualKey, quint32 modifiers) override
    {
        m_log->append(QStringLiteral("grab %1 %2").arg(virtualKey).arg(modifiers));
        return true;
    }
    void ungrab(quint32 virtualKey, quint32 modifiers) override
    {
        m_log->append(QStringLiteral("ungrab %1 %2").arg(virtualKey).arg(modifiers));
    }
    bool hotkeyOf(const QByteArray &eventType, void *message, quint32 *virtualKey, quint32 *modifiers) override
    {
        if (eventType != "fake")
            return false;
        const auto *event = static_cast<const FakeHotkeyEvent *>(message);
        *virtualKey = event->virtualKey;
        *modifiers = event->modifiers;
        return true;
    }

private:
    QStringList *m_log;
};
