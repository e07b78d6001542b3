#include "net/wire/CameraCommands.h"

#include "net/wire/WireCursor.h"

bool CameraReportCommand::write()
{
    if (names.size() > 0xFFFF || positions.size() != names.size())
        return failWrite();
    qint64 size = 10 + qint64(positions.size());
    for (const TextStream &name : names) {
        if (!name.isValid())
            return failWrite();
        size += name.size();
    }
    if (!beginWrite(size))
        return false;
    WireWriter w(data, length, 8);
    w.u16(static_cast<quint32>(names.size()));
    for (const TextStream &name : names)
        w.text(name);
    for (quint8 p : positions)
        w.u8(p);
    return finishWrite(w);
}

bool CameraReportCommand::read()
{
    names.clear();
    positions.clear();
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    quint16 k = 0;
    // Each entry needs at least its 2-byte count and its position byte.
    if (!r.u16(k) || !r.has(3 * qint64(k)))
        return false;
    names.resize(k);
    for (TextStream &name : names) {
        if (!r.text(name))
            return false;
    }
    if (!r.has(k))
        return false;
    positions.resize(k);
    return r.bytes(positions.data(), k);
}

bool CameraRequestCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u16(port);
    w.u8(cameraIndex);
    w.u8(cameraPosition);
    return finishWrite(w);
}

bool CameraRequestCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u16(port) && r.u8(cameraIndex) && r.u8(cameraPosition);
}

bool CameraFocusCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u32(x);
    w.u32(y);
    w.u32(width);
    w.u32(height);
    return finishWrite(w);
}

bool CameraFocusCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(x) && r.u32(y) && r.u32(width) && r.u32(height);
}
