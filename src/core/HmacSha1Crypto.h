#pragma once

#include <QByteArray>
#include <QString>

// HMAC-SHA1 (RFC 2104) and the HOTP code of RFC 4226.
class HmacSha1Crypto
{
public:
    virtual ~HmacSha1Crypto() = default;

    void hmac(const QByteArray &key, const QByteArray &message, QByteArray &output) const;
    QString hotp(const QString &key, int counter, int digits) const;
};
