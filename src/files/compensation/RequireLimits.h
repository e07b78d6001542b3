#pragma once

#include <QtGlobal>

// The waits of one fetch over the compensation link, in milliseconds of the fetch's clock. The
// defaults are the link's; tests hand in shorter ones, or a clock of their own, so that a silent
// or stalled peer is shown without waiting for it.
struct RequireLimits
{
    // Connecting to the peer.
    qint64 connectWaitMs = 3000;
    // No frame at all (keep-alives count) from the peer: the link is given up.
    qint64 overtimeMs = 20000;
    // Nothing written for this long: a keep-alive frame goes out.
    qint64 keepAliveMs = 10000;
    // Requests are outstanding and neither a data nor an end command came for this long, while
    // the peer's keep-alives keep the link itself alive: the fetch is given up, so a peer that
    // holds a request open forever cannot stall the file (the task stays for another peer).
    qint64 answerWaitMs = 60000;
    // The supervision slice of the worker's thread.
    int sliceMs = 100;
};
