#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// The chunked read shared by the MD5 and SHA-256 helpers.
namespace DigestReader {
enum class Algorithm { Md5, Sha256 };
bool digestData(Algorithm algorithm, const QByteArray &data, int chunk, unsigned char *output,
                const std::atomic_bool *running);
bool digestFile(Algorithm algorithm, const QString &path, int chunk, unsigned char *output,
                const std::atomic_bool *running);
} // namespace DigestReader
