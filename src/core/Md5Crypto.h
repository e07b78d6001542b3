#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// MD5 of a byte array or a file, read in 1024-byte chunks while the caller's flag stays true.
class Md5Crypto
{
public:
    virtual ~Md5Crypto() = default;

    bool md5Data(const QByteArray &data, unsigned char output[16], const std::atomic_bool *running) const;
    bool md5File(const QString &path, unsigned char output[16], const std::atomic_bool *running) const;

private:
    int m_chunk = 1024;
};
