#pragma once

#include "board/tools/IPictureActivities.h"

class FileDistributeModule;
class ResponderModule;
class SeatHostWorker;
class TrueOrFalseModule;
class VoteModule;

// The screen tools' road to the class session: the control-link server says whether a session
// runs and which activity is on; the pictures go to the distribution and question modules.
class SessionPictureActivities : public IPictureActivities
{
public:
    SessionPictureActivities(SeatHostWorker *seatHost, FileDistributeModule *distribution, ResponderModule *responder,
                             VoteModule *vote, TrueOrFalseModule *trueOrFalse);

    bool isSessionRunning() const override;
    bool isDistributionShown() const override;
    void distributionEnter(bool checkToFinish) override;
    void distributionFileAppend(const QString &path) override;
    void responderStart(const QString &imagePath) override;
    void voteInit(const QString &imagePath) override;
    void trueOrFalseInit(const QString &imagePath) override;

private:
    SeatHostWorker *m_seatHost;
    FileDistributeModule *m_distribution;
    ResponderModule *m_responder;
    VoteModule *m_vote;
    TrueOrFalseModule *m_trueOrFalse;
};
