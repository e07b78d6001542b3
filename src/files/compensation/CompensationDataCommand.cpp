#include "files/compensation/CompensationDataCommand.h"

#include "net/wire/WireCursor.h"

using namespace Compensation;

CompensationDataCommand::CompensationDataCommand(bool last, quint8 requestId, quint32 pieceNumber, int length)
    : CompensationCommand(last ? LastData : Data, requestId), piece(pieceNumber), dataLength(length)
{
    if (dataLength < 0 || dataLength > PieceSize || !write())
        buffer.resize(0);
}

bool CompensationDataCommand::write()
{
    if (dataLength < 0 || dataLength > PieceSize)
        return false;
    return CompensationCommand::write();
}

void CompensationDataCommand::writeBody(WireWriter &writer) const
{
    writer.u32(piece);
}

bool CompensationDataCommand::readBody(WireReader &reader)
{
    if (!reader.u32(piece))
        return false;
    // A piece holds 1 to 1280 bytes; anything else is no piece of any file.
    const qint64 n = reader.remaining();
    if (n < 1 || n > PieceSize)
        return false;
    dataLength = int(n);
    return true;
}
