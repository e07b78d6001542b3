#include "files/stock/StockDigest.h"

#include "files/stock/FileStock.h"

#include <algorithm>

void StockDigest::pieceWritten(const FileStock &stock, quint32 piece, const char *data, int length,
                               quint32 readBackPieces)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (piece == 0 || piece > stock.pieceCount() || piece <= m_pieces
        || length != FileStock::pieceLength(stock.size(), piece))
        return;
    extendRun(stock, piece, data, length, readBackPieces);
}

void StockDigest::extendRun(const FileStock &stock, quint32 piece, const char *data, int length, quint32 limit)
{
    const quint32 last = stock.pieceCount();
    while (m_pieces < last) {
        const quint32 next = m_pieces + 1;
        if (next == piece) {
            m_digests.add(data, length);
            m_pieces = next;
            continue;
        }
        // The pieces written before the run reached them; never the one at hand, whose bytes
        // are here.
        quint32 count = 0;
        while (count < limit && next + count <= last && next + count != piece && stock.testBit(next + count))
            ++count;
        if (count == 0 || !readBack(stock, next, count))
            return;
        m_pieces += count;
        limit -= count;
    }
}

bool StockDigest::readBack(const FileStock &stock, quint32 from, quint32 count)
{
    const quint64 begin = FileStock::pieceOffset(from);
    const quint64 end = std::min(FileStock::pieceOffset(from + count), stock.size());
    if (m_digests.addFile(stock.filePath(), qint64(begin), qint64(end - begin))) {
        m_readBack += qint64(end - begin);
        return true;
    }
    // Part of it may have been added: the digests start again, and the check reads it all.
    m_digests.reset();
    m_pieces = 0;
    return false;
}

void StockDigest::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_digests.reset();
    m_pieces = 0;
}

bool StockDigest::finish(const FileStock &stock, QByteArray &md5, QByteArray &sha256,
                         const std::atomic<bool> *running)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const quint64 from = std::min(FileStock::pieceOffset(m_pieces + 1), stock.size());
    const quint64 rest = stock.size() - from;
    if (rest > 0) {
        if (!m_digests.addFile(stock.filePath(), qint64(from), qint64(rest), running)) {
            m_digests.reset();
            m_pieces = 0;
            return false;
        }
        m_readBack += qint64(rest);
        m_pieces = stock.pieceCount();
    }
    return m_digests.result(md5, sha256);
}

quint32 StockDigest::digestedPieces() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pieces;
}

qint64 StockDigest::readBackBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readBack;
}
