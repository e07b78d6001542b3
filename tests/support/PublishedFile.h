#pragma once

#include "files/link/DownloadResumeRecord.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Stores a file the way the central publishes one: the data and a complete sidecar with its
// hashes, so that the host serves it and a client's check of the hashes passes.
inline bool publishFile(const QString &dir, const QString &sub, const QString &name, const QByteArray &bytes)
{
    DownloadResumeRecord record(dir, sub, name);
    QDir().mkpath(QFileInfo(record.dataPath()).path());
    QFile data(record.dataPath());
    if (!data.open(QIODevice::WriteOnly | QIODevice::Truncate) || data.write(bytes) != bytes.size())
        return false;
    data.close();
    const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    record.setHashes(reinterpret_cast<const uint8_t *>(md5.constData()),
                     reinterpret_cast<const uint8_t *>(sha.constData()));
    record.totalSize = record.offset = quint64(bytes.size());
    return record.save();
}
