#include "classroom/seat/standin/DownloadResumeRecord.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {
constexpr int RecordSize = 16 + 32 + 8 + 8;
}

DownloadResumeRecord::DownloadResumeRecord(const QString &dir, const QString &sub, const QString &name)
    : directory(dir), subFolder(sub), fileName(name)
{
}

DownloadResumeRecord::~DownloadResumeRecord()
{
    close();
}

QString DownloadResumeRecord::dataPath() const
{
    return QDir::cleanPath(directory + QLatin1Char('/') + subFolder + QLatin1Char('/') + fileName);
}

QString DownloadResumeRecord::metaPath() const
{
    return QDir::cleanPath(directory + QLatin1Char('/') + subFolder + QStringLiteral("/FileMeta/") + fileName);
}

bool DownloadResumeRecord::load()
{
    totalSize = receivedSize = 0;
    QFile file(metaPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(RecordSize);
    if (bytes.size() != RecordSize)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    std::memcpy(md5.data(), p, md5.size());
    std::memcpy(sha256.data(), p + 16, sha256.size());
    totalSize = qFromBigEndian<quint64>(p + 48);
    receivedSize = qFromBigEndian<quint64>(p + 56);
    return true;
}

bool DownloadResumeRecord::save()
{
    QDir().mkpath(QDir::cleanPath(directory + QLatin1Char('/') + subFolder + QStringLiteral("/FileMeta")));
    QByteArray bytes(RecordSize, 0);
    auto *p = reinterpret_cast<uchar *>(bytes.data());
    std::memcpy(p, md5.data(), md5.size());
    std::memcpy(p + 16, sha256.data(), sha256.size());
    qToBigEndian<quint64>(totalSize, p + 48);
    qToBigEndian<quint64>(receivedSize, p + 56);
    QFile file(metaPath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == RecordSize;
}

void DownloadResumeRecord::close()
{
}
