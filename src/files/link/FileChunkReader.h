#pragma once

#include "net/link/FrameRecord.h"

#include <QtGlobal>

class QIODevice;

// Cuts a file into chunk frames from a start offset: 1280 data bytes as type 7 while more than
// 1280 remain, the rest (possibly nothing) as type 8. The first chunk is numbered
// start / 1280 + 1, each next one 1 more.
class FileChunkReader
{
public:
    // The device is borrowed and positioned at start by the caller; total is where the file ends.
    FileChunkReader(QIODevice &file, quint64 start, quint64 total);

    // The next encoded chunk; null when done or when a read failed (failed() tells).
    FrameRecord *next();
    bool done() const { return m_done; }
    bool failed() const { return m_failed; }

private:
    QIODevice &m_file;
    quint64 m_position;
    const quint64 m_total;
    quint32 m_counter;
    bool m_done = false;
    bool m_failed = false;
};
