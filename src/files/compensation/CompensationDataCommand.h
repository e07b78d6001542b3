#pragma once

#include "files/compensation/CompensationCommand.h"

// Commands 6 (data) and 7 (last data of a request): the request id, the piece number and the
// piece's bytes, which are the part of the buffer behind the header.
class CompensationDataCommand : public CompensationCommand
{
public:
    CompensationDataCommand() : CompensationCommand(Compensation::Data) {}
    // A frame for `dataLength` bytes of piece `piece`, header written, data bytes still to fill
    // through payload(). isValid() tells whether the buffer could be made.
    CompensationDataCommand(bool last, quint8 requestId, quint32 piece, int dataLength);

    int headerSize() const override { return Compensation::DataHeaderSize; }
    int encodedSize() const override { return Compensation::DataHeaderSize + dataLength; }
    bool isValid() const { return buffer.data && buffer.length == encodedSize(); }
    bool isLast() const { return head.type == Compensation::LastData; }

    uint8_t *payload() { return buffer.data ? buffer.data + Compensation::DataHeaderSize : nullptr; }
    const uint8_t *payload() const { return buffer.data ? buffer.data + Compensation::DataHeaderSize : nullptr; }

    // write() sizes the buffer to the header and dataLength bytes; data already in a buffer of
    // that size is kept.
    bool write() override;

    quint32 piece = 0;
    int dataLength = 0;

protected:
    bool acceptsType(quint8 type) const override { return type == Compensation::Data || type == Compensation::LastData; }
    void writeBody(WireWriter &writer) const override;
    bool readBody(WireReader &reader) override;
};
