#pragma once

#include <QtGlobal>

// Stream identifiers (RTP SSRC) the central chooses for its streams. 0 is never one: a receive
// driver or a report that carries 0 means "no stream".
namespace StreamIdentity {

// A fresh random identifier.
quint32 fresh();
// The identifier after `previous`: a small random step ahead (1..16), passing over 0.
quint32 next(quint32 previous);

} // namespace StreamIdentity
