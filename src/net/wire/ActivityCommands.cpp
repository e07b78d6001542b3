#include "net/wire/ActivityCommands.h"

#include "net/wire/WireCursor.h"

bool AnswerGeneralCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u32(recordNumber);
    w.u32(pictureId);
    w.u32(round);
    return finishWrite(w);
}

bool AnswerGeneralCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(recordNumber) && r.u32(pictureId) && r.u32(round);
}

VoteContentCommand::~VoteContentCommand()
{
    clearOptions();
}

void VoteContentCommand::clearOptions()
{
    options.clear();
}

bool VoteContentCommand::write()
{
    if (!topic.isValid() || options.size() > 0xFFFF)
        return failWrite();
    qint64 size = 8 + qint64(topic.size()) + 4 + 4 + 2 + 4;
    for (const TextStream &option : options) {
        if (!option.isValid())
            return failWrite();
        size += option.size();
    }
    if (!beginWrite(size))
        return false;
    WireWriter w(data, length, 8);
    w.text(topic);
    w.u32(minCount);
    w.u32(maxCount);
    w.u16(static_cast<quint32>(options.size()));
    for (const TextStream &option : options)
        w.text(option);
    w.u32(answerSeconds);
    return finishWrite(w);
}

bool VoteContentCommand::read()
{
    clearOptions();
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    quint16 k = 0;
    if (!r.text(topic) || !r.u32(minCount) || !r.u32(maxCount) || !r.u16(k))
        return false;
    // Each option needs at least its 2-byte count, and the answer time follows them.
    if (!r.has(2 * qint64(k) + 4))
        return false;
    options.resize(k);
    for (TextStream &option : options) {
        if (!r.text(option))
            return false;
    }
    return r.u32(answerSeconds);
}

bool VoteAnswerCommand::write()
{
    if (options.size() > 0xFFFF)
        return failWrite();
    if (!beginWrite(10 + qint64(options.size())))
        return false;
    WireWriter w(data, length, 8);
    w.u16(static_cast<quint32>(options.size()));
    w.bytes(options.data(), static_cast<int>(options.size()));
    return finishWrite(w);
}

bool VoteAnswerCommand::read()
{
    options.clear();
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    quint16 k = 0;
    if (!r.u16(k) || !r.has(k))
        return false;
    options.resize(k);
    return r.bytes(options.data(), k);
}

bool TrueOfFalseBeginCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u32(answerSeconds);
    w.u64(static_cast<quint64>(hostClock));
    return finishWrite(w);
}

bool TrueOfFalseBeginCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(answerSeconds) && r.i64(hostClock);
}

bool SignInCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u32(recordNumber);
    w.u32(round);
    return finishWrite(w);
}

bool SignInCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(recordNumber) && r.u32(round);
}

bool CoopNameCommand::write()
{
    if (!name.isValid())
        return failWrite();
    if (!beginWrite(14 + qint64(name.size())))
        return false;
    WireWriter w(data, length, 8);
    w.seat(position);
    w.text(name);
    // Negated in unsigned arithmetic, so even the lowest value round-trips without overflow.
    const quint32 raw = static_cast<quint32>(revision);
    w.u32(flag ? 0u - raw : raw);
    return finishWrite(w);
}

bool CoopNameCommand::read()
{
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    quint32 raw = 0;
    if (!r.seat(position) || !r.text(name) || !r.u32(raw))
        return false;
    flag = static_cast<qint32>(raw) < 0;
    revision = static_cast<qint32>(flag ? 0u - raw : raw);
    return true;
}

bool PowerReportCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u32(acLine);
    w.u32(battery);
    return finishWrite(w);
}

bool PowerReportCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(acLine) && r.u32(battery);
}
