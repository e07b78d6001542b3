#pragma once

#include "net/wire/IDataStream.h"

#include <QtGlobal>

// The 8-byte header of every control-link command: the command code and the activity,
// request or query number (0 when the code carries none).
class HeadData : public IDataStream
{
public:
    static constexpr int Size = 8;

    int size() const override { return Size; }
    bool write(uint8_t *buffer, int length) const override;
    bool read(const uint8_t *buffer, int length) override;

    quint32 type = 0;
    quint32 number = 0;
};
