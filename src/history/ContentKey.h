#pragma once

#include <QByteArray>
#include <QString>

// The name a published file gets from its bytes: lower-case hexadecimal MD5 followed by lower-case
// hexadecimal SHA-256, 96 characters. Such a key becomes a file name, so nothing else is accepted.
class ContentKey
{
public:
    static constexpr int length = 96;

    static bool isValid(const QString &key);
    // The key when it is valid; otherwise empty, with a log line naming the caller (never the key).
    static QString checked(const QString &key, const char *tag);
    // The key of the given bytes; empty when a digest could not be made.
    static QString of(const QByteArray &data, unsigned char md5[16] = nullptr, unsigned char sha256[32] = nullptr);
};
