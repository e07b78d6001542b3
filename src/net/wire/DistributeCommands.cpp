#include "net/wire/DistributeCommands.h"

#include "net/wire/WireCursor.h"

bool DistributeReportCommand::write()
{
    if (!bitmap.isValid())
        return failWrite();
    if (!beginWrite(18 + qint64(bitmap.size())))
        return false;
    WireWriter w(data, length, 8);
    w.u32(fileId);
    w.u32(firstPiece);
    w.u16(pieceCount);
    w.text(bitmap);
    return finishWrite(w);
}

bool DistributeReportCommand::read()
{
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(fileId) && r.u32(firstPiece) && r.u16(pieceCount) && r.text(bitmap);
}

bool DistributeFileCommand::write()
{
    if (fileIds.size() > 0xFFFF)
        return failWrite();
    if (!beginWrite(10 + 4 * qint64(fileIds.size())))
        return false;
    WireWriter w(data, length, 8);
    w.u16(static_cast<quint32>(fileIds.size()));
    for (quint32 id : fileIds)
        w.u32(id);
    return finishWrite(w);
}

bool DistributeFileCommand::read()
{
    fileIds.clear();
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    quint16 k = 0;
    if (!r.u16(k) || !r.has(4 * qint64(k)))
        return false;
    fileIds.resize(k);
    for (quint32 &id : fileIds)
        r.u32(id);
    return r.ok();
}

bool DistributeProgressCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u32(fileId);
    w.u32(progress);
    w.u8(state);
    return finishWrite(w);
}

bool DistributeProgressCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(fileId) && r.u32(progress) && r.u8(state);
}

bool DistributeAttributeCommand::write()
{
    if (!fileName.isValid())
        return failWrite();
    if (!beginWrite(68 + qint64(fileName.size())))
        return false;
    WireWriter w(data, length, 8);
    w.u32(fileId);
    w.u64(size);
    w.bytes(hashes.data(), static_cast<int>(hashes.size()));
    w.text(fileName);
    return finishWrite(w);
}

bool DistributeAttributeCommand::read()
{
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(fileId) && r.u64(size) && r.bytes(hashes.data(), static_cast<int>(hashes.size()))
        && r.text(fileName);
}

bool DistributeStageCommand::write()
{
    if (!beginWrite(FrameSize))
        return false;
    WireWriter w(data, length, 8);
    w.u16(count);
    w.u16(stage);
    return finishWrite(w);
}

bool DistributeStageCommand::read()
{
    if (!beginRead(FrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u16(count) && r.u16(stage);
}

bool DistributeAskCommand::write()
{
    const size_t k = identities.size();
    if (firstPieces.size() != k || lastPieces.size() != k)
        return failWrite();
    if (!beginWrite(12 + 12 * qint64(k)))
        return false;
    WireWriter w(data, length, 8);
    w.u32(static_cast<quint32>(k));
    for (const auto *list : {&identities, &firstPieces, &lastPieces}) {
        for (quint32 v : *list)
            w.u32(v);
    }
    return finishWrite(w);
}

bool DistributeAskCommand::read()
{
    identities.clear();
    firstPieces.clear();
    lastPieces.clear();
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    quint32 k = 0;
    if (!r.u32(k) || !r.has(12 * qint64(k)))
        return false;
    for (auto *list : {&identities, &firstPieces, &lastPieces}) {
        list->resize(k);
        for (quint32 &v : *list)
            r.u32(v);
    }
    return r.ok();
}

bool DistributePeerCommand::write()
{
    if (!address.isValid())
        return failWrite();
    if (!beginWrite(14 + qint64(address.size())))
        return false;
    WireWriter w(data, length, 8);
    w.u32(identity);
    w.u16(port);
    w.text(address);
    return finishWrite(w);
}

bool DistributePeerCommand::read()
{
    if (!beginRead(MinFrameSize))
        return false;
    WireReader r(data, length, 8);
    return r.u32(identity) && r.u16(port) && r.text(address);
}
