#pragma once

// Told, in the GUI thread, after every info query of AppGlobal.
class IAppObserver
{
public:
    virtual ~IAppObserver() = default;
    virtual void appInfoChanged() = 0;
};
