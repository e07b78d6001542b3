#pragma once

#include <cstddef>

// Packet buffers of the media streams. Every packet buffer comes from here so that the parity
// regions (byte 30 of each packet) share one alignment, which the region code of the erasure coder
// needs for its fast path. The blocks are released with free().
namespace RtpMemory {

// A zero-filled block of at least size bytes, 16-byte aligned; null when size <= 0 or on failure.
unsigned char *allocZeroed(int size);
// Same without clearing.
unsigned char *alloc(int size);

} // namespace RtpMemory
