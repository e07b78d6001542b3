#include "core/FileDigests.h"

#include <QFile>

#include <openssl/evp.h>

struct FileDigests::State
{
    EVP_MD_CTX *md5 = EVP_MD_CTX_new();
    EVP_MD_CTX *sha256 = EVP_MD_CTX_new();
    bool ok = md5 && sha256;

    ~State()
    {
        EVP_MD_CTX_free(md5);
        EVP_MD_CTX_free(sha256);
    }
};

FileDigests::FileDigests() : m_state(std::make_unique<State>())
{
    reset();
}

FileDigests::~FileDigests() = default;

void FileDigests::reset()
{
    m_added = 0;
    State &s = *m_state;
    s.ok = s.md5 && s.sha256 && EVP_DigestInit_ex(s.md5, EVP_md5(), nullptr) == 1
           && EVP_DigestInit_ex(s.sha256, EVP_sha256(), nullptr) == 1;
}

void FileDigests::add(const char *data, qint64 length)
{
    if (length <= 0)
        return;
    State &s = *m_state;
    s.ok = s.ok && EVP_DigestUpdate(s.md5, data, size_t(length)) == 1
           && EVP_DigestUpdate(s.sha256, data, size_t(length)) == 1;
    m_added += length;
}

bool FileDigests::addFile(const QString &path, qint64 from, qint64 length, const std::atomic<bool> *running)
{
    QFile file(path);
    if (from < 0 || !file.open(QIODevice::ReadOnly) || !file.seek(from))
        return false;
    // A short stretch (a piece read back as it joins the digested run) needs no chunk of a megabyte.
    QByteArray chunk(int(length < 0 ? ReadChunk : qMin<qint64>(length, ReadChunk)), Qt::Uninitialized);
    qint64 left = length;
    while (length < 0 || left > 0) {
        if (running && !running->load())
            return false;
        const qint64 want = length < 0 ? chunk.size() : qMin<qint64>(left, chunk.size());
        const qint64 got = file.read(chunk.data(), want);
        if (got < 0)
            return false;
        if (got == 0)
            return length < 0;
        add(chunk.constData(), got);
        left -= got;
    }
    return true;
}

bool FileDigests::result(QByteArray &md5, QByteArray &sha256) const
{
    const State &s = *m_state;
    if (!s.ok)
        return false;
    // Copies of the running states, so that more can be added after.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> h(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!m || !h || EVP_MD_CTX_copy_ex(m.get(), s.md5) != 1 || EVP_MD_CTX_copy_ex(h.get(), s.sha256) != 1)
        return false;
    md5.resize(Md5Size);
    sha256.resize(Sha256Size);
    unsigned int length = 0;
    return EVP_DigestFinal_ex(m.get(), reinterpret_cast<unsigned char *>(md5.data()), &length) == 1
           && length == Md5Size
           && EVP_DigestFinal_ex(h.get(), reinterpret_cast<unsigned char *>(sha256.data()), &length) == 1
           && length == Sha256Size;
}

bool FileDigests::ofFile(const QString &path, QByteArray &md5, QByteArray &sha256, const std::atomic<bool> *running)
{
    FileDigests digests;
    return digests.addFile(path, 0, -1, running) && digests.result(md5, sha256);
}
