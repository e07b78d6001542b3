#include "net/wire/LoginCommand.h"

#include "net/wire/WireCursor.h"

LoginCommand::LoginCommand() = default;

bool LoginCommand::write()
{
    if (!password.isValid() || !mac.isValid())
        return failWrite();
    const qint64 size = FixedSize + qint64(password.size() - 2) + qint64(mac.size() - 2);
    if (!beginWrite(size))
        return false;
    WireWriter w(data, length, 8);
    w.seat(position);
    w.text(password);
    w.text(mac);
    w.u16(peerFilePort);
    w.u16(version);
    w.u8(systemType);
    w.bytes(seatFileKey.data(), static_cast<int>(seatFileKey.size()));
    return finishWrite(w);
}

bool LoginCommand::read()
{
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    if (!r.seat(position) || !r.text(password) || !r.text(mac) || !r.u16(peerFilePort))
        return false;
    if (r.has(2))
        r.u16(version);
    if (r.has(1))
        r.u8(systemType);
    if (r.has(WireConst::SeatFileKeySize))
        r.bytes(seatFileKey.data(), WireConst::SeatFileKeySize);
    return true;
}

bool LoginResultCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u64(static_cast<quint64>(result));
    w.seat(position);
    w.u8(rowCount);
    w.u8(columnCount);
    w.u8(seatFileKnown);
    w.u32(seatCount);
    return finishWrite(w);
}

bool LoginResultCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.i64(result) && r.seat(position) && r.u8(rowCount) && r.u8(columnCount)
        && r.u8(seatFileKnown) && r.u32(seatCount);
}
