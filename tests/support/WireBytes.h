#pragma once

#include <QByteArray>

#include <cstdint>

// The bytes of a QByteArray as the parsers take them, and hex literals ("0a 1b ...", spaces
// allowed) for expected wire bytes.
inline const uint8_t *u8(const QByteArray &a)
{
    return reinterpret_cast<const uint8_t *>(a.constData());
}

inline QByteArray hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}
