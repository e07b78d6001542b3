#pragma once

// Multicast pieces as the tests hand them to the seat: on the wire, or as its UDP receiver queues them.

#include "files/distribute/PieceHeader.h"
#include "net/udp/PieceItem.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Piece `piece` of file `identity` as the central multicasts it: the piece header, then its bytes.
inline QByteArray pieceDatagram(quint32 identity, quint32 piece, const QByteArray &data)
{
    QByteArray bytes(PieceHeader::HeaderSize, '\0');
    PieceHeader header;
    header.identity = identity;
    header.piece = piece;
    header.write(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size());
    return bytes + data;
}

// The same datagram as the UDP receiver puts it on its piece queue, received from `sender`.
inline PieceItem *pieceItem(quint32 identity, quint32 piece, const QByteArray &data, const QString &sender)
{
    const QByteArray bytes = pieceDatagram(identity, piece, data);
    auto *block = static_cast<uint8_t *>(std::malloc(size_t(bytes.size())));
    std::memcpy(block, bytes.constData(), size_t(bytes.size()));
    return new PieceItem(block, bytes.size(), sender);
}
