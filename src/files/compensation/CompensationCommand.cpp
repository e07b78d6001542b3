#include "files/compensation/CompensationCommand.h"

#include "files/compensation/CompensationDataCommand.h"
#include "files/compensation/CompensationFragmentCommand.h"
#include "files/compensation/CompensationSeriesCommand.h"
#include "files/compensation/CompensationVerifyCommand.h"
#include "net/wire/WireCursor.h"

using namespace Compensation;

CompensationCommand::CompensationCommand(quint8 type, quint8 commandId) : id(commandId)
{
    head.type = type;
}

CompensationCommand::~CompensationCommand() = default;

int CompensationCommand::encodedSize() const
{
    return head.type == KeepAlive ? HeadSize : BasicSize;
}

bool CompensationCommand::acceptsType(quint8 type) const
{
    return type == KeepAlive || type == Connected || type == End;
}

bool CompensationCommand::write()
{
    const int size = encodedSize();
    if (size < HeadSize || size > MaxFrameSize) {
        buffer.resize(0);
        return false;
    }
    buffer.resize(size);
    if (!buffer.data || buffer.length != size)
        return false;
    head.length = quint16(size - HeadSize);
    head.write(buffer.data, buffer.length);
    if (head.type == KeepAlive)
        return size == HeadSize;
    WireWriter writer(buffer.data, buffer.length, HeadSize);
    writer.u8(id);
    writeBody(writer);
    if (!writer.ok()) {
        buffer.resize(0);
        return false;
    }
    return true;
}

bool CompensationCommand::read()
{
    if (!buffer.data || buffer.length < HeadSize || !head.read(buffer.data, buffer.length))
        return false;
    if (head.length != buffer.length - HeadSize || !acceptsType(head.type))
        return false;
    if (head.type == KeepAlive) {
        id = 0;
        return buffer.length == HeadSize;
    }
    WireReader reader(buffer.data, buffer.length, HeadSize);
    if (!reader.u8(id) || !readBody(reader) || !reader.ok())
        return false;
    return encodedSize() == buffer.length;
}

bool CompensationCommand::isKeepAlive(const uint8_t *frame, int length)
{
    return frame && length == HeadSize && frame[0] == 0 && frame[1] == 0;
}

std::unique_ptr<CompensationCommand> CompensationCommand::fromFrame(const uint8_t *frame, int length)
{
    if (!frame || length < HeadSize || length > MaxFrameSize)
        return nullptr;
    std::unique_ptr<CompensationCommand> command;
    switch (TypeHeadData::typeOf(frame[0])) {
    case KeepAlive:
    case Connected:
    case End:
        command = std::make_unique<CompensationCommand>();
        break;
    case Verify:
        command = std::make_unique<CompensationVerifyCommand>();
        break;
    case Series:
        command = std::make_unique<CompensationSeriesCommand>();
        break;
    case Fragment:
        command = std::make_unique<CompensationFragmentCommand>();
        break;
    case Data:
    case LastData:
        command = std::make_unique<CompensationDataCommand>();
        break;
    default:
        return nullptr;
    }
    if (!command->buffer.assign(frame, length) || !command->read())
        return nullptr;
    return command;
}
