#include "files/link/FileChunkReader.h"

#include "core/ByteCodec.h"
#include "files/link/FileLinkConst.h"
#include "net/wire/TypeHeadData.h"

#include <QIODevice>

#include <cstdlib>
#include <memory>

using namespace FileLink;

FileChunkReader::FileChunkReader(QIODevice &file, quint64 start, quint64 total)
    : m_file(file), m_position(qMin(start, total)), m_total(total), m_counter(quint32(start / ChunkDataSize))
{
}

FrameRecord *FileChunkReader::next()
{
    if (m_done)
        return nullptr;
    const quint64 remaining = m_total - m_position;
    const bool last = remaining <= quint64(ChunkDataSize);
    const int n = last ? int(remaining) : ChunkDataSize;
    const int frameLength = ChunkHeaderSize + n;
    auto *block = static_cast<uint8_t *>(std::malloc(size_t(frameLength)));
    std::unique_ptr<FrameRecord> chunk(new FrameRecord(block, frameLength));
    int got = 0;
    while (got < n) {
        const qint64 r = m_file.read(reinterpret_cast<char *>(block + ChunkHeaderSize + got), n - got);
        if (r <= 0)
            break;
        got += int(r);
    }
    if (got < n) {
        m_failed = true;
        m_done = true;
        return nullptr;
    }
    TypeHeadData head;
    head.type = last ? LastChunk : Chunk;
    head.length = quint16(frameLength - TypeHeadData::Size);
    head.write(block, frameLength);
    writeUIntBE(block + TypeHeadData::Size, ++m_counter);
    m_position += quint64(n);
    m_done = last;
    return chunk.release();
}
