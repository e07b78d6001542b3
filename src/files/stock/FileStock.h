#pragma once

#include "files/stock/StockDigest.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QFile;
class FileStockManager;

// The record both ends keep of one file of a distribution round: which 1280-byte pieces are
// present, how many bytes arrived, where the file lies and its hashes. It is saved beside the
// file as a progress file so that an interrupted round resumes.
//
// Threads: the seat's recorder and the compensation client write the bits, the byte count and
// the markers while the compensation service reads them, all without a lock, so each of them is
// atomic; the digests of what was written have a lock of their own. The text fields, the hashes and the file handle are set once by the owner (before the
// stock is shared) and only read afterwards. `users` belongs to the manager's mutex.
class FileStock
{
public:
    static constexpr int PieceSize = 1280;
    static constexpr int ProgressHeaderSize = 24;

    // Without `pieceBitmap` the stock only counts the file's pieces: every piece reads as absent
    // and none is ever set (a file that could not be stored needs no more, however large).
    FileStock(quint32 identity, quint64 size, QFile *file, bool pieceBitmap = true);
    ~FileStock();

    FileStock(const FileStock &) = delete;
    FileStock &operator=(const FileStock &) = delete;

    // ceil(size / 1280).
    static quint32 pieceCountOf(quint64 size);
    // Bytes of piece n of a file of `size` bytes: 1280, less for the last one, 0 outside 1..N.
    static int pieceLength(quint64 size, quint32 piece);
    static quint64 pieceOffset(quint32 piece) { return quint64(piece - 1) * PieceSize; }

    quint32 identity() const { return m_identity; }
    quint64 size() const { return m_size; }
    // Not owned; the owner of the round keeps it open while the stock lives.
    QFile *file() const { return m_file; }
    // The full path of the stock's file (its handle's file name), empty without a handle.
    QString filePath() const;
    quint32 pieceCount() const { return m_pieceCount; }
    int bitmapSize() const { return m_bitmapSize; }

    // Piece n is bit 7 - ((n - 1) mod 8) of byte (n - 1) / 8. Pieces outside 1..N read as absent
    // and are never set.
    bool testBit(quint32 piece) const;
    // Sets the bit; true when it was clear before (this caller is the one that added the piece).
    bool setBit(quint32 piece);
    // Clears every bit; the digests then cover nothing.
    void clearBits();
    // Marks every piece present and the file whole (the central's stocks of its own files).
    void markComplete();
    // Copies `count` bitmap bytes from byte `byteOffset`; bytes beyond the bitmap are copied as 0.
    void copyBitmapBytes(int byteOffset, uint8_t *out, int count) const;
    // The bits of pieces first .. first + count - 1, bit k (from 1, most significant bit of the
    // first byte first) for piece first + k - 1; ceil(count / 8) bytes, unused low bits 0.
    QByteArray bitmapOf(quint32 first, int count) const;
    // The number of pieces whose bit is set.
    quint32 presentCount() const;

    quint64 receivedBytes() const { return m_receivedBytes.load(std::memory_order_acquire); }
    void setReceivedBytes(quint64 bytes) { m_receivedBytes.store(bytes, std::memory_order_release); }
    void addReceivedBytes(quint64 bytes) { m_receivedBytes.fetch_add(bytes, std::memory_order_acq_rel); }
    bool isComplete() const { return receivedBytes() == m_size; }
    // ceil(received bytes / 1280): the piece count a seat reports.
    quint32 receivedPieceCount() const;

    quint64 firstMissing() const { return m_firstMissing.load(std::memory_order_acquire); }
    void setFirstMissing(quint64 piece) { m_firstMissing.store(piece, std::memory_order_release); }
    quint64 endMarker() const { return m_endMarker.load(std::memory_order_acquire); }
    void setEndMarker(quint64 piece) { m_endMarker.store(piece, std::memory_order_release); }

    // The digests of the file as far as its pieces were written in order; a writer feeds each
    // piece it wrote (after setting its bit).
    StockDigest &digest() { return m_digest; }
    const StockDigest &digest() const { return m_digest; }

    // Set when the round ends: serving stops using the stock, and the manager frees it once
    // its last user releases it.
    bool isClosing() const { return m_closing.load(std::memory_order_acquire); }

    // The progress file: <folder>/<progress folder name>/<md5 hex><sha256 hex>, cleaned.
    QString progressPath() const;
    // Writes the received bytes, both markers and the bitmap; false when the file could not be
    // created or written whole. Safe while pieces arrive and from any thread; the file is
    // replaced whole, never left cut.
    bool saveProgress() const;
    // Reads the fields back in that order and stops at the first read that comes short: what was
    // read in full stays, the later fields keep their values. Values no file of this stock can
    // hold (more bytes than the size, markers beyond N + 1) are brought into range. False when
    // the file cannot be opened.
    // The digests start again: they cover nothing of what was loaded.
    bool loadProgress();

    std::array<uint8_t, 16> md5{};
    std::array<uint8_t, 32> sha256{};
    QString receivedName;
    QString folder;
    QString progressFolderName;

private:
    friend class FileStockManager;

    // The bytes of the pieces whose bits are set in a copy of the bitmap.
    quint64 bytesIn(const uint8_t *bitmap) const;

    std::atomic<bool> m_closing{false};
    std::atomic<quint64> m_receivedBytes{0};
    std::atomic<quint64> m_firstMissing{1};
    std::atomic<quint64> m_endMarker{0};
    const quint32 m_identity;
    const quint64 m_size;
    QFile *const m_file;
    const quint32 m_pieceCount;
    const int m_bitmapSize;
    std::unique_ptr<std::atomic<uint8_t>[]> m_bitmap;
    StockDigest m_digest;
    int m_users = 0; // guarded by the owning manager's mutex
    // One writer of the progress file at a time (the seat's periodic save, a fetch that ends).
    mutable std::mutex m_saveMutex;
};
