#pragma once

#include "core/FileDigests.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <mutex>

class FileStock;

// The MD5 and SHA-256 of a stock's file, fed while its pieces are written, so that the check of a
// whole file need not read it again. The digests cover the run of pieces 1..k written so far: a
// piece that continues the run is added from the bytes just written; pieces that came out of
// order (a gap before them) are read back from the file once the gap is filled, a bounded number
// per write so that a writer is never held up long; the check at the end reads what is left.
//
// Threads: the writers (the seat's recorder, a compensation fetch) and the check call in from
// their own threads; the mutex orders them.
class StockDigest
{
public:
    StockDigest() = default;
    StockDigest(const StockDigest &) = delete;
    StockDigest &operator=(const StockDigest &) = delete;

    // Piece `piece` of `stock` was written with `data` (its bit is set already). Pieces present
    // after the run are read back from the stock's file, at most `readBackPieces` of them.
    void pieceWritten(const FileStock &stock, quint32 piece, const char *data, int length, quint32 readBackPieces);
    // The stock was emptied: nothing is digested.
    void reset();

    // Both digests of the whole file: reads from the stock's file what the run does not cover
    // yet; false when it cannot be read (or `running` cleared on the way). The run then covers
    // the whole file.
    bool finish(const FileStock &stock, QByteArray &md5, QByteArray &sha256,
                const std::atomic<bool> *running = nullptr);

    // The pieces 1..k the digests cover, and the bytes read back from the file for them so far.
    quint32 digestedPieces() const;
    qint64 readBackBytes() const;

private:
    // Adds the present pieces after the run, reading them back, up to `limit` of them, and
    // `data` where the run reaches `piece`.
    void extendRun(const FileStock &stock, quint32 piece, const char *data, int length, quint32 limit);
    bool readBack(const FileStock &stock, quint32 from, quint32 count);

    mutable std::mutex m_mutex; // guards m_digests, m_pieces, m_readBack
    FileDigests m_digests;
    quint32 m_pieces = 0;
    qint64 m_readBack = 0;
};
