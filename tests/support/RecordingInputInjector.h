#pragma once

#include "platform/IInputInjector.h"

#include <QString>
#include <QStringList>

#include <mutex>

// Test double of the input layer: touches no display and only records each call as one line
// ("move x y", "click x y left|right down|up", "key code down|up"), so that what a remote keyboard
// and mouse would have done can be checked. Safe to call from the link thread.
class RecordingInputInjector : public IInputInjector
{
public:
    void moveMouseAbsolute(float xRate, float yRate) override
    {
        record(QStringLiteral("move %1 %2").arg(double(xRate)).arg(double(yRate)));
    }
    void sendMouseClick(float xRate, float yRate, bool isLeft, bool isDown) override
    {
        record(QStringLiteral("click %1 %2 %3 %4")
                   .arg(double(xRate))
                   .arg(double(yRate))
                   .arg(isLeft ? QStringLiteral("left") : QStringLiteral("right"))
                   .arg(isDown ? QStringLiteral("down") : QStringLiteral("up")));
    }
    void sendKeyboardKey(quint32 virtualKey, bool isDown) override
    {
        record(QStringLiteral("key %1 %2").arg(virtualKey).arg(isDown ? QStringLiteral("down") : QStringLiteral("up")));
    }

    QStringList calls() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }

private:
    void record(const QString &line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines << line;
    }

    mutable std::mutex mutex; // guards lines
    QStringList lines;
};
