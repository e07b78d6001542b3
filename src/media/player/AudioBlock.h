#pragma once

#include <QtGlobal>

// One slice of a PCM chunk offered to the sound sink and, once accepted, kept by the media clock
// until it has been heard.
struct AudioBlock
{
    double pts = 0;      // ms
    int samples = 0;     // per channel
    qint64 durationUs = 0;
    int bytes = 0;
};
