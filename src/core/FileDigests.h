#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

// The MD5 and SHA-256 of one byte stream, computed together in one pass with OpenSSL's digests.
// Bytes are added in order (add), or read from a file (addFile); result gives both digests of
// everything added so far and leaves the running state as it was. One thread at a time.
class FileDigests
{
public:
    static constexpr int Md5Size = 16;
    static constexpr int Sha256Size = 32;
    static constexpr int ReadChunk = 1 << 20;

    FileDigests();
    ~FileDigests();
    FileDigests(const FileDigests &) = delete;
    FileDigests &operator=(const FileDigests &) = delete;

    // Starts afresh: nothing added.
    void reset();
    void add(const char *data, qint64 length);
    // Adds the file's bytes from `from` to its end, or to `from + length` when length is not
    // negative; false when the file cannot be read that far, or `running` cleared on the way.
    bool addFile(const QString &path, qint64 from = 0, qint64 length = -1,
                 const std::atomic<bool> *running = nullptr);
    qint64 addedBytes() const { return m_added; }
    // Both digests of what was added (16 and 32 bytes); false if OpenSSL failed.
    bool result(QByteArray &md5, QByteArray &sha256) const;

    // A whole file's digests in one read; false when it cannot be read whole.
    static bool ofFile(const QString &path, QByteArray &md5, QByteArray &sha256,
                       const std::atomic<bool> *running = nullptr);

private:
    struct State;
    std::unique_ptr<State> m_state;
    qint64 m_added = 0;
};
