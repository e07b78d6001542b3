#pragma once

#include <QByteArray>
#include <QString>

// AES-128 in ECB mode over texts, Base64 cipher text; PKCS#7 or zero padding.
class AesCrypto
{
public:
    virtual ~AesCrypto() = default;

    bool encrypt(const QString &input, QString &output, const QString &key) const;
    bool decrypt(const QString &input, QString &output, const QString &key) const;
    bool encryptZero(const QString &input, QString &output, const QString &key) const;
    bool decryptZero(const QString &input, QString &output, const QString &key) const;

    // A key shorter than 16 bytes is copied into 16 zero bytes; a longer one is passed on.
    static QByteArray normalizeKey(const QByteArray &key);

    // The block operations on raw bytes; the length must be a multiple of 16.
    static bool encryptBlocks(const QByteArray &plain, QByteArray &cipher, const QByteArray &key);
    static bool decryptBlocks(const QByteArray &cipher, QByteArray &plain, const QByteArray &key);
};
