#pragma once

#include "board/tools/IPictureActivities.h"

#include <QStringList>

// Test double of the class session as the screen tools see it: a session flag, the distribution
// on screen or not, and every hand-over recorded as one line ("enter 1", "fileAppend <path>",
// "responder <path>", "vote <path>", "trueOrFalse <path>").
class RecordingPictureActivities : public IPictureActivities
{
public:
    bool running = false;
    bool distributionShown = false;
    QStringList calls;

    bool isSessionRunning() const override { return running; }
    bool isDistributionShown() const override { return distributionShown; }
    void distributionEnter(bool checkToFinish) override { calls << QStringLiteral("enter %1").arg(checkToFinish); }
    void distributionFileAppend(const QString &path) override { calls << QStringLiteral("fileAppend ") + path; }
    void responderStart(const QString &imagePath) override { calls << QStringLiteral("responder ") + imagePath; }
    void voteInit(const QString &imagePath) override { calls << QStringLiteral("vote ") + imagePath; }
    void trueOrFalseInit(const QString &imagePath) override { calls << QStringLiteral("trueOrFalse ") + imagePath; }
};
