#pragma once

#include "media/rtp/RtpConst.h"

#include <QtGlobal>

// 16-bit sequence order of the media streams: b is after a when it is ahead by 1 to 10001 modulo
// 65536. gap receives the count of numbers strictly between them (when b is not after a, the
// backward distance minus 1). The link layer offers the same rule as seqAfter; this local copy
// keeps the media records free of it until both meet.
namespace RtpSeq {

inline bool after(quint16 b, quint16 a, int &gap)
{
    const int ahead = quint16(b - a);
    if (ahead == 0) {
        gap = -1;
        return false;
    }
    if (ahead <= RtpConst::SeqAfterSpan) {
        gap = ahead - 1;
        return true;
    }
    gap = quint16(a - b) - 1;
    return false;
}

inline bool after(quint16 b, quint16 a)
{
    int gap = 0;
    return after(b, a, gap);
}

} // namespace RtpSeq
