#pragma once

#include <QtGlobal>

// Receives what a media player releases, on the player's thread. Times are on the observer
// timeline: they start near 0 and keep running across pauses and seeks.
class IMediaObserver
{
public:
    // A picture (packed I420) is released for presentation; data is valid only during the call.
    virtual void videoFrame(const unsigned char *data, int size, qint64 pts) = 0;
    // An audio slice was written to the sink; data is valid only during the call.
    virtual void audioFrame(const unsigned char *data, int length, qint64 pts) = 0;
    // No picture for longer than videoLimit: repeat the last one at pts.
    virtual void videoShown(qint64 pts) = 0;
    // No audio for longer than audioLimit.
    virtual void audioEnd() = 0;
    // Milliseconds; 0 or less switches the matching notice off.
    virtual int videoLimit() = 0;
    virtual int audioLimit() = 0;

protected:
    ~IMediaObserver() = default;
};
