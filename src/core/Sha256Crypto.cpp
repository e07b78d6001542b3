#include "core/Sha256Crypto.h"

#include "core/DigestReader.h"

bool Sha256Crypto::sha256Data(const QByteArray &data, unsigned char output[32], const std::atomic_bool *running) const
{
    return DigestReader::digestData(DigestReader::Algorithm::Sha256, data, m_chunk, output, running);
}

bool Sha256Crypto::sha256File(const QString &path, unsigned char output[32], const std::atomic_bool *running) const
{
    return DigestReader::digestFile(DigestReader::Algorithm::Sha256, path, m_chunk, output, running);
}
