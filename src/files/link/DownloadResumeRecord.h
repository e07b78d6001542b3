#pragma once

#include "files/link/FileLinkConst.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>

// The 64-byte resume sidecar of a file being transferred: MD5 (16 bytes), SHA-256 (32), u64
// total size and u64 offset (bytes of the data file already written), big-endian. For the data
// file dir/sub/name it is dir/sub/FileMeta/name. A file is complete when its total is above 0
// and its offset equals the total.
class DownloadResumeRecord
{
public:
    static constexpr int RecordSize = FileLink::HashSize + 8 + 8;
    static constexpr int OffsetPosition = FileLink::HashSize + 8;

    DownloadResumeRecord(const QString &directory, const QString &subFolder, const QString &fileName);
    ~DownloadResumeRecord();
    DownloadResumeRecord(const DownloadResumeRecord &) = delete;
    DownloadResumeRecord &operator=(const DownloadResumeRecord &) = delete;

    QString dataPath() const;
    QString metaPath() const;

    // Opens the sidecar read-write without truncating it (an empty one is created when its
    // folder exists) and reads the fields in order, stopping at the first short read: a sidecar
    // shorter than 64 bytes leaves the offset 0, shorter than 56 also the total. The sidecar
    // stays open. false when it cannot be opened.
    bool load();
    // Creates the FileMeta folder when missing and writes all four fields from byte 0. The
    // sidecar stays open. false when it could not be written whole.
    bool save();
    // Rewrites only the offset (at byte 56); false when the sidecar is not open or the write fell
    // short.
    bool saveOffset();
    void close();
    bool isOpen() const { return m_file && m_file->isOpen(); }

    bool isComplete() const { return totalSize > 0 && offset == totalSize; }
    // Reads the sidecar on disk without opening or changing anything: true when it is whole and
    // records a complete file of that size, and the data file holds exactly that many bytes.
    bool holdsComplete(quint64 size) const;
    // Fills the hashes from 48 bytes (MD5 then SHA-256).
    void setHashes(const uint8_t *md5Bytes, const uint8_t *sha256Bytes);

    std::array<uint8_t, FileLink::Md5Size> md5{};
    std::array<uint8_t, FileLink::Sha256Size> sha256{};
    quint64 totalSize = 0;
    quint64 offset = 0;

private:
    QString m_directory;
    QString m_subFolder;
    QString m_fileName;
    std::unique_ptr<QFile> m_file;
};
