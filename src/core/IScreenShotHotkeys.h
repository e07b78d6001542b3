#pragma once

// What the shortcut settings page needs of the screen-shot module: to register its snip and paste
// shortcuts again from the settings file after they were saved.
class IScreenShotHotkeys
{
public:
    virtual ~IScreenShotHotkeys() = default;
    virtual void registerHotkeys() = 0;
};
