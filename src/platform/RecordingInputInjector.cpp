#include "platform/RecordingInputInjector.h"

void RecordingInputInjector::moveMouseAbsolute(float xRate, float yRate)
{
    record(QStringLiteral("move %1 %2").arg(double(xRate)).arg(double(yRate)));
}

void RecordingInputInjector::sendMouseClick(float xRate, float yRate, bool isLeft, bool isDown)
{
    record(QStringLiteral("click %1 %2 %3 %4")
               .arg(double(xRate))
               .arg(double(yRate))
               .arg(isLeft ? QStringLiteral("left") : QStringLiteral("right"))
               .arg(isDown ? QStringLiteral("down") : QStringLiteral("up")));
}

void RecordingInputInjector::sendKeyboardKey(quint32 virtualKey, bool isDown)
{
    record(QStringLiteral("key %1 %2").arg(virtualKey).arg(isDown ? QStringLiteral("down") : QStringLiteral("up")));
}

QStringList RecordingInputInjector::calls() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
}

void RecordingInputInjector::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    lines.clear();
}

void RecordingInputInjector::record(const QString &line)
{
    std::lock_guard<std::mutex> lock(mutex);
    lines << line;
}
