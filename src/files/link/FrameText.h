#pragma once

#include "net/link/FrameRecord.h"
#include "net/wire/TypeHeadData.h"

#include <QByteArray>
#include <QString>

// How both ends of the file link read a frame's type and show a digest in their logs and checks.
namespace FileLink {

inline quint8 frameType(const FrameRecord &frame)
{
    return TypeHeadData::typeOf(frame.data[0]);
}

inline QString hexOf(const uint8_t *bytes, int n)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), n).toHex());
}

} // namespace FileLink
