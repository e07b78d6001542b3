#include "files/distribute/PieceHeader.h"

#include <QtEndian>

quint64 PieceHeader::pieceCount(quint64 size)
{
    return size / PieceSize + (size % PieceSize ? 1 : 0);
}

int PieceHeader::pieceLength(quint64 size, quint64 piece)
{
    if (piece == 0 || piece > pieceCount(size))
        return 0;
    const quint64 left = size - pieceOffset(piece);
    return left < quint64(PieceSize) ? int(left) : PieceSize;
}

bool PieceHeader::write(uint8_t *buffer, int capacity)
{
    if (!buffer || capacity < HeaderSize)
        return false;
    buffer[0] = Kind;
    qToBigEndian<quint32>(identity, buffer + 1);
    qToBigEndian<quint32>(piece, buffer + 5);
    m_buffer = buffer;
    m_length = HeaderSize;
    m_capacity = capacity;
    return true;
}

bool PieceHeader::setDataLength(int dataLength)
{
    if (!m_buffer || dataLength < 0 || dataLength > m_capacity - HeaderSize)
        return false;
    m_length = HeaderSize + dataLength;
    return true;
}

bool PieceHeader::read(const uint8_t *datagram, int length)
{
    if (!datagram || length <= HeaderSize || length > MaxDatagram || datagram[0] != Kind) {
        // A refused datagram leaves nothing behind that could pass for a piece.
        m_buffer = nullptr;
        m_length = m_capacity = 0;
        identity = piece = 0;
        return false;
    }
    identity = qFromBigEndian<quint32>(datagram + 1);
    piece = qFromBigEndian<quint32>(datagram + 5);
    m_buffer = datagram;
    m_length = length;
    m_capacity = length;
    return true;
}

bool PieceHeader::fitsFile(quint64 size) const
{
    const int expected = pieceLength(size, piece);
    return m_buffer && expected > 0 && dataLength() == expected;
}
