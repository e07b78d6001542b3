#include "app/SessionPictureActivities.h"

#include "classroom/central/distribution/FileDistributeModule.h"
#include "classroom/central/activities/ResponderModule.h"
#include "classroom/central/activities/TrueOrFalseModule.h"
#include "classroom/central/activities/VoteModule.h"
#include "net/link/SeatHostWorker.h"

SessionPictureActivities::SessionPictureActivities(SeatHostWorker *seatHost, FileDistributeModule *distribution,
                                                   ResponderModule *responder, VoteModule *vote,
                                                   TrueOrFalseModule *trueOrFalse)
    : m_seatHost(seatHost), m_distribution(distribution), m_responder(responder), m_vote(vote),
      m_trueOrFalse(trueOrFalse)
{
}

bool SessionPictureActivities::isSessionRunning() const { return m_seatHost->isSessionRunning(); }
bool SessionPictureActivities::isDistributionShown() const { return m_distribution->displayed(); }
void SessionPictureActivities::distributionEnter(bool checkToFinish) { m_distribution->enter(checkToFinish); }
void SessionPictureActivities::distributionFileAppend(const QString &path) { m_distribution->fileAppend(path); }
void SessionPictureActivities::responderStart(const QString &imagePath) { m_responder->start(imagePath); }
void SessionPictureActivities::voteInit(const QString &imagePath) { m_vote->init(imagePath); }
void SessionPictureActivities::trueOrFalseInit(const QString &imagePath) { m_trueOrFalse->init(imagePath); }
