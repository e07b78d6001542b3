#pragma once

#include "board/whiteboard/IWhiteboardActivities.h"

class FileDistributeModule;
class ResponderModule;
class SeatHostWorker;
class TrueOrFalseModule;
class VoteModule;

// The whiteboard's pictures handed to the central session: the rounds open with the picture through
// the activity modules; a picture meant for the seats joins the file distribution, which is shown
// first when it is not on screen yet.
class WhiteboardActivities : public IWhiteboardActivities
{
public:
    WhiteboardActivities(SeatHostWorker *seatHost, ResponderModule *responder, VoteModule *vote,
                         TrueOrFalseModule *trueOrFalse, FileDistributeModule *distribution)
        : m_seatHost(seatHost), m_responder(responder), m_vote(vote), m_trueOrFalse(trueOrFalse),
          m_distribution(distribution)
    {
    }

    bool sessionRunning() const override;
    void startResponder(const QString &picturePath) override;
    void startVote(const QString &picturePath) override;
    void startTrueOrFalse(const QString &picturePath) override;
    void distribute(const QString &filePath) override;

private:
    SeatHostWorker *m_seatHost;
    ResponderModule *m_responder;
    VoteModule *m_vote;
    TrueOrFalseModule *m_trueOrFalse;
    FileDistributeModule *m_distribution;
};
