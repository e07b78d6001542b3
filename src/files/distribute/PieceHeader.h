#pragma once

#include <QtGlobal>

#include <cstdint>

// The 9-byte header of a file-piece datagram (kind 11, u32 file identity, u32 piece number, both
// big-endian) and the piece arithmetic both ends share: a file of `size` bytes has
// ceil(size / 1280) pieces, numbered from 1, every one but the last 1280 bytes long.
//
// On the sending side `write` puts the header in front of the data of a reused buffer; on the
// receiving side `read` takes a datagram (the buffer is borrowed, not copied) and `fitsFile` says
// whether it carries exactly one valid piece of a file of the given size.
class PieceHeader
{
public:
    static constexpr int HeaderSize = 9;
    static constexpr int PieceSize = 1280;
    static constexpr int MaxDatagram = HeaderSize + PieceSize;
    static constexpr quint8 Kind = 11;

    // Pieces of a file of `size` bytes.
    static quint64 pieceCount(quint64 size);
    // The byte length piece `piece` of such a file must have; 0 when the file has no such piece.
    static int pieceLength(quint64 size, quint64 piece);
    // Where piece `piece` (from 1) begins in the file.
    static quint64 pieceOffset(quint64 piece) { return piece == 0 ? 0 : (piece - 1) * PieceSize; }

    // Writes kind, identity and piece number into the first 9 bytes of `buffer`; false when the
    // buffer cannot hold them. Keeps the buffer as this header's datagram, 9 bytes long until
    // `setDataLength` counts the data read in behind the header.
    bool write(uint8_t *buffer, int capacity);
    // false (and unchanged) when the data would not fit the buffer given to `write`.
    bool setDataLength(int dataLength);
    // Reads identity and piece number from a received datagram. Succeeds only for kind 11 with
    // at least one data byte and no more than one piece of data; the buffer is kept (borrowed)
    // as this header's datagram.
    bool read(const uint8_t *datagram, int length);

    // After a successful read: whether the datagram is a piece of a file of `size` bytes, with
    // a piece number in 1..N and exactly the data length that piece must have.
    bool fitsFile(quint64 size) const;

    const uint8_t *data() const { return m_buffer ? m_buffer + HeaderSize : nullptr; }
    int dataLength() const { return m_length > HeaderSize ? m_length - HeaderSize : 0; }
    const uint8_t *buffer() const { return m_buffer; }
    int length() const { return m_length; }

    quint32 identity = 0;
    quint32 piece = 0;

private:
    const uint8_t *m_buffer = nullptr;
    int m_length = 0;
    int m_capacity = 0;
};
