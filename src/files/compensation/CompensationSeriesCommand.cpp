#include "files/compensation/CompensationSeriesCommand.h"

#include "net/wire/WireCursor.h"

void CompensationSeriesCommand::writeBody(WireWriter &writer) const
{
    writer.u32(identity);
    writer.u32(first);
    writer.u32(last);
}

bool CompensationSeriesCommand::readBody(WireReader &reader)
{
    return reader.u32(identity) && reader.u32(first) && reader.u32(last);
}
