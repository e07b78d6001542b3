#pragma once

#include <QtGlobal>

// Stream identifiers (RTP SSRC) the central chooses for its streams. 0 is never one: a receive
// driver or a report that carries 0 means "no stream".
namespace StreamIdentity {

// How the identifiers of one kind of stream follow each other: the next one is 1..step ahead of the
// one before, which counts as 0 once it is above `restartAbove`, so the count never wraps onto 0.
struct Steps
{
    quint32 step;
    quint32 restartAbove;
};
// Desktop and camera watches: 1..100 ahead, restarting above 2^32 - 101.
constexpr Steps Watch{100, 4294967195u};
// The live video's sessions: 1..10 ahead, restarting above 2^32 - 11.
constexpr Steps LiveVideo{10, 4294967285u};

// A fresh random identifier.
quint32 fresh();
// The identifier after `previous`.
quint32 next(quint32 previous, Steps steps);

} // namespace StreamIdentity
