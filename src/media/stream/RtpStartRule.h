#pragma once

#include <QtGlobal>

// When a received stream's player starts its media clock, and at which place. Sound starts once it
// has the lead a lost packet needs to be repaired in time (the store's depth), counted once: from
// the arrival of the first sound, or from the sound that already waits behind it when the store held
// the first packets back for as long and handed them out together. Sound without pictures, or
// pictures without sound, wait a little for the other, longer when its store holds some already.
// A running player starts again by the same rule after a stretch it no longer held (RtpStartOver).
// Times of arrival and now in ms of the player's own clock; places in ms of the media timeline.
class RtpStartRule
{
public:
    // How long a stream waits for the other one when the other's store holds packets already, and
    // when it holds none.
    static constexpr qint64 OtherStoredWaitMs = 500;
    static constexpr qint64 OtherAbsentWaitMs = 200;

    // What the player knows when it looks.
    struct Seen
    {
        qint64 nowMs = 0;
        qint64 firstPictureMs = -1; // when the first picture was decoded; -1: none came yet
        qint64 firstSoundMs = -1;
        bool pictureWaiting = false; // a decoded picture waits to be shown, at picturePts
        double picturePts = 0;
        bool soundWaiting = false; // decoded sound waits to be played, from soundPts
        double soundPts = 0;
        double soundEndPts = -1; // where the newest decoded sound ends
        bool picturesStored = false; // the picture store holds packets
        bool soundStored = false;
    };

    struct Start
    {
        bool now = false; // start the clock now, at `at`
        double at = 0;
        // Otherwise: look again in this many ms at the latest; -1 when only new input can start it.
        qint64 inMs = -1;
    };

    static Start decide(const Seen &seen, qint64 leadMs);
};
