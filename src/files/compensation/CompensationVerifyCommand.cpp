#include "files/compensation/CompensationVerifyCommand.h"

#include "net/wire/TransVerify.h"
#include "net/wire/WireCursor.h"

#include <QUuid>

#include <cstring>

void CompensationVerifyCommand::sign(quint8 linkId, const TransVerify &verifier)
{
    id = linkId;
    const QByteArray bytes = QUuid::createUuid().toRfc4122();
    std::memcpy(challenge.data(), bytes.constData(), challenge.size());
    verifier.sign(challenge.data(), tag.data());
}

bool CompensationVerifyCommand::verify(const TransVerify &verifier) const
{
    return verifier.verify(challenge.data(), tag.data());
}

void CompensationVerifyCommand::writeBody(WireWriter &writer) const
{
    writer.bytes(challenge.data(), int(challenge.size()));
    writer.bytes(tag.data(), int(tag.size()));
}

bool CompensationVerifyCommand::readBody(WireReader &reader)
{
    return reader.bytes(challenge.data(), int(challenge.size())) && reader.bytes(tag.data(), int(tag.size()));
}
