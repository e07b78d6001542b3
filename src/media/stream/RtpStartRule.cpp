#include "media/stream/RtpStartRule.h"

#include <algorithm>

namespace {

RtpStartRule::Start startIn(qint64 inMs, double at)
{
    RtpStartRule::Start start;
    start.now = inMs <= 0;
    start.at = at;
    start.inMs = start.now ? 0 : inMs;
    return start;
}

} // namespace

RtpStartRule::Start RtpStartRule::decide(const Seen &seen, qint64 leadMs)
{
    const bool pictures = seen.firstPictureMs >= 0;
    const bool sound = seen.firstSoundMs >= 0;
    if (pictures && sound && seen.pictureWaiting && seen.soundWaiting) {
        // The lead is there once the first sound came that long ago, or once as much sound waits
        // behind it: the store may have held the first packets back for as long (waiting for any
        // before them), and the lead would be counted twice.
        const qint64 waitingMs = qint64(seen.soundEndPts - seen.soundPts);
        return startIn(leadMs - std::max(seen.nowMs - seen.firstSoundMs, waitingMs),
                       std::min(seen.picturePts, seen.soundPts));
    }
    if (sound && !pictures && seen.soundWaiting) {
        const qint64 wait = seen.picturesStored ? OtherStoredWaitMs : OtherAbsentWaitMs;
        return startIn(std::max(wait, leadMs) + 1 - (seen.nowMs - seen.firstSoundMs), seen.soundPts);
    }
    if (pictures && !sound && seen.pictureWaiting) {
        const qint64 wait = seen.soundStored ? OtherStoredWaitMs : OtherAbsentWaitMs;
        return startIn(wait + 1 - (seen.nowMs - seen.firstPictureMs), seen.picturePts);
    }
    return Start();
}
