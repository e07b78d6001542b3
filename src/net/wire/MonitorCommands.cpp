#include "net/wire/MonitorCommands.h"

#include "net/wire/WireCursor.h"

bool MonitorRequestCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u16(port);
    return finishWrite(w);
}

bool MonitorRequestCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u16(port);
}

bool MonitorMouseMoveCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.f32(xRate);
    w.f32(yRate);
    return finishWrite(w);
}

bool MonitorMouseMoveCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.f32(xRate) && r.f32(yRate);
}

bool MonitorMouseClickCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    uint8_t flags = 0;
    setBit(&flags, 1, isLeft);
    setBit(&flags, 2, isDown);
    WireWriter w(data, length, 8);
    w.u8(flags);
    w.f32(xRate);
    w.f32(yRate);
    return finishWrite(w);
}

bool MonitorMouseClickCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    quint8 flags = 0;
    r.u8(flags);
    isLeft = getBit(&flags, 1);
    isDown = getBit(&flags, 2);
    return r.f32(xRate) && r.f32(yRate);
}

bool MonitorKeyboardCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    uint8_t flags = 0;
    setBit(&flags, 1, isDown);
    setBit(&flags, 2, ctrl);
    setBit(&flags, 3, shift);
    setBit(&flags, 4, alt);
    WireWriter w(data, length, 8);
    w.u8(flags);
    w.u32(key);
    return finishWrite(w);
}

bool MonitorKeyboardCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    quint8 flags = 0;
    r.u8(flags);
    isDown = getBit(&flags, 1);
    ctrl = getBit(&flags, 2);
    shift = getBit(&flags, 3);
    alt = getBit(&flags, 4);
    return r.u32(key);
}
