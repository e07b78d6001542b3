#pragma once

#include "classroom/seat/standin/StandInCalls.h"

#include <QObject>

#include <atomic>
#include <vector>

// Stand-in for the received-files list: its loading flag and the reception round hooks.
class FileReceiveModule : public QObject, public StandInCalls
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool fileInitializing() const { return initializing.load(); }
    void Begin(const std::vector<quint32> &fileIds, quint32 number)
    {
        note(QStringLiteral("Begin %1 %2").arg(fileIds.size()).arg(number));
    }
    void End() { note(QStringLiteral("End")); }
    std::atomic<bool> initializing{false};
};
