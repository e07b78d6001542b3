#pragma once

#include "files/link/FileChunkReader.h"
#include "files/link/FileCommands.h"
#include "net/wire/TransVerify.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QUuid>

#include <cstring>
#include <memory>

#include <unistd.h>

// A file-link client on a plain blocking socket, as a peer that owns its socket writes it: a
// signed request, the frames that come back, and a whole upload. The benches and the hostile-seat
// tools drive the host with it where the program's own clients would choose the socket's source.
namespace RawFileLink {

// A signed request of `type` (1 download, 2 upload); with `content` the tail declares its size and
// hashes, as an upload's does.
inline QByteArray requestFrame(quint8 type, const QString &folder, const QString &name, int row = 0, int column = 0,
                               const QByteArray &content = QByteArray())
{
    FileRequestCommand request(type, 1);
    const QByteArray challenge = QUuid::createUuid().toRfc4122();
    std::memcpy(request.challenge.data(), challenge.constData(), 16);
    TransVerify().sign(request.challenge.data(), request.tag.data());
    request.folder.setText(folder);
    request.name.setText(name);
    request.row = quint8(row);
    request.column = quint8(column);
    if (!content.isNull()) {
        request.value = quint64(content.size());
        const QByteArray md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5);
        const QByteArray sha = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        std::memcpy(request.md5.data(), md5.constData(), 16);
        std::memcpy(request.sha256.data(), sha.constData(), 32);
    }
    if (!request.write())
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(request.data), request.length);
}

inline bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

// Type and body of the host's next frame other than a keep-alive; type -1 when the link ends.
inline int readFrame(int fd, QByteArray &pending, QByteArray &body)
{
    for (;;) {
        while (pending.size() >= 2) {
            const int n = ((quint8(pending[0]) & 7) << 8) | quint8(pending[1]);
            if (pending.size() < 2 + n)
                break;
            const int type = quint8(pending[0]) >> 3;
            body = pending.mid(2, n);
            pending.remove(0, 2 + n);
            if (type != 0)
                return type;
        }
        char buffer[4096];
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r <= 0)
            return -1;
        pending.append(buffer, int(r));
    }
}

// Uploads `content` on a connected socket as `name` in `folder` (a seat's batch with its row and
// column, or a published folder with 0, 0): the host's finish code, -1 when the link ended first.
inline int upload(int fd, const QString &folder, const QString &name, int row, int column, const QByteArray &content)
{
    QByteArray pending;
    QByteArray body;
    if (!writeAll(fd, requestFrame(2, folder, name, row, column, content)))
        return -1;
    int type = readFrame(fd, pending, body);
    if (type == 3) {
        QBuffer device;
        device.setData(content);
        device.open(QIODevice::ReadOnly);
        FileChunkReader chunks(device, 0, quint64(content.size()));
        QByteArray run;
        bool sent = true;
        while (!chunks.done() && sent) {
            std::unique_ptr<FrameRecord> chunk(chunks.next());
            if (!chunk)
                break;
            run.append(reinterpret_cast<const char *>(chunk->data), chunk->length);
            if (run.size() >= (1 << 20) || chunks.done()) {
                sent = writeAll(fd, run);
                run.clear();
            }
        }
        type = readFrame(fd, pending, body);
    }
    return type == 6 && body.size() == 5 ? quint8(body.at(4)) : -1;
}

} // namespace RawFileLink
