#include "net/wire/TransVerify.h"

#include "core/AppSettings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

TransVerify::TransVerify()
    : key(AppSettings::linkKey())
{
}

TransVerify::TransVerify(const QByteArray &key)
    : key(key)
{
}

TransVerify::~TransVerify()
{
    key.fill('\0');
}

void TransVerify::sign(const uint8_t *block, uint8_t *out) const
{
    unsigned int outLength = TagSize;
    if (!HMAC(EVP_sha256(), key.constData(), key.size(), block, BlockSize, out, &outLength))
        std::memset(out, 0, TagSize);
}

bool TransVerify::verify(const uint8_t *block, const uint8_t *tag) const
{
    uint8_t expected[TagSize];
    sign(block, expected);
    const bool same = CRYPTO_memcmp(expected, tag, TagSize) == 0;
    OPENSSL_cleanse(expected, sizeof expected);
    return same;
}
