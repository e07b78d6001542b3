#include "files/client/DownloadLink.h"

#include "core/ByteCodec.h"
#include "core/FileDigests.h"
#include "files/client/FileTransferState.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/FileCommands.h"
#include "files/link/FrameText.h"
#include "net/wire/TransVerify.h"
#include "net/wire/TypeHeadData.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

using namespace FileLink;

bool DownloadLink::buildRequest(FileRequestCommand &request, quint32 requestId, const Target &target,
                                const DownloadResumeRecord &record, bool flag)
{
    request.head.type = DownloadRequest;
    request.id = requestId;
    const QByteArray challenge = QUuid::createUuid().toRfc4122();
    std::memcpy(request.challenge.data(), challenge.constData(), ChallengeSize);
    TransVerify().sign(request.challenge.data(), request.tag.data());
    request.folder = TextStream(target.folder);
    request.name = TextStream(target.remoteName);
    request.row = target.row;
    request.column = target.column;
    request.flag = flag ? 1 : 0;
    request.value = record.offset;
    request.md5 = record.md5;
    request.sha256 = record.sha256;
    return request.write();
}

void DownloadLink::protocol()
{
    m_requestId = QRandomGenerator::global()->generate();
    FileRequestCommand request;
    if (!buildRequest(request, m_requestId, m_target, m_record, m_requestFlag) || !queueCommand(request)) {
        failLocally("download request not sent");
        return;
    }
    m_file.setFileName(m_record.dataPath());
    bool going = true;
    while (going && running()) {
        std::unique_ptr<FrameRecord> frame(takeInbound());
        if (!frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        switch (frameType(*frame)) {
        case Response:
            going = onResponse(*frame);
            break;
        case Pause:
        case Resume:
            break;
        case Finish: {
            FileFinishCommand finish;
            finish.lend(frame->data, frame->length);
            const bool ok = finish.read();
            finish.detach();
            const quint8 code = ok ? finish.code : quint8(FinishReadFailed);
            m_state.update([&](FileTransferState::Values &v) {
                if (v.name.isEmpty()) {
                    v.name = m_target.remoteName;
                    v.startPosition = v.currentSize = m_record.offset;
                    v.totalSize = m_record.totalSize;
                }
                v.status = code;
            });
            emit progressed();
            going = false;
            break;
        }
        case Chunk:
            going = onChunk(*frame, false);
            break;
        case LastChunk:
            going = onChunk(*frame, true);
            break;
        default:
            qDebug() << "dd other" << frameType(*frame) << frame->data[0];
            going = false;
            break;
        }
    }
    m_file.close();
    m_record.close();
}

bool DownloadLink::onResponse(const FrameRecord &frame)
{
    FileResponseCommand response;
    response.lend(frame.data, frame.length);
    const bool ok = response.read();
    response.detach();
    if (!ok || response.text.length != 0) {
        qDebug() << "download response unreadable";
        failLocally("download response");
        return false;
    }
    const bool resuming = m_record.offset > 0;
    if (resuming && (response.value != m_record.totalSize || response.md5 != m_record.md5
                     || response.sha256 != m_record.sha256)) {
        failLocally("download response differs from the sidecar");
        return false;
    }
    m_state.update([&](FileTransferState::Values &v) {
        v.name = m_target.remoteName;
        v.startPosition = v.currentSize = m_record.offset;
        v.totalSize = response.value;
        v.status = StatusTransferring;
    });
    // A fresh download starts from an empty file: a longer stale file must not keep its tail.
    const QIODevice::OpenMode mode = resuming ? QIODevice::ReadWrite : (QIODevice::ReadWrite | QIODevice::Truncate);
    if (!m_file.open(mode)) {
        qDebug() << "download open error" << m_file.fileName();
        failLocally("download open error");
        return false;
    }
    m_opened = true;
    if (!resuming) {
        m_record.md5 = response.md5;
        m_record.sha256 = response.sha256;
        m_record.totalSize = response.value;
        m_record.offset = 0;
        if (!m_record.save()) {
            failLocally("download sidecar not written");
            return false;
        }
    } else {
        const bool sought = m_file.seek(qint64(m_record.offset));
        qDebug() << "download resume" << m_record.offset << sought;
        if (!sought || !m_record.isOpen()) {
            if (!m_record.isOpen() && !m_record.load()) {
                failLocally("download sidecar not open");
                return false;
            }
            if (!sought) {
                failLocally("download seek");
                return false;
            }
        }
    }
    m_state.update([&](FileTransferState::Values &v) {
        v.md5Hex = hexOf(m_record.md5.data(), Md5Size);
        v.sha256Hex = hexOf(m_record.sha256.data(), Sha256Size);
    });
    emit progressed();
    return true;
}

bool DownloadLink::onChunk(const FrameRecord &frame, bool last)
{
    if (!m_opened) {
        failLocally("chunk before the response");
        return false;
    }
    const int n = frame.length - ChunkHeaderSize;
    if (n < 0 || m_record.offset + quint64(n) > m_record.totalSize) {
        qDebug() << "download chunk past the total" << m_record.offset << n << m_record.totalSize;
        failLocally("chunk past the total");
        return false;
    }
    const char *data = reinterpret_cast<const char *>(frame.data + ChunkHeaderSize);
    qint64 done = 0;
    while (done < n) {
        const qint64 w = m_file.write(data + done, n - done);
        if (w <= 0)
            break;
        if (w < n - done)
            qDebug() << (last ? "writeLen download 2 warn" : "writeLen download 1 warn") << w << n;
        done += w;
    }
    if (done < n || !m_file.flush()) {
        failLocally("download write");
        return false;
    }
    m_record.offset += quint64(n);
    m_record.saveOffset();
    if (!last) {
        m_state.update([&](FileTransferState::Values &v) { v.currentSize = m_record.offset; });
        emit progressed();
        return true;
    }
    if (!verifyComplete())
        return false;
    m_state.update([&](FileTransferState::Values &v) {
        v.currentSize = m_record.offset;
        v.status = StatusComplete;
    });
    emit progressed();
    queueFinish(m_requestId, FinishComplete);
    return false;
}

bool DownloadLink::verifyComplete()
{
    m_file.close();
    m_opened = false;
    if (m_record.offset != m_record.totalSize) {
        qDebug() << "download ended short" << m_record.offset << m_record.totalSize;
        failLocally("download short");
        return false;
    }
    QByteArray md5;
    QByteArray sha256;
    if (!FileDigests::ofFile(m_record.dataPath(), md5, sha256)
        || md5 != QByteArray(reinterpret_cast<const char *>(m_record.md5.data()), Md5Size)
        || sha256 != QByteArray(reinterpret_cast<const char *>(m_record.sha256.data()), Sha256Size)) {
        failLocally("download hash mismatch");
        return false;
    }
    return true;
}

void DownloadLink::failLocally(const char *why)
{
    qDebug() << why;
    // The sidecar starts over, so that the next attempt downloads the whole file afresh.
    if (m_opened || m_record.totalSize > 0) {
        m_record.md5.fill(0);
        m_record.sha256.fill(0);
        m_record.totalSize = 0;
        m_record.offset = 0;
        m_record.save();
    }
    m_state.update([&](FileTransferState::Values &v) {
        if (v.name.isEmpty())
            v.name = m_target.remoteName;
        v.status = FinishReadFailed;
    });
    emit progressed();
}
