#include "files/link/FileCommands.h"

#include "net/wire/WireConst.h"
#include "net/wire/WireCursor.h"

using namespace FileLink;

namespace {
// The largest frame the 11-bit length of the type head can announce.
constexpr qint64 MaxFrame = TypeHeadData::Size + WireConst::TypeHeadMaxLength;
} // namespace

FileBasicCommand::FileBasicCommand(quint8 type, quint32 requestId) : id(requestId)
{
    head.type = type;
}

bool FileBasicCommand::write()
{
    const qint64 size = encodedSize();
    if (size < BasicSize || size > MaxFrame) {
        resize(0);
        return false;
    }
    resize(int(size));
    if (!data || length != size)
        return false;
    head.length = quint16(size - TypeHeadData::Size);
    head.write(data, length);
    WireWriter writer(data, length, TypeHeadData::Size);
    writer.u32(id);
    writeBody(writer);
    if (!writer.ok()) {
        resize(0);
        return false;
    }
    return true;
}

bool FileBasicCommand::read()
{
    if (!data || length < BasicSize || !head.read(data, length))
        return false;
    WireReader reader(data, length, TypeHeadData::Size);
    return reader.u32(id) && readBody(reader);
}

qint64 FileRequestCommand::encodedSize() const
{
    if (!folder.isValid() || !name.isValid())
        return -1;
    return BasicSize + ChallengeSize + TagSize + folder.size() + name.size() + 2 + (hasTail() ? RequestTailSize : 0);
}

void FileRequestCommand::writeBody(WireWriter &writer) const
{
    writer.bytes(challenge.data(), ChallengeSize);
    writer.bytes(tag.data(), TagSize);
    writer.text(folder);
    writer.text(name);
    writer.u8(row);
    writer.u8(column);
    if (hasTail()) {
        writer.u8(flag);
        writer.u64(value);
        writer.bytes(md5.data(), Md5Size);
        writer.bytes(sha256.data(), Sha256Size);
    }
}

bool FileRequestCommand::readBody(WireReader &reader)
{
    flag = 0;
    value = 0;
    md5.fill(0);
    sha256.fill(0);
    if (!reader.bytes(challenge.data(), ChallengeSize) || !reader.bytes(tag.data(), TagSize)
        || !reader.text(folder) || !reader.text(name) || !reader.u8(row) || !reader.u8(column))
        return false;
    // The tail is there when more than the two seat bytes followed the name.
    if (reader.remaining() == 0)
        return true;
    return reader.u8(flag) && reader.u64(value) && reader.bytes(md5.data(), Md5Size)
        && reader.bytes(sha256.data(), Sha256Size);
}

qint64 FileResponseCommand::encodedSize() const
{
    if (!text.isValid())
        return -1;
    return BasicSize + 8 + text.size() + (text.length == 0 ? HashSize : 0);
}

void FileResponseCommand::writeBody(WireWriter &writer) const
{
    writer.u64(value);
    writer.text(text);
    if (text.length == 0) {
        writer.bytes(md5.data(), Md5Size);
        writer.bytes(sha256.data(), Sha256Size);
    }
}

bool FileResponseCommand::readBody(WireReader &reader)
{
    md5.fill(0);
    sha256.fill(0);
    if (!reader.u64(value) || !reader.text(text))
        return false;
    if (text.length != 0)
        return true;
    return reader.bytes(md5.data(), Md5Size) && reader.bytes(sha256.data(), Sha256Size);
}

void FileFinishCommand::writeBody(WireWriter &writer) const
{
    writer.u8(code);
}

bool FileFinishCommand::readBody(WireReader &reader)
{
    return reader.u8(code);
}
