#include "files/client/UploadLink.h"

#include "core/ByteCodec.h"
#include "files/client/FileTransferState.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/FileCommands.h"
#include "files/link/FrameText.h"
#include "net/wire/TransVerify.h"
#include "net/wire/TypeHeadData.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QUuid>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

using namespace FileLink;

bool UploadLink::buildRequest(FileRequestCommand &request, quint32 requestId, const Target &target,
                              const DownloadResumeRecord &record, bool flag, quint64 size)
{
    request.head.type = UploadRequest;
    request.id = requestId;
    const QByteArray challenge = QUuid::createUuid().toRfc4122();
    std::memcpy(request.challenge.data(), challenge.constData(), ChallengeSize);
    TransVerify().sign(request.challenge.data(), request.tag.data());
    request.folder = TextStream(target.folder);
    request.name = TextStream(target.remoteName);
    request.row = target.row;
    request.column = target.column;
    request.flag = flag ? 1 : 0;
    request.value = size;
    request.md5 = record.md5;
    request.sha256 = record.sha256;
    return request.write();
}

void UploadLink::protocol()
{
    m_requestId = QRandomGenerator::global()->generate();
    m_file.setFileName(m_record.dataPath());
    if (!m_file.open(QIODevice::ReadOnly)) {
        qDebug() << "upload not opened" << m_file.fileName();
        m_state.setStatus(FinishReadFailed);
        emit progressed();
        return;
    }
    qDebug() << "upload opened" << m_file.fileName();
    m_size = quint64(m_file.size());
    FileRequestCommand request;
    if (!buildRequest(request, m_requestId, m_target, m_record, m_requestFlag, m_size) || !queueCommand(request)) {
        m_file.close();
        return;
    }
    bool going = true;
    while (going && running()) {
        bool worked = false;
        std::unique_ptr<FrameRecord> frame(takeInbound());
        if (frame) {
            worked = true;
            switch (frameType(*frame)) {
            case Response:
                going = onResponse(*frame);
                break;
            case Finish: {
                FileFinishCommand finish;
                finish.lend(frame->data, frame->length);
                const bool ok = finish.read();
                finish.detach();
                m_state.setStatus(ok ? finish.code : quint8(FinishReadFailed));
                emit progressed();
                going = false;
                break;
            }
            case Pause:
                m_paused = true;
                m_state.setStatus(StatusPaused);
                emit progressed();
                break;
            case Resume:
                m_paused = false;
                m_state.setStatus(StatusTransferring);
                emit progressed();
                break;
            default:
                going = false;
                break;
            }
        }
        if (going && m_answered && !m_paused && !m_lastSent && hasRoom()) {
            going = sendNext();
            worked = true;
        }
        if (!worked)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_file.close();
}

bool UploadLink::onResponse(const FrameRecord &frame)
{
    FileResponseCommand response;
    response.lend(frame.data, frame.length);
    const bool ok = response.read();
    response.detach();
    if (!ok || response.value > m_size) {
        qDebug() << "upload response unreadable";
        fail(FinishReadFailed);
        return false;
    }
    m_answered = true;
    m_state.update([&](FileTransferState::Values &v) {
        v.md5Hex = hexOf(m_record.md5.data(), Md5Size);
        v.sha256Hex = hexOf(m_record.sha256.data(), Sha256Size);
        v.startPosition = v.currentSize = response.value;
        v.totalSize = m_size;
        v.name = response.text.toString();
        v.status = StatusTransferring;
    });
    if (response.value == m_size && m_size > 0) {
        m_state.setStatus(StatusComplete);
        emit progressed();
        return false;
    }
    if (response.value == 0) {
        qDebug() << "upload check origin";
        if (m_file.pos() != 0) {
            qDebug() << "upload back origin";
            m_file.seek(0);
        }
    } else {
        qDebug() << "upload seek" << response.value;
        if (!m_file.seek(qint64(response.value))) {
            fail(FinishReadFailed);
            return false;
        }
    }
    m_position = response.value;
    m_counter = quint32(response.value / ChunkDataSize);
    qDebug() << "upload FileResponse" << m_counter << response.value;
    emit progressed();
    return true;
}

bool UploadLink::sendNext()
{
    const quint64 remaining = m_size - m_position;
    const bool last = remaining <= quint64(ChunkDataSize);
    const int n = last ? int(remaining) : ChunkDataSize;
    if (last)
        qDebug() << "upload LastPacket" << m_position;
    const int frameLength = ChunkHeaderSize + n;
    auto *block = static_cast<uint8_t *>(std::malloc(size_t(frameLength)));
    std::unique_ptr<FrameRecord> chunk(new FrameRecord(block, frameLength));
    int got = 0;
    while (got < n) {
        const qint64 r = m_file.read(reinterpret_cast<char *>(block + ChunkHeaderSize + got), n - got);
        if (r <= 0)
            break;
        got += int(r);
    }
    // An empty file goes as one empty last chunk, so that the host completes it.
    if (got < n) {
        fail(FinishReadFailed);
        return false;
    }
    TypeHeadData head;
    head.type = last ? LastChunk : Chunk;
    head.length = quint16(frameLength - TypeHeadData::Size);
    head.write(block, frameLength);
    writeUIntBE(block + TypeHeadData::Size, ++m_counter);
    if (!queue(chunk.release())) {
        qDebug() << "upload sent error";
        return false;
    }
    m_position += quint64(n);
    m_lastSent = last;
    m_state.update([&](FileTransferState::Values &v) { v.currentSize = m_position; });
    emit progressed();
    return true;
}

void UploadLink::fail(quint8 code)
{
    m_state.setStatus(code);
    queueFinish(m_requestId, code);
    emit progressed();
}
