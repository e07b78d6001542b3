#include "core/AesCrypto.h"

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr int kBlock = 16;

bool runCipher(bool encrypting, const QByteArray &in, QByteArray &out, const QByteArray &key)
{
    if (in.size() % kBlock != 0)
        return false;
    const QByteArray k = AesCrypto::normalizeKey(key).left(kBlock);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                          reinterpret_cast<const unsigned char *>(k.constData()), nullptr, encrypting ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    out.resize(in.size());
    int written = 0;
    if (!in.isEmpty()
        && EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                            reinterpret_cast<const unsigned char *>(in.constData()), in.size()) != 1)
        return false;
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &tail) != 1)
        return false;
    out.resize(written + tail);
    return true;
}

} // namespace

QByteArray AesCrypto::normalizeKey(const QByteArray &key)
{
    if (key.size() >= kBlock)
        return key;
    QByteArray padded(kBlock, '\0');
    std::copy(key.cbegin(), key.cend(), padded.begin());
    return padded;
}

bool AesCrypto::encryptBlocks(const QByteArray &plain, QByteArray &cipher, const QByteArray &key)
{
    return runCipher(true, plain, cipher, key);
}

bool AesCrypto::decryptBlocks(const QByteArray &cipher, QByteArray &plain, const QByteArray &key)
{
    return runCipher(false, cipher, plain, key);
}

bool AesCrypto::encrypt(const QString &input, QString &output, const QString &key) const
{
    QByteArray plain = input.toUtf8();
    const int pad = kBlock - plain.size() % kBlock;
    plain.append(QByteArray(pad, char(pad)));
    QByteArray cipher;
    if (!encryptBlocks(plain, cipher, key.toUtf8()))
        return false;
    output = QString::fromLatin1(cipher.toBase64());
    return !output.isEmpty();
}

bool AesCrypto::encryptZero(const QString &input, QString &output, const QString &key) const
{
    QByteArray plain = input.toUtf8();
    const int pad = (kBlock - plain.size() % kBlock) % kBlock;
    plain.append(QByteArray(pad, '\0'));
    QByteArray cipher;
    if (!encryptBlocks(plain, cipher, key.toUtf8()))
        return false;
    output = QString::fromLatin1(cipher.toBase64());
    return !output.isEmpty();
}

bool AesCrypto::decrypt(const QString &input, QString &output, const QString &key) const
{
    const QByteArray cipher = QByteArray::fromBase64(input.toUtf8());
    if (cipher.isEmpty() || cipher.size() % kBlock != 0)
        return false;
    QByteArray plain;
    if (!decryptBlocks(cipher, plain, key.toUtf8()))
        return false;
    const int pad = static_cast<unsigned char>(plain.at(plain.size() - 1));
    if (pad < 1 || pad > kBlock || pad > plain.size())
        return false;
    plain.chop(pad);
    output = QString::fromUtf8(plain);
    return !output.isEmpty();
}

bool AesCrypto::decryptZero(const QString &input, QString &output, const QString &key) const
{
    const QByteArray cipher = QByteArray::fromBase64(input.toUtf8());
    if (cipher.isEmpty() || cipher.size() % kBlock != 0)
        return false;
    QByteArray plain;
    if (!decryptBlocks(cipher, plain, key.toUtf8()))
        return false;
    int end = plain.size();
    while (end > 0 && plain.at(end - 1) == '\0')
        --end;
    plain.truncate(end);
    output = QString::fromUtf8(plain);
    return !output.isEmpty();
}
