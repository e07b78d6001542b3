#pragma once

#include "board/whiteboard/IWhiteboardActivities.h"

class ResponderModule;
class SeatHostWorker;
class TrueOrFalseModule;
class VoteModule;

// The whiteboard's pictures handed to the central session: the rounds open with the picture through
// the activity modules. File distribution is not built yet: a picture meant for the seats is only
// saved, with one log line.
class WhiteboardActivities : public IWhiteboardActivities
{
public:
    WhiteboardActivities(SeatHostWorker *seatHost, ResponderModule *responder, VoteModule *vote,
                         TrueOrFalseModule *trueOrFalse)
        : m_seatHost(seatHost), m_responder(responder), m_vote(vote), m_trueOrFalse(trueOrFalse)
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
};
