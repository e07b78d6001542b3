#pragma once

#include <QtGlobal>

// The system input calls a remote keyboard and mouse are executed through. Positions are
// fractions of the primary screen (0 to 1); keys are the desktop platform's virtual-key codes.
class IInputInjector
{
public:
    virtual ~IInputInjector() = default;

    virtual void moveMouseAbsolute(float xRate, float yRate) = 0;
    // The same absolute move, then one press or release of the left or right button.
    virtual void sendMouseClick(float xRate, float yRate, bool isLeft, bool isDown) = 0;
    virtual void sendKeyboardKey(quint32 virtualKey, bool isDown) = 0;
};
