#pragma once

#include "platform/IInputInjector.h"

#include <QStringList>

#include <mutex>

// Stand-in until the XTest layer exists: touches no display and only records each call as one
// line ("move x y", "click x y left|right down|up", "key code down|up"), so that what a remote
// keyboard and mouse would have done can be checked.
class RecordingInputInjector : public IInputInjector
{
public:
    void moveMouseAbsolute(float xRate, float yRate) override;
    void sendMouseClick(float xRate, float yRate, bool isLeft, bool isDown) override;
    void sendKeyboardKey(quint32 virtualKey, bool isDown) override;

    QStringList calls() const;
    void clear();

private:
    void record(const QString &line);

    mutable std::mutex mutex;
    QStringList lines;
};
