#pragma once

#include <QString>
#include <QtGlobal>

// The 64-byte side file that tells the file host a published file is complete: MD5 (16 bytes),
// SHA-256 (32), u64 total size, u64 bytes written (big-endian), kept in the folder "FileMeta"
// beside the data file, dir/sub/FileMeta/name for the data file dir/sub/name.
class ResumeSidecar
{
public:
    ResumeSidecar(const QString &directory, const QString &subFolder, const QString &fileName);

    QString dataPath() const;
    QString metaPath() const;
    // Writes a sidecar that records the file as complete (offset = total).
    // The sidecar records a complete file of that size (total > 0, written = total) and the data
    // file holds that many bytes.
    bool isComplete(quint64 size) const;
    bool saveComplete(const unsigned char md5[16], const unsigned char sha256[32], quint64 total) const;

private:
    QString m_directory;
    QString m_subFolder;
    QString m_fileName;
    QString m_metaFolder = QStringLiteral("FileMeta");
};
