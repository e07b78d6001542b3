#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// Stand-in for the file subsystem's resume side file until that subsystem is built: the same
// constructor and operations, reading and writing the 64-byte layout (MD5, SHA-256, u64 total,
// u64 received, big-endian) in the "FileMeta" folder beside the data file.
class DownloadResumeRecord
{
public:
    DownloadResumeRecord(const QString &directory, const QString &subFolder, const QString &fileName);
    ~DownloadResumeRecord();

    QString dataPath() const;
    QString metaPath() const;
    bool load();
    bool save();
    void close();
    bool isComplete() const { return totalSize > 0 && receivedSize > 0 && receivedSize == totalSize; }

    std::array<uchar, 16> md5{};
    std::array<uchar, 32> sha256{};
    quint64 totalSize = 0;
    quint64 receivedSize = 0;

private:
    QString directory;
    QString subFolder;
    QString fileName;
};
