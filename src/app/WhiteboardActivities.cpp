#include "app/WhiteboardActivities.h"

#include "classroom/central/distribution/FileDistributeModule.h"
#include "classroom/central/activities/ResponderModule.h"
#include "classroom/central/activities/TrueOrFalseModule.h"
#include "classroom/central/activities/VoteModule.h"
#include "net/link/SeatHostWorker.h"

bool WhiteboardActivities::sessionRunning() const
{
    return m_seatHost && m_seatHost->isSessionRunning();
}

void WhiteboardActivities::startResponder(const QString &picturePath)
{
    m_responder->start(picturePath);
}

void WhiteboardActivities::startVote(const QString &picturePath)
{
    m_vote->init(picturePath);
}

void WhiteboardActivities::startTrueOrFalse(const QString &picturePath)
{
    m_trueOrFalse->init(picturePath);
}

void WhiteboardActivities::distribute(const QString &filePath)
{
    if (!m_distribution->displayed())
        m_distribution->enter(true);
    m_distribution->fileAppend(filePath);
}
