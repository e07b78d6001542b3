#pragma once

#include "files/compensation/CompensationCommand.h"

// Command 3: every piece from first to last of one file, both included.
class CompensationSeriesCommand : public CompensationCommand
{
public:
    CompensationSeriesCommand() : CompensationCommand(Compensation::Series) {}
    CompensationSeriesCommand(quint8 requestId, quint32 fileIdentity, quint32 firstPiece, quint32 lastPiece)
        : CompensationCommand(Compensation::Series, requestId), identity(fileIdentity), first(firstPiece), last(lastPiece) {}

    int encodedSize() const override { return Compensation::SeriesSize; }

    quint32 identity = 0;
    quint32 first = 0;
    quint32 last = 0;

protected:
    bool acceptsType(quint8 type) const override { return type == Compensation::Series; }
    void writeBody(WireWriter &writer) const override;
    bool readBody(WireReader &reader) override;
};
