#include "files/link/DownloadResumeRecord.h"

#include "core/ByteCodec.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace {
const QString MetaFolder = QStringLiteral("FileMeta");

// Reads exactly n bytes; false on a short read.
bool readExactly(QFile &file, uint8_t *out, int n)
{
    return file.read(reinterpret_cast<char *>(out), n) == n;
}
} // namespace

DownloadResumeRecord::DownloadResumeRecord(const QString &directory, const QString &subFolder,
                                           const QString &fileName)
    : m_directory(directory), m_subFolder(subFolder), m_fileName(fileName)
{
}

DownloadResumeRecord::~DownloadResumeRecord()
{
    close();
}

QString DownloadResumeRecord::dataPath() const
{
    return QDir::cleanPath(m_directory + QLatin1Char('/') + m_subFolder + QLatin1Char('/') + m_fileName);
}

QString DownloadResumeRecord::metaPath() const
{
    return QDir::cleanPath(m_directory + QLatin1Char('/') + m_subFolder + QLatin1Char('/') + MetaFolder
                           + QLatin1Char('/') + m_fileName);
}

bool DownloadResumeRecord::load()
{
    close();
    totalSize = 0;
    offset = 0;
    m_file = std::make_unique<QFile>(metaPath());
    if (!m_file->open(QIODevice::ReadWrite)) {
        m_file.reset();
        return false;
    }
    std::array<uint8_t, FileLink::Md5Size> m{};
    std::array<uint8_t, FileLink::Sha256Size> s{};
    uint8_t number[8];
    if (!readExactly(*m_file, m.data(), int(m.size())))
        return true;
    md5 = m;
    if (!readExactly(*m_file, s.data(), int(s.size())))
        return true;
    sha256 = s;
    if (!readExactly(*m_file, number, 8))
        return true;
    totalSize = readLongBE(number);
    if (!readExactly(*m_file, number, 8))
        return true;
    offset = readLongBE(number);
    return true;
}

bool DownloadResumeRecord::save()
{
    close();
    if (!QDir().mkpath(QDir::cleanPath(m_directory + QLatin1Char('/') + m_subFolder + QLatin1Char('/') + MetaFolder)))
        return false;
    m_file = std::make_unique<QFile>(metaPath());
    if (!m_file->open(QIODevice::ReadWrite)) {
        m_file.reset();
        return false;
    }
    uint8_t bytes[RecordSize];
    std::memcpy(bytes, md5.data(), md5.size());
    std::memcpy(bytes + FileLink::Md5Size, sha256.data(), sha256.size());
    writeLongBE(bytes + FileLink::HashSize, totalSize);
    writeLongBE(bytes + OffsetPosition, offset);
    return m_file->seek(0) && m_file->write(reinterpret_cast<const char *>(bytes), RecordSize) == RecordSize
        && m_file->flush();
}

bool DownloadResumeRecord::saveOffset()
{
    if (!isOpen())
        return false;
    uint8_t number[8];
    writeLongBE(number, offset);
    return m_file->seek(OffsetPosition) && m_file->write(reinterpret_cast<const char *>(number), 8) == 8
        && m_file->flush();
}

void DownloadResumeRecord::close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

void DownloadResumeRecord::setHashes(const uint8_t *md5Bytes, const uint8_t *sha256Bytes)
{
    std::memcpy(md5.data(), md5Bytes, md5.size());
    std::memcpy(sha256.data(), sha256Bytes, sha256.size());
}

bool DownloadResumeRecord::holdsComplete(quint64 size) const
{
    QFile meta(metaPath());
    if (!meta.open(QIODevice::ReadOnly))
        return false;
    uint8_t bytes[RecordSize];
    if (meta.read(reinterpret_cast<char *>(bytes), RecordSize) != RecordSize)
        return false;
    const quint64 total = readLongBE(bytes + FileLink::HashSize);
    const quint64 written = readLongBE(bytes + OffsetPosition);
    const QFileInfo data(dataPath());
    return total > 0 && written == total && total == size && data.isFile() && quint64(data.size()) == total;
}
