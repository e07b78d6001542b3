// fuzz-libs: files net core
// A received file-piece datagram as the seat's receiver meets it: the first 8 input bytes are the
// size of the file it is checked against (big-endian; kept below 2^40), the rest is the datagram.
// A datagram is read only with kind 11 and 1 to 1280 data bytes, never beyond its length (ASan,
// on a private copy); it fits the file only as a piece in 1..N with exactly that piece's length,
// inside the file; and its header written again reads back to the same fields.
#include "files/distribute/PieceHeader.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    if (size < 8)
        return 0;
    const quint64 fileSize = qFromBigEndian<quint64>(input) & ((quint64(1) << 40) - 1);
    const int length = int(size - 8 > 4096 ? 4096 : size - 8);
    std::vector<uint8_t> datagram(input + 8, input + 8 + length);
    const uint8_t *bytes = datagram.empty() ? nullptr : datagram.data();

    PieceHeader header;
    const bool ok = header.read(bytes, length);
    const bool expected = length > PieceHeader::HeaderSize && length <= PieceHeader::MaxDatagram
                          && datagram[0] == PieceHeader::Kind;
    if (ok != expected)
        std::abort();
    if (!ok) {
        if (header.fitsFile(fileSize) || header.data() || header.dataLength() != 0)
            std::abort();
        return 0;
    }
    if (header.identity != qFromBigEndian<quint32>(bytes + 1) || header.piece != qFromBigEndian<quint32>(bytes + 5))
        std::abort();
    if (header.dataLength() != length - PieceHeader::HeaderSize || header.data() != bytes + PieceHeader::HeaderSize)
        std::abort();

    const quint64 pieces = PieceHeader::pieceCount(fileSize);
    const bool fits = header.fitsFile(fileSize);
    const bool shouldFit = header.piece >= 1 && header.piece <= pieces
                           && header.dataLength() == PieceHeader::pieceLength(fileSize, header.piece);
    if (fits != shouldFit)
        std::abort();
    if (fits) {
        // What a receiver writes stays inside the file and is a whole piece, or the file's tail.
        const quint64 end = PieceHeader::pieceOffset(header.piece) + quint64(header.dataLength());
        if (end > fileSize || (header.dataLength() != PieceHeader::PieceSize && end != fileSize))
            std::abort();
    }

    std::vector<uint8_t> again(static_cast<size_t>(PieceHeader::MaxDatagram));
    PieceHeader writer;
    writer.identity = header.identity;
    writer.piece = header.piece;
    if (!writer.write(again.data(), int(again.size())) || !writer.setDataLength(header.dataLength()))
        std::abort();
    std::memcpy(again.data() + PieceHeader::HeaderSize, header.data(), size_t(header.dataLength()));
    PieceHeader back;
    if (!back.read(again.data(), writer.length()) || back.identity != header.identity || back.piece != header.piece
        || std::memcmp(again.data(), bytes, size_t(length)) != 0)
        std::abort();
    return 0;
}
