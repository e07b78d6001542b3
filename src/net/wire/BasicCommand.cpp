#include "net/wire/BasicCommand.h"

#include "net/wire/WireCursor.h"

BasicCommand::BasicCommand()
{
    resize(FrameSize);
    head.write(data, length);
}

BasicCommand::~BasicCommand() = default;

uint8_t *BasicCommand::beginWrite(qint64 frameSize)
{
    if (frameSize < HeadData::Size || frameSize > WireConst::MaxByteBuffer) {
        failWrite();
        return nullptr;
    }
    resize(static_cast<int>(frameSize));
    if (!data || length != frameSize) {
        failWrite();
        return nullptr;
    }
    head.write(data, length);
    return data;
}

bool BasicCommand::failWrite()
{
    resize(-1);
    return false;
}

bool BasicCommand::finishWrite(const WireWriter &writer)
{
    return writer.ok() ? true : failWrite();
}

bool BasicCommand::beginRead(int minSize)
{
    if (!data || length < HeadData::Size)
        return false;
    head.read(data, length);
    return length >= minSize;
}

bool BasicCommand::write()
{
    return beginWrite(FrameSize) != nullptr;
}

bool BasicCommand::read()
{
    return beginRead(FrameSize);
}

bool BasicIntCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u32(static_cast<quint32>(value));
    return finishWrite(w);
}

bool BasicIntCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.i32(value);
}

bool BasicInt64Command::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u64(static_cast<quint64>(value));
    return finishWrite(w);
}

bool BasicInt64Command::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.i64(value);
}

bool BasicStringCommand::write()
{
    if (!text.isValid())
        return failWrite();
    if (!beginWrite(8 + qint64(text.size())))
        return false;
    WireWriter w(data, length, 8);
    w.text(text);
    return finishWrite(w);
}

bool BasicStringCommand::read()
{
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.text(text);
}
