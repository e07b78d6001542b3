#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

// A random IPv4 multicast group for a distribution round or a media stream: first byte 224..238,
// third byte 2..255, within 224.0.2.0..238.255.255.255 and never the discovery group. Writes
// the four bytes into `out` and returns them as a big-endian u32. Two calls in the same second
// seed the generator differently.
quint32 randomMulticastAddress(uint8_t *out);

// "%1.%2.%3.%4"
QString multicastAddressText(const uint8_t *bytes);
