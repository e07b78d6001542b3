#pragma once

#include <cstdint>

// A fixed-layout wire record. write and read return false, touching nothing, when the buffer is
// shorter than the record.
class IDataStream
{
public:
    virtual int size() const = 0;
    virtual bool write(uint8_t *buffer, int length) const = 0;
    virtual bool read(const uint8_t *buffer, int length) = 0;
    virtual ~IDataStream() = default;
};
