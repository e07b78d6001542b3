#pragma once

#include "net/wire/IDataStream.h"

#include <QtGlobal>

// A run of 256 pieces or more in a fragment request: the offsets of its first and last piece.
class FileSectionData : public IDataStream
{
public:
    static constexpr int Size = 4;

    FileSectionData() = default;
    FileSectionData(quint16 firstOffset, quint16 lastOffset) : first(firstOffset), last(lastOffset) {}
    ~FileSectionData() override = default;

    int size() const override { return Size; }
    bool write(uint8_t *buffer, int length) const override;
    bool read(const uint8_t *buffer, int length) override;

    bool operator==(const FileSectionData &o) const { return first == o.first && last == o.last; }

    quint16 first = 0;
    quint16 last = 0;
};
