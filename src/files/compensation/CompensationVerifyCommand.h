#pragma once

#include "files/compensation/CompensationCommand.h"

#include <array>

class TransVerify;

// Command 1: the fetcher proves that it holds the link key. The tag is the HMAC of the
// challenge under the key.
class CompensationVerifyCommand : public CompensationCommand
{
public:
    CompensationVerifyCommand() : CompensationCommand(Compensation::Verify) {}

    int encodedSize() const override { return Compensation::VerifySize; }

    // A fresh random challenge (the 16 bytes of a new random UUID) signed with the key.
    void sign(quint8 linkId, const TransVerify &verifier);
    bool verify(const TransVerify &verifier) const;

    std::array<uint8_t, Compensation::ChallengeSize> challenge{};
    std::array<uint8_t, Compensation::TagSize> tag{};

protected:
    bool acceptsType(quint8 type) const override { return type == Compensation::Verify; }
    void writeBody(WireWriter &writer) const override;
    bool readBody(WireReader &reader) override;
};
