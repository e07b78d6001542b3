#pragma once

#include <QString>
#include <QtGlobal>

// What a start of a seat's own stream asks of the seat (the desktop monitor's 21 with state 0, the
// camera's 172 with a camera): the payload size, the bitrate factor and where to send. They come
// from the network, so a seat follows them only within what the program itself sends.
namespace StreamStart {

// The largest bitrate factor followed; the central sends 1.5 or 2.
constexpr float MaxBitrateFactor = 8.0f;

// 224.0.0.0/4 (first octet in the high byte).
bool isGroup(quint32 address);
// "%1.%2.%3.%4", most significant byte first.
QString addressText(quint32 address);
// Null when the values may be followed; else what is wrong, for the log. A group of 0 means the
// central's own port.
const char *fault(quint16 payloadSize, float factor, quint32 group);

} // namespace StreamStart
