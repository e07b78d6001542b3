#include "core/HmacSha1Crypto.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace {
constexpr int kBlock = 64;
}

void HmacSha1Crypto::hmac(const QByteArray &key, const QByteArray &message, QByteArray &output) const
{
    QByteArray k = key.size() > kBlock ? QCryptographicHash::hash(key, QCryptographicHash::Sha1) : key;
    k.append(QByteArray(kBlock - k.size(), '\0'));
    QByteArray inner(kBlock, '\0');
    QByteArray outer(kBlock, '\0');
    for (int i = 0; i < kBlock; ++i) {
        inner[i] = char(k.at(i) ^ 0x36);
        outer[i] = char(k.at(i) ^ 0x5c);
    }
    const QByteArray innerHash = QCryptographicHash::hash(inner + message, QCryptographicHash::Sha1);
    output = QCryptographicHash::hash(outer + innerHash, QCryptographicHash::Sha1);
}

QString HmacSha1Crypto::hotp(const QString &key, int counter, int digits) const
{
    QByteArray message(8, '\0');
    qToBigEndian<qint64>(static_cast<qint64>(counter), message.data());
    QByteArray h;
    hmac(key.toUtf8(), message, h);
    const int offset = static_cast<unsigned char>(h.at(h.size() - 1)) & 0x0f;
    const quint32 value = qFromBigEndian<quint32>(h.constData() + offset) & 0x7fffffffu;
    quint64 modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    const quint64 code = value % modulus;
    return QStringLiteral("%1").arg(code, digits, 10, QLatin1Char('0'));
}
