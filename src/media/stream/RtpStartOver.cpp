#include "media/stream/RtpStartOver.h"

#include <algorithm>
#include <cmath>

bool RtpStartOver::played(const Turn &turn)
{
    if (m_phase != Phase::Playing)
        return false;
    if (turn.wrote || !turn.soundWaiting) {
        m_heldSinceMs = -1;
    } else if (turn.heldByClock) {
        // Sound after a hole in what was written, waiting for the clock while nothing is written:
        // the output plays out what it holds, or keeps it. Sound that follows on what was written
        // waits only for the output to play what it holds.
        const bool afterHole = turn.writtenBefore && turn.nextPts - turn.writtenEndPts >= FollowsOnMs;
        if (!afterHole)
            m_heldSinceMs = -1;
        else if (m_heldSinceMs < 0)
            m_heldSinceMs = turn.nowMs;
    }
    // Otherwise the sound waits for room in the output, which is not dry: as it was.
    if (m_heldSinceMs < 0 || turn.nowMs - m_heldSinceMs < m_leadMs)
        return false;
    m_phase = Phase::Dropping;
    m_fromPts = turn.writtenEndPts;
    m_heldSinceMs = -1;
    return true;
}

bool RtpStartOver::dropped(int packetsWaiting)
{
    if (m_phase != Phase::Dropping)
        return false;
    if (packetsWaiting >= 0 && packetsWaiting > int(m_leadMs / m_packetMs))
        return false;
    m_phase = Phase::Waiting;
    return true;
}

qint64 RtpStartOver::restarted(double at)
{
    m_phase = Phase::Playing;
    return std::max<qint64>(0, std::llround(at - m_fromPts));
}
