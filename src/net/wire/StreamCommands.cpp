#include "net/wire/StreamCommands.h"

#include "net/wire/WireCursor.h"

bool StreamResponseCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u32(streamId);
    w.u16(port);
    w.u32(groupAddress);
    return finishWrite(w);
}

bool StreamResponseCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(streamId) && r.u16(port) && r.u32(groupAddress);
}

bool StreamStateCommand::write()
{
    if (!beginWrite(state < 0 ? StopFrameSize : FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u16(static_cast<quint16>(state));
    if (state >= 0) {
        w.u16(port);
        w.u32(groupAddress);
        if (carriesBitrate())
            w.f32(bitrateFactor);
        else
            w.u32(streamId);
    }
    return finishWrite(w);
}

bool StreamStateCommand::read()
{
    if (!beginRead(StopFrameSize))
        return false;
    WireReader r(data, length, 8);
    quint16 raw = 0;
    r.u16(raw);
    state = static_cast<qint16>(raw);
    if (state < 0)
        return true;
    if (!r.u16(port) || !r.u32(groupAddress))
        return false;
    return carriesBitrate() ? r.f32(bitrateFactor) : r.u32(streamId);
}

bool ScreenShareCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u32(ssrc);
    w.u16(port);
    w.u32(groupAddress);
    w.u16(seatCount);
    return finishWrite(w);
}

bool ScreenShareCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(ssrc) && r.u16(port) && r.u32(groupAddress) && r.u16(seatCount);
}

bool RtpReportCommand::write()
{
    if (!beginWrite(hasExtra ? ExtraFrameSize : FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u32(expected);
    w.u32(received);
    if (hasExtra) {
        w.u16(port);
        w.u32(extra);
    }
    return finishWrite(w);
}

bool RtpReportCommand::read()
{
    hasExtra = false;
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    r.u32(expected);
    r.u32(received);
    if (length < 17)
        return true;
    // A frame that starts the optional pair must carry all of it.
    if (!r.u16(port) || !r.u32(extra))
        return false;
    hasExtra = true;
    return true;
}

bool RtpPeerCommand::write()
{
    if (!address.isValid())
        return failWrite();
    if (!beginWrite(10 + qint64(address.size())))
        return false;
    WireWriter w(data, length, 8);
    w.u16(port);
    w.text(address);
    return finishWrite(w);
}

bool RtpPeerCommand::read()
{
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u16(port) && r.text(address);
}

bool VideoLiveCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u16(payloadSize);
    w.u16(seatCount);
    return finishWrite(w);
}

bool VideoLiveCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u16(payloadSize) && r.u16(seatCount);
}

bool VideoLiveSessionCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u32(streamId);
    w.u32(groupAddress);
    return finishWrite(w);
}

bool VideoLiveSessionCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(streamId) && r.u32(groupAddress);
}

bool SyncVideoStateCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    uint8_t flags = 0;
    setBit(&flags, 1, playing);
    setBit(&flags, 2, paused);
    setBit(&flags, 3, mute);
    WireWriter w(data, length, 8);
    w.u32(identity);
    w.u64(hostClock);
    w.u64(seekMark);
    w.u64(position);
    w.u8(flags);
    w.f64(volume);
    return finishWrite(w);
}

bool SyncVideoStateCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    quint8 flags = 0;
    r.u32(identity);
    r.u64(hostClock);
    r.u64(seekMark);
    r.u64(position);
    r.u8(flags);
    playing = getBit(&flags, 1);
    paused = getBit(&flags, 2);
    mute = getBit(&flags, 3);
    return r.f64(volume);
}
