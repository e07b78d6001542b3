#pragma once

#include "board/whiteboard/IWhiteboardActivities.h"

#include <QStringList>

// Stands in for the central session's activity modules and file distribution: records what the
// whiteboard hands over, as "kind path".
class RecordingWhiteboardActivities : public IWhiteboardActivities
{
public:
    bool running = false;
    QStringList calls;

    bool sessionRunning() const override { return running; }
    void startResponder(const QString &path) override { calls << QStringLiteral("responder ") + path; }
    void startVote(const QString &path) override { calls << QStringLiteral("vote ") + path; }
    void startTrueOrFalse(const QString &path) override { calls << QStringLiteral("trueOrFalse ") + path; }
    void distribute(const QString &path) override { calls << QStringLiteral("distribute ") + path; }
};
