#include "history/ContentKey.h"

#include "core/Md5Crypto.h"
#include "core/Sha256Crypto.h"

#include <QDebug>

#include <cstring>

bool ContentKey::isValid(const QString &key)
{
    if (key.size() != length)
        return false;
    for (const QChar c : key) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}

QString ContentKey::checked(const QString &key, const char *tag)
{
    if (isValid(key))
        return key;
    if (!key.isEmpty())
        qWarning() << "content key refused" << tag << "length" << key.size();
    return QString();
}

QString ContentKey::of(const QByteArray &data, unsigned char md5[16], unsigned char sha256[32])
{
    const std::atomic_bool running(true);
    unsigned char md5Out[16];
    unsigned char shaOut[32];
    if (!Md5Crypto().md5Data(data, md5Out, &running) || !Sha256Crypto().sha256Data(data, shaOut, &running))
        return QString();
    if (md5)
        std::memcpy(md5, md5Out, sizeof md5Out);
    if (sha256)
        std::memcpy(sha256, shaOut, sizeof shaOut);
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(md5Out), 16).toHex()
        + QByteArray(reinterpret_cast<const char *>(shaOut), 32).toHex();
    return QString::fromLatin1(hex);
}
