#pragma once

#include <QtGlobal>

#include <functional>

// Monotonic milliseconds for the link's silence and keep-alive timing. Tests hand the link worker
// a clock of their own so that 12 s and 25 s pass without waiting.
using LinkClock = std::function<qint64()>;

// The process's monotonic clock (the default of every link).
LinkClock monotonicLinkClock();
