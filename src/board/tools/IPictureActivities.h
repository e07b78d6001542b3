#pragma once

#include <QString>

// What the screen tools need of the class session to hand a picture on: whether the central
// session runs, the file distribution activity (enter, add a file) and the three question
// activities that start from a picture. The program's composition provides it; without one the
// tools only copy and save.
class IPictureActivities
{
public:
    virtual ~IPictureActivities() = default;

    // The control-link server is started (a central session runs).
    virtual bool isSessionRunning() const = 0;
    // The file distribution activity is on screen already.
    virtual bool isDistributionShown() const = 0;
    // FileDistributeModule::enter(checkToFinish) and FileDistributeModule::fileAppend(path).
    virtual void distributionEnter(bool checkToFinish) = 0;
    virtual void distributionFileAppend(const QString &path) = 0;
    // ResponderModule::start, VoteModule::init, TrueOrFalseModule::init with a picture path.
    virtual void responderStart(const QString &imagePath) = 0;
    virtual void voteInit(const QString &imagePath) = 0;
    virtual void trueOrFalseInit(const QString &imagePath) = 0;
};
