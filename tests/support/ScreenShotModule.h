#pragma once

#include "core/ConfigHelper.h"
#include "core/IScreenShotHotkeys.h"
#include "core/QHotkeyFilter.h"

// Stand-in for the screen-shot module of the screen tools, with its hot-key registration as the
// screen tools define it: drop every listed key, then register the snip and the paste pair from
// the settings file when both numbers of a pair are non-zero. The actions only count.
class ScreenShotModule : public IScreenShotHotkeys
{
public:
    explicit ScreenShotModule(QHotkeyFilter *filter) : m_filter(filter) {}
    ~ScreenShotModule() override
    {
        for (const HotkeyCode &key : m_filter->hotkeys())
            m_filter->unregisterHotkey(key);
    }

    void registerHotkeys() override
    {
        for (const HotkeyCode &key : m_filter->hotkeys())
            m_filter->unregisterHotkey(key);
        using Key = ConfigHelper::SnipPasteInfoTypes;
        const auto config = ConfigHelper::of<Key>();
        const HotkeyCode snip{config->read(Key::SnipKey).toUInt(), config->read(Key::SnipModifiers).toUInt()};
        const HotkeyCode paste{config->read(Key::PasteKey).toUInt(), config->read(Key::PasteModifiers).toUInt()};
        if (snip.virtualKey && snip.modifiers)
            m_filter->registerHotkey(snip, [this] { ++snips; });
        if (paste.virtualKey && paste.modifiers)
            m_filter->registerHotkey(paste, [this] { ++pastes; });
    }

    int snips = 0;
    int pastes = 0;

private:
    QHotkeyFilter *m_filter;
};
