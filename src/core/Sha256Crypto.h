#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// SHA-256 of a byte array or a file, read in 1024-byte chunks while the caller's flag stays true.
class Sha256Crypto
{
public:
    bool sha256Data(const QByteArray &data, unsigned char output[32], const std::atomic_bool *running) const;
    bool sha256File(const QString &path, unsigned char output[32], const std::atomic_bool *running) const;

private:
    int m_chunk = 1024;
};
