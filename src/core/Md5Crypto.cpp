#include "core/Md5Crypto.h"

#include "core/DigestReader.h"

bool Md5Crypto::md5Data(const QByteArray &data, unsigned char output[16], const std::atomic_bool *running) const
{
    return DigestReader::digestData(DigestReader::Algorithm::Md5, data, m_chunk, output, running);
}

bool Md5Crypto::md5File(const QString &path, unsigned char output[16], const std::atomic_bool *running) const
{
    return DigestReader::digestFile(DigestReader::Algorithm::Md5, path, m_chunk, output, running);
}
