#include "core/DigestReader.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace DigestReader {

namespace {

bool stillRunning(const std::atomic_bool *running)
{
    return running == nullptr || running->load();
}

// Reads the device chunk by chunk into add(); true only when the end was reached.
template<typename Add>
bool readAll(QIODevice &device, int chunk, const std::atomic_bool *running, Add add)
{
    QByteArray buffer(chunk, '\0');
    while (stillRunning(running)) {
        const qint64 n = device.read(buffer.data(), chunk);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        add(buffer.constData(), static_cast<size_t>(n));
    }
    return false;
}

const EVP_MD *evpOf(Algorithm algorithm)
{
    return algorithm == Algorithm::Md5 ? EVP_md5() : EVP_sha256();
}

} // namespace

bool digestData(Algorithm algorithm, const QByteArray &data, int chunk, unsigned char *output,
                const std::atomic_bool *running)
{
    QBuffer device;
    device.setData(data);
    device.open(QIODevice::ReadOnly);
    QCryptographicHash hash(algorithm == Algorithm::Md5 ? QCryptographicHash::Md5 : QCryptographicHash::Sha256);
    const bool complete = readAll(device, chunk, running, [&](const char *bytes, size_t n) {
        hash.addData(bytes, static_cast<int>(n));
    });
    if (!complete)
        return false;
    const QByteArray digest = hash.result();
    std::copy(digest.cbegin(), digest.cend(), output);
    return true;
}

bool digestFile(Algorithm algorithm, const QString &path, int chunk, unsigned char *output,
                const std::atomic_bool *running)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), evpOf(algorithm), nullptr);
    QFile file(path);
    bool complete = false;
    if (file.open(QIODevice::ReadOnly) && file.seek(0)) {
        complete = readAll(file, chunk, running, [&](const char *bytes, size_t n) {
            EVP_DigestUpdate(ctx.get(), bytes, n);
        });
    }
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), output, &length);
    file.close();
    return complete;
}

} // namespace DigestReader
