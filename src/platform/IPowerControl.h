#pragma once

// Forced shutdown or restart of the machine.
class IPowerControl
{
public:
    virtual ~IPowerControl() = default;
    // Shuts the machine down (reboot false) or restarts it (reboot true). Callers ignore the
    // result, as the desktop call never reported success either; it is false in every case.
    virtual bool exitWindows(bool reboot) = 0;
};
