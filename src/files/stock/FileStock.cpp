#include "files/stock/FileStock.h"

#include "core/ByteCodec.h"
#include "files/distribute/PieceHeader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

static_assert(FileStock::PieceSize == PieceHeader::PieceSize, "a stock counts the pieces the datagrams carry");

FileStock::FileStock(quint32 identity, quint64 size, QFile *file, bool pieceBitmap)
    : m_endMarker(pieceCountOf(size)),
      m_identity(identity),
      m_size(size),
      m_file(file),
      m_pieceCount(pieceCountOf(size)),
      m_bitmapSize(pieceBitmap ? int((quint64(m_pieceCount) + 7) / 8) : 0),
      m_bitmap(new std::atomic<uint8_t>[size_t(std::max(m_bitmapSize, 1))])
{
    clearBits();
}

FileStock::~FileStock() = default;

quint32 FileStock::pieceCountOf(quint64 size)
{
    const quint64 n = PieceHeader::pieceCount(size);
    return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : quint32(n);
}

int FileStock::pieceLength(quint64 size, quint32 piece)
{
    return PieceHeader::pieceLength(size, piece);
}

QString FileStock::filePath() const
{
    return m_file ? m_file->fileName() : QString();
}

bool FileStock::testBit(quint32 piece) const
{
    if (piece == 0 || piece > m_pieceCount || m_bitmapSize == 0)
        return false;
    const quint32 index = piece - 1;
    const uint8_t mask = uint8_t(0x80u >> (index & 7));
    return (m_bitmap[index >> 3].load(std::memory_order_acquire) & mask) != 0;
}

bool FileStock::setBit(quint32 piece)
{
    if (piece == 0 || piece > m_pieceCount || m_bitmapSize == 0)
        return false;
    const quint32 index = piece - 1;
    const uint8_t mask = uint8_t(0x80u >> (index & 7));
    return (m_bitmap[index >> 3].fetch_or(mask, std::memory_order_acq_rel) & mask) == 0;
}

void FileStock::clearBits()
{
    for (int i = 0; i < std::max(m_bitmapSize, 1); ++i)
        m_bitmap[i].store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_digest.reset();
}

void FileStock::markComplete()
{
    for (int i = 0; i < m_bitmapSize; ++i)
        m_bitmap[i].store(0xFF, std::memory_order_relaxed);
    // Bits past the last piece stay clear, as in a bitmap that filled up piece by piece.
    const int tail = int(m_pieceCount % 8);
    if (m_bitmapSize > 0 && tail != 0)
        m_bitmap[m_bitmapSize - 1].store(uint8_t(0xFF00u >> tail), std::memory_order_relaxed);
    setReceivedBytes(m_size);
    setFirstMissing(quint64(m_pieceCount) + 1);
    setEndMarker(quint64(m_pieceCount) + 1);
}

void FileStock::copyBitmapBytes(int byteOffset, uint8_t *out, int count) const
{
    for (int i = 0; i < count; ++i) {
        const qint64 at = qint64(byteOffset) + i;
        out[i] = (at >= 0 && at < m_bitmapSize) ? m_bitmap[at].load(std::memory_order_acquire) : 0;
    }
}

QByteArray FileStock::bitmapOf(quint32 first, int count) const
{
    if (count <= 0)
        return QByteArray();
    QByteArray bits((count + 7) / 8, '\0');
    for (int k = 0; k < count; ++k) {
        const quint64 piece = quint64(first) + quint64(k);
        if (piece <= m_pieceCount && testBit(quint32(piece)))
            bits[k >> 3] = char(uchar(bits[k >> 3]) | (0x80u >> (k & 7)));
    }
    return bits;
}

quint32 FileStock::presentCount() const
{
    quint32 count = 0;
    for (int i = 0; i < m_bitmapSize; ++i) {
        uint8_t b = m_bitmap[i].load(std::memory_order_acquire);
        while (b) {
            b &= uint8_t(b - 1);
            ++count;
        }
    }
    return count;
}

quint32 FileStock::receivedPieceCount() const
{
    return quint32((receivedBytes() + PieceSize - 1) / PieceSize);
}

QString FileStock::progressPath() const
{
    const QString name = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(md5.data()), int(md5.size())).toHex())
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(sha256.data()), int(sha256.size())).toHex());
    return QDir::cleanPath(folder + QLatin1Char('/') + progressFolderName + QLatin1Char('/') + name);
}

quint64 FileStock::bytesIn(const uint8_t *bitmap) const
{
    quint64 pieces = 0;
    for (int i = 0; i < m_bitmapSize; ++i)
        pieces += quint64(__builtin_popcount(bitmap[i]));
    quint64 bytes = pieces * PieceSize;
    const quint32 last = m_pieceCount - 1;
    if (m_pieceCount > 0 && (bitmap[last >> 3] & (0x80u >> (last & 7))) != 0)
        bytes -= quint64(PieceSize - pieceLength(m_size, m_pieceCount));
    return bytes;
}

bool FileStock::saveProgress() const
{
    std::lock_guard<std::mutex> lock(m_saveMutex);
    const QString path = progressPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QByteArray bytes(ProgressHeaderSize + m_bitmapSize, '\0');
    auto *p = reinterpret_cast<uint8_t *>(bytes.data());
    copyBitmapBytes(0, p + ProgressHeaderSize, m_bitmapSize);
    // Pieces keep arriving while this runs: the byte count is that of the pieces in this copy of
    // the bitmap, so the two always agree (a piece's bit is set only once its bytes are written).
    writeLongBE(p, bytesIn(p + ProgressHeaderSize));
    writeLongBE(p + 8, firstMissing());
    writeLongBE(p + 16, endMarker());
    // A new file replaces the old one whole: a kill at any moment leaves one of the two.
    const QString fresh = path + QStringLiteral(".new");
    QFile out(fresh);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    if (!written || ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(fresh);
        return false;
    }
    return true;
}

bool FileStock::loadProgress()
{
    QFile in(progressPath());
    if (!in.open(QIODevice::ReadOnly))
        return false;
    uint8_t word[8];
    const quint64 lastMarker = quint64(m_pieceCount) + 1;
    if (in.read(reinterpret_cast<char *>(word), 8) != 8)
        return true;
    setReceivedBytes(std::min<quint64>(readLongBE(word), m_size));
    if (in.read(reinterpret_cast<char *>(word), 8) != 8)
        return true;
    setFirstMissing(std::clamp<quint64>(readLongBE(word), 1, lastMarker));
    if (in.read(reinterpret_cast<char *>(word), 8) != 8)
        return true;
    setEndMarker(std::clamp<quint64>(readLongBE(word), 1, lastMarker));
    QByteArray bits = in.read(m_bitmapSize);
    if (bits.size() != m_bitmapSize)
        return true;
    const int tail = int(m_pieceCount % 8);
    for (int i = 0; i < m_bitmapSize; ++i) {
        uint8_t b = uint8_t(bits[i]);
        if (i == m_bitmapSize - 1 && tail != 0)
            b &= uint8_t(0xFF00u >> tail);
        m_bitmap[i].store(b, std::memory_order_relaxed);
    }
    std::atomic_thread_fence(std::memory_order_release);
    m_digest.reset();
    return true;
}
