#pragma once

#include <QtGlobal>

// The 16 bytes in front of a stored operation record: kind, number, graphic index and extra,
// each a big-endian u32 (the index as the pattern of the signed value, so -1 is 0xFFFFFFFF).
class OperationHead
{
public:
    static constexpr int kSize = 16;

    virtual ~OperationHead() = default;

    // The buffer holds at least kSize bytes.
    bool read(const uchar *buffer);
    bool write(uchar *buffer) const;

    int kind = 0;
    int number = 0;
    int graphicIndex = 0;
    int extra = 0;
};
