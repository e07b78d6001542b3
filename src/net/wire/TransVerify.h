#pragma once

#include <QByteArray>

#include <cstdint>

// The keyed tag by which instances recognise each other's announcements and the first request of
// each auxiliary link: HMAC-SHA256 of a 16-byte block under the shared link key. Each user owns
// its own instance; it holds nothing but the key.
class TransVerify
{
public:
    static constexpr int BlockSize = 16;
    static constexpr int TagSize = 32;

    // The key from the settings (AppSettings::linkKey).
    TransVerify();
    explicit TransVerify(const QByteArray &key);
    virtual ~TransVerify();

    void sign(const uint8_t *block, uint8_t *out) const;
    // Compares all 32 bytes in constant time, so the tag cannot be guessed byte by byte.
    bool verify(const uint8_t *block, const uint8_t *tag) const;

private:
    QByteArray key;
};
