#pragma once

#include "net/wire/IDataStream.h"

#include <QtGlobal>

// A run of 2 to 255 pieces in a fragment request: the offset of its first piece and its count.
class FilePointSetData : public IDataStream
{
public:
    static constexpr int Size = 3;

    FilePointSetData() = default;
    FilePointSetData(quint16 firstOffset, quint8 pieceCount) : offset(firstOffset), count(pieceCount) {}
    ~FilePointSetData() override = default;

    int size() const override { return Size; }
    bool write(uint8_t *buffer, int length) const override;
    bool read(const uint8_t *buffer, int length) override;

    bool operator==(const FilePointSetData &o) const { return offset == o.offset && count == o.count; }

    quint16 offset = 0;
    quint8 count = 0;
};
