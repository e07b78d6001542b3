#include "media/nack/NackChannel.h"

#include "media/nack/NackSharedBudget.h"
#include "media/nack/NackSources.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpSeq.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/wire/TransVerify.h"

#include <QDebug>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QTcpSocket>

#include <algorithm>

Q_LOGGING_CATEGORY(lcNackHost, "kestranel.nack.host", QtInfoMsg)

using namespace NackConst;

namespace {
// Drops the entries at the head of a list that are not after `number`.
template <typename List, typename NumberOf>
int dropUpTo(List &list, quint16 number, NumberOf numberOf)
{
    int dropped = 0;
    while (!list.empty() && !RtpSeq::after(numberOf(list.front()), number)) {
        list.pop_front();
        ++dropped;
    }
    return dropped;
}

quint16 frameOf(const std::unique_ptr<NackChannel::NackRequestVideoCommandEx> &r) { return r->frameNumber; }
quint16 itself(quint16 n) { return n; }
} // namespace

NackChannel::NackChannel(QTcpSocket *socket, NackSources *sources, const std::atomic<bool> *running, int id,
                         const std::atomic<bool> *evicted)
    : m_socket(socket), m_sources(sources), m_running(running), m_id(id), m_evicted(evicted),
      m_cursor(FrameLimit, CarryInitial),
      m_budget(ReplyRateMultiple, sources->replyFloor, ReplyBurstMs, StreamRateWindowMs),
      m_log(sources->clock)
{
    m_openedAt = m_sources->clock ? m_sources->clock() : 0;
    if (m_socket) {
        m_peer = m_socket->peerAddress().toString();
        connect(m_socket, &QTcpSocket::readyRead, this, &NackChannel::onReceive);
        connect(m_socket, &QAbstractSocket::errorOccurred, this, &NackChannel::onError);
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { m_lastDrain = now(); });
        if (m_sources->pool)
            m_preferred = m_sources->pool->prefers(AdmissionPool::peerAddressOf(m_socket->socketDescriptor()));
    }
}

NackChannel::~NackChannel()
{
    if (m_dropped > 0)
        qDebug() << "nack requests dropped" << m_dropped;
    m_log.flushAll();
}

qint64 NackChannel::now() const
{
    return (m_sources->clock ? m_sources->clock() : 0) - m_openedAt;
}

int NackChannel::queuedVideo() const
{
    return int(m_videoNew.size() + m_videoWaiting.size() + m_videoService.size() + m_videoLocal.size());
}

int NackChannel::queuedAudio() const
{
    return int(m_audioNew.size() + m_audioWaiting.size() + m_audioService.size() + m_audioLocal.size());
}

bool NackChannel::anyQueued() const
{
    return queuedVideo() > 0 || queuedAudio() > 0;
}

void NackChannel::touch()
{
    if (m_sources->pool)
        m_sources->pool->touch(m_id);
}

void NackChannel::leavePool()
{
    if (m_sources->pool)
        m_sources->pool->leave(m_id);
}

bool NackChannel::alive() const
{
    return running() && m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_parseState == 0
           && !m_closing && interval(m_lastReceive, clockNow()) <= quint32(SilentMs);
}

bool NackChannel::check()
{
    if (!m_socket)
        return false;
    if (m_parseState == -1) {
        qDebug() << "parsedRet" << m_parseState;
        return false;
    }
    const quint32 t = clockNow();
    if (interval(m_lastReceive, t) > quint32(SilentMs)) {
        qDebug() << "host overtime";
        return false;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_closing)
        return false;
    if (m_evicted && m_evicted->load()) {
        qDebug() << "nack idle channel closed for a newer one" << m_id;
        return false;
    }
    if (!m_verified && now() > VerifyWithinMs) {
        qDebug() << "nack verify overtime";
        return false;
    }
    if (m_socket->bytesToWrite() <= 0)
        m_lastDrain = now();
    else if (now() - m_lastDrain > WriteStallMs) {
        // A peer that does not read its replies is dropped; the stream goes on.
        qDebug() << "nack peer takes no replies" << m_id << m_socket->bytesToWrite();
        return false;
    }
    if (interval(m_lastSend, t) > quint32(HeartbeatAfterMs))
        sendHeartbeat();
    return true;
}

int NackChannel::untilCheckMs() const
{
    // Each bound of check() acts one millisecond past its limit.
    const quint32 t = clockNow();
    qint64 wait = std::min(qint64(SilentMs) - interval(m_lastReceive, t), qint64(HeartbeatAfterMs) - interval(m_lastSend, t));
    if (!m_verified)
        wait = std::min(wait, VerifyWithinMs - now());
    if (m_socket && m_socket->bytesToWrite() > 0)
        wait = std::min(wait, WriteStallMs - (now() - m_lastDrain));
    wait = std::max<qint64>(wait, 0) + 1;
    if (m_sources->recheckMs > 0)
        wait = std::min<qint64>(wait, m_sources->recheckMs);
    return int(wait);
}

void NackChannel::onError(QAbstractSocket::SocketError)
{
}

void NackChannel::onReceive()
{
    if (!readRequests())
        return;
    serve();
}

bool NackChannel::readRequests()
{
    if (m_parseState != 0 || !m_socket)
        return false;
    const QByteArray bytes = m_socket->readAll();
    m_lastReceive = m_batchReceivedAt = clockNow();
    if (bytes.isEmpty())
        return true;
    m_bytesReceived += bytes.size();
    if (m_sources->requestBytes)
        m_sources->requestBytes->fetch_add(bytes.size(), std::memory_order_relaxed);
    const bool ok = m_sources->framer.feed(m_cursor, reinterpret_cast<const uint8_t *>(bytes.constData()),
                                           bytes.size(),
                                           [this](const uint8_t *frame, int length) { handleFrame(frame, length); });
    if (!ok) {
        m_parseState = -1;
        leavePool();
    }
    return ok;
}

bool NackChannel::readIfWaiting()
{
    if (!m_socket || (m_socket->bytesAvailable() <= 0 && !m_socket->waitForReadyRead(0)))
        return false;
    readRequests();
    return true;
}

void NackChannel::handleFrame(const uint8_t *frame, int length)
{
    if (!frame || length < HeadSize)
        return;
    const quint8 type = TypeHeadData::typeOf(frame[0]);
    if (type == Request) {
        answerLogin(frame, length);
        return;
    }
    if (m_parseState != 0 || !m_verified || m_closing)
        return;
    switch (type) {
    case RequestVideo:
        queueVideo(frame, length);
        break;
    case RequestAudio:
        queueAudio(frame, length);
        break;
    case CancelVideo:
        cancelVideo(frame, length);
        break;
    case CancelAudio:
        cancelAudio(frame, length);
        break;
    default:
        break;
    }
}

void NackChannel::answerLogin(const uint8_t *frame, int length)
{
    NackRequestCommand request;
    const bool read = request.readFrame(frame, length);
    bool valid = false;
    if (read && request.hasChallenge) {
        valid = m_sources->verifier && m_sources->verifier->verify(request.challenge, request.tag);
        if (valid) {
            qDebug() << "nack recv valid";
            m_verified = true;
            touch();
        }
    }
    const bool accepted = valid || (read && !request.hasChallenge && m_verified);
    quint32 receivedAt = 0;
    quint32 sentAt = 0;
    if (accepted) {
        receivedAt = m_batchReceivedAt;
        sentAt = clockNow();
        if (receivedAt == 0 && sentAt == 0)
            receivedAt = sentAt = 1;
        qCDebug(lcNackHost) << "nack recv Request" << receivedAt << sentAt;
    } else {
        qDebug() << "nack recv invalid";
        leavePool();
    }
    uint8_t out[16];
    sendFrame(out, NackFrames::replyTimes(out, receivedAt, sentAt));
    // A peer that cannot prove itself gets its refusal and nothing more.
    if (!accepted)
        m_closing = true;
}

void NackChannel::queueVideo(const uint8_t *frame, int length)
{
    auto request = std::make_unique<NackRequestVideoCommandEx>();
    if (!request->readFrame(frame, length)) {
        ++m_dropped;
        return;
    }
    qCDebug(lcNackHost) << "nack recv Request_Video" << request->frameNumber;
    touch();
    if (!m_sources->video) {
        uint8_t out[8];
        sendFrame(out, NackFrames::number(out, ReplyVideo, request->frameNumber));
        return;
    }
    if (queuedVideo() >= MaxVideoRequests) {
        ++m_dropped;
        return;
    }
    VideoList one;
    one.push_back(std::move(request));
    mergeVideo(m_videoNew, one);
}

void NackChannel::queueAudio(const uint8_t *frame, int length)
{
    NackRequestAudioCommand request;
    if (!request.readFrame(frame, length) || request.sequenceNumbers.isEmpty()) {
        ++m_dropped;
        return;
    }
    qCDebug(lcNackHost) << "nack recv Request_Audio" << request.sequenceNumbers.first()
                        << request.sequenceNumbers.last();
    touch();
    if (!m_sources->audio) {
        uint8_t out[8];
        sendFrame(out, NackFrames::number(out, ReplyAudio, request.sequenceNumbers.last()));
        return;
    }
    AudioList numbers(request.sequenceNumbers.begin(), request.sequenceNumbers.end());
    std::sort(numbers.begin(), numbers.end());
    const int room = MaxAudioNumbers - queuedAudio();
    if (int(numbers.size()) > room) {
        m_dropped += int(numbers.size()) - std::max(room, 0);
        numbers.resize(size_t(std::max(room, 0)));
    }
    mergeAudio(m_audioNew, numbers);
}

void NackChannel::cancelVideo(const uint8_t *frame, int length)
{
    NackCancelCommand cancel;
    if (!cancel.readFrame(frame, length))
        return;
    dropUpTo(m_videoNew, cancel.number, frameOf);
    dropUpTo(m_videoWaiting, cancel.number, frameOf);
    dropUpTo(m_videoLocal, cancel.number, frameOf);
    const int dropped = dropUpTo(m_videoService, cancel.number, frameOf);
    m_videoPosition = m_videoPosition > size_t(dropped) ? m_videoPosition - size_t(dropped) : 0;
    qCDebug(lcNackHost) << "Request_Video_Cancel" << cancel.number;
    uint8_t out[8];
    sendFrame(out, NackFrames::number(out, CancelVideoEcho, cancel.number));
}

void NackChannel::cancelAudio(const uint8_t *frame, int length)
{
    NackCancelCommand cancel;
    if (!cancel.readFrame(frame, length))
        return;
    dropUpTo(m_audioNew, cancel.number, itself);
    dropUpTo(m_audioWaiting, cancel.number, itself);
    dropUpTo(m_audioLocal, cancel.number, itself);
    const int dropped = dropUpTo(m_audioService, cancel.number, itself);
    m_audioPosition = m_audioPosition > size_t(dropped) ? m_audioPosition - size_t(dropped) : 0;
    qCDebug(lcNackHost) << "Request_Audio_Cancel" << cancel.number;
    uint8_t out[8];
    sendFrame(out, NackFrames::number(out, CancelAudioEcho, cancel.number));
}

void NackChannel::mergeVideo(VideoList &target, VideoList &incoming)
{
    if (incoming.empty())
        return;
    if (target.empty() || RtpSeq::after(incoming.front()->frameNumber, target.back()->frameNumber)) {
        for (VideoRequest &r : incoming)
            target.push_back(std::move(r));
        incoming.clear();
        return;
    }
    for (VideoRequest &r : incoming) {
        auto at = std::find_if(target.begin(), target.end(), [&](const VideoRequest &t) {
            return !RtpSeq::after(r->frameNumber, t->frameNumber);
        });
        target.insert(at, std::move(r));
    }
    incoming.clear();
}

void NackChannel::mergeAudio(AudioList &target, AudioList &incoming)
{
    if (incoming.empty())
        return;
    if (target.empty() || RtpSeq::after(incoming.front(), target.back())) {
        target.insert(target.end(), incoming.begin(), incoming.end());
        incoming.clear();
        return;
    }
    for (quint16 n : incoming) {
        auto at = std::find_if(target.begin(), target.end(), [&](quint16 t) { return !RtpSeq::after(n, t); });
        // One number asked twice is served once.
        if (at != target.end() && *at == n)
            continue;
        target.insert(at, n);
    }
    incoming.clear();
}

bool NackChannel::sendFrame(const uint8_t *frame, int length, bool flush)
{
    if (!m_socket || length <= 0)
        return false;
    // The time is taken before the bytes can reach the peer, whose answer may come at once.
    const quint32 sentAt = clockNow();
    if (m_socket->bytesToWrite() <= 0)
        m_lastDrain = now();
    if (m_socket->write(reinterpret_cast<const char *>(frame), length) != length) {
        m_closing = true;
        return false;
    }
    m_bytesSent += length;
    if (m_sources->replyBytes)
        m_sources->replyBytes->fetch_add(length, std::memory_order_relaxed);
    m_lastSend = sentAt;
    if (flush)
        m_socket->flush();
    return true;
}

bool NackChannel::sendPacket(const uint8_t *frame, int length, quint32 key)
{
    // A peer that does not read its replies is not sent more than a backlog; the batch ends.
    if (m_socket && m_socket->bytesToWrite() > WriteBacklog) {
        m_held = Held::Backlog;
        return false;
    }
    // Taken from the shared budget only when the connection's own has the bytes, so a refusal takes
    // nothing from either.
    NackSharedBudget *shared = sharedBudget();
    if (m_budget.available() < length || (shared && !shared->spend(length)) || !m_budget.spend(length)) {
        m_held = Held::Budget;
        return false;
    }
    if (!sendFrame(frame, length))
        return false;
    m_served.note(key, now());
    return true;
}

bool NackChannel::takePermit()
{
    QSemaphore *semaphore = m_sources->semaphore;
    if (m_permit || !semaphore)
        return true;
    // The sender's share of the permits stays free for its next frame, and a peer the server does
    // not prefer leaves one more for a linked receiver.
    const int keep = RtpConst::FramePermits + (m_preferred ? 0 : 1);
    if (semaphore->available() <= keep || !semaphore->tryAcquire(1))
        return false;
    m_permit = true;
    return true;
}

void NackChannel::givePermit()
{
    if (m_permit && m_sources->semaphore)
        m_sources->semaphore->release();
    m_permit = false;
}

NackSharedBudget *NackChannel::sharedBudget() const
{
    return m_preferred ? nullptr : m_sources->othersBudget;
}

qint64 NackChannel::streamBytes() const
{
    return (m_sources->video ? m_sources->video->storedBytes() : 0)
           + (m_sources->audio ? m_sources->audio->storedBytes() : 0);
}

void NackChannel::sendHeartbeat()
{
    uint8_t out[2];
    if (sendFrame(out, NackFrames::head(out, Heartbeat, 0)))
        ++m_heartbeats;
}

void NackChannel::flushGone()
{
    uint8_t out[8];
    if (m_goneVideo >= 0) {
        sendFrame(out, NackFrames::number(out, ReplyVideo, quint16(m_goneVideo)));
        m_goneVideo = -1;
    }
    if (m_goneAudio >= 0) {
        sendFrame(out, NackFrames::number(out, ReplyAudio, quint16(m_goneAudio)));
        m_goneAudio = -1;
    }
}

void NackChannel::waitForPeer(int ms)
{
    if (interval(m_lastSend, clockNow()) > quint32(HeartbeatAfterMs))
        sendHeartbeat();
    if (m_socket && m_socket->bytesAvailable() <= 0)
        m_socket->waitForReadyRead(ms);
    if (m_socket && m_socket->bytesAvailable() > 0)
        readRequests();
}

void NackChannel::serve()
{
    Rtp_VideoStock *video = m_sources->video;
    Rtp_AudioStock *audio = m_sources->audio;
    StockReader *videoLease = nullptr;
    StockReader *audioLease = nullptr;
    auto closeLeases = [&] {
        if (videoLease)
            video->closeReader(videoLease);
        if (audioLease)
            audio->closeReader(audioLease);
        videoLease = audioLease = nullptr;
    };
    auto storeGrowing = [&] {
        return (videoLease && videoLease->storeGrowing()) || (audioLease && audioLease->storeGrowing());
    };

    // Serving while anything is queued: a newcomer never pushes the connection out meanwhile. A
    // connection the pool pushed out a moment before serves nothing more.
    AdmissionPool *pool = m_sources->pool;
    bool serving = false;
    auto markServing = [&](bool on) {
        if (!pool || serving == on)
            return true;
        serving = on;
        return pool->setServing(m_id, on) || !on;
    };
    while (anyQueued() && alive()) {
        if (!markServing(true))
            break;
        m_budget.update(now(), streamBytes());
        if (NackSharedBudget *shared = sharedBudget())
            shared->update(m_sources->clock ? m_sources->clock() : 0, streamBytes());
        if (video && !videoLease)
            videoLease = video->openReader();
        if (audio && !audioLease)
            audioLease = audio->openReader();
        if ((video && !videoLease) || (audio && !audioLease) || !takePermit()) {
            closeLeases();
            waitForPeer(m_sources->idleWaitMs);
            continue;
        }
        bool growing = false;
        m_held = Held::No;
        const bool progressed = servePass(videoLease, audioLease, growing);
        // One batch a permit: the sender and the other connections get their turn between them.
        givePermit();
        if (growing || storeGrowing())
            closeLeases();
        if (m_held == Held::No && (readIfWaiting() || (progressed && anyQueued())))
            continue;
        // Nothing to do until time passes: no lease holds the store's slots meanwhile.
        closeLeases();
        if (m_held == Held::Backlog) {
            // Until the peer reads; the link check drops it when it never does.
            markServing(false);
            if (m_socket)
                m_socket->waitForBytesWritten(m_sources->budgetWaitMs);
            readIfWaiting();
        } else if (m_held == Held::Budget) {
            // A connection out of budget gives way to newcomers like an idle one.
            markServing(false);
            waitForPeer(m_sources->budgetWaitMs);
        } else if (anyQueued()) {
            // Only requests the stores cannot answer yet are left.
            waitForPeer(m_sources->idleWaitMs);
        }
    }
    givePermit();
    closeLeases();
    markServing(false);
}

bool NackChannel::sendVideo(NackRequestVideoCommandEx &request, const VideoGroupView &view, int k, bool &sent)
{
    if (request.packetNumbers.isEmpty() && request.needed >= NeededFromStore) {
        request.packetNumbers.resize(k);
        for (int i = 0; i < k; ++i)
            request.packetNumbers[i] = quint16(i + 1);
        request.needed = quint16(k);
    }
    uint8_t out[NackFrames::MaxFrame];
    for (int i = 0; i < request.packetNumbers.size() && request.needed > 0;) {
        const int number = request.packetNumbers[i];
        const H264_Rtp_Data *packet = (number >= 1 && number <= k) ? view.packets[number - 1].load() : nullptr;
        if (!packet) {
            ++i;
            continue;
        }
        if (!alive())
            break;
        const quint32 key = NackServedLog::videoKey(request.frameNumber, number);
        if (m_served.contains(key, now())) {
            // This connection had it already: asked again, it counts as sent and goes no more.
            ++m_repeats;
        } else {
            const int length = NackFrames::videoPacket(out, *packet);
            if (length > 0 && !sendPacket(out, length, key))
                break;
            sent = true;
        }
        request.packetNumbers.remove(i);
        --request.needed;
    }
    return request.needed == 0;
}

bool NackChannel::sendAudio(uint8_t *out, const Speex_Rtp_Data &packet, quint16 number)
{
    const quint32 key = NackServedLog::audioKey(number);
    if (m_served.contains(key, now())) {
        ++m_repeats;
        return true;
    }
    flushGone();
    const int length = NackFrames::audioPacket(out, packet);
    return length <= 0 || sendPacket(out, length, key);
}

bool NackChannel::servePass(StockReader *videoLease, StockReader *audioLease, bool &growing)
{
    Rtp_VideoStock *video = m_sources->video;
    Rtp_AudioStock *audio = m_sources->audio;
    bool progressed = false;

    // New requests first, unless a pass over the waiting ones was interrupted.
    if (video && m_videoPosition == 0) {
        while (!m_videoNew.empty() && alive() && m_held == Held::No && !(growing = videoLease->storeGrowing())) {
            VideoRequest request = std::move(m_videoNew.front());
            m_videoNew.pop_front();
            VideoGroupView view;
            const int k = video->readGroup(request->frameNumber, videoLease, view);
            progressed = true;
            if (k < 0) {
                m_goneVideo = request->frameNumber;
                continue;
            }
            flushGone();
            bool sent = false;
            if (k > 0 && sendVideo(*request, view, k, sent))
                continue;
            if (m_held != Held::No) {
                // Served again first in the next batch.
                m_videoNew.push_front(std::move(request));
                break;
            }
            request->heldCount = k > 0 ? view.dataCount : 0;
            m_videoLocal.push_back(std::move(request));
        }
        while (video->advanceReader(videoLease)) {
        }
    }
    if (audio && m_audioPosition == 0) {
        uint8_t out[NackFrames::MaxFrame];
        while (!m_audioNew.empty() && alive() && m_held == Held::No
               && !(growing = growing || audioLease->storeGrowing())) {
            const quint16 number = m_audioNew.front();
            const Speex_Rtp_Data *packet = nullptr;
            const int found = audio->readPacket(number, audioLease, packet);
            if (found > 0 && !sendAudio(out, *packet, number))
                break;
            m_audioNew.pop_front();
            progressed = true;
            if (found < 0) {
                m_goneAudio = number;
                continue;
            }
            flushGone();
            if (found == 0) {
                m_log.write("nack audio waits for the store", m_peer, QString::number(number));
                m_audioLocal.push_back(number);
            }
        }
        while (audio->advanceReader(audioLease)) {
        }
    }

    // Requests waiting for packets the stores did not hold yet, from where the last pass stopped.
    if (!readIfWaiting() && !growing) {
        while (video && m_videoPosition < m_videoService.size() && alive() && m_held == Held::No) {
            if (readIfWaiting() || (growing = videoLease->storeGrowing()))
                break;
            NackRequestVideoCommandEx &request = *m_videoService[m_videoPosition];
            VideoGroupView view;
            const int k = video->readGroup(request.frameNumber, videoLease, view);
            if (k < 0) {
                m_goneVideo = request.frameNumber;
                m_videoService.erase(m_videoService.begin() + long(m_videoPosition));
                progressed = true;
                continue;
            }
            if (k > 0 && view.dataCount > request.heldCount) {
                flushGone();
                bool sent = false;
                progressed = true;
                if (sendVideo(request, view, k, sent)) {
                    m_videoService.erase(m_videoService.begin() + long(m_videoPosition));
                    continue;
                }
                // Held up in the middle: the packets it still holds go in the next batch.
                if (m_held != Held::No)
                    break;
                request.heldCount = view.dataCount;
            }
            ++m_videoPosition;
        }
        if (m_videoPosition >= m_videoService.size())
            m_videoPosition = 0;

        uint8_t out[NackFrames::MaxFrame];
        while (audio && !growing && m_audioPosition < m_audioService.size() && alive() && m_held == Held::No) {
            if (readIfWaiting() || (growing = audioLease->storeGrowing()))
                break;
            const quint16 number = m_audioService[m_audioPosition];
            const Speex_Rtp_Data *packet = nullptr;
            const int found = audio->readPacket(number, audioLease, packet);
            if (found < 0) {
                m_goneAudio = number;
            } else if (found > 0) {
                if (!sendAudio(out, *packet, number))
                    break;
            } else {
                ++m_audioPosition;
                continue;
            }
            m_audioService.erase(m_audioService.begin() + long(m_audioPosition));
            progressed = true;
        }
        if (m_audioPosition >= m_audioService.size())
            m_audioPosition = 0;
    }

    if (m_videoPosition == 0) {
        mergeVideo(m_videoService, m_videoWaiting);
        mergeVideo(m_videoService, m_videoLocal);
    } else {
        mergeVideo(m_videoWaiting, m_videoLocal);
    }
    if (m_audioPosition == 0) {
        mergeAudio(m_audioService, m_audioWaiting);
        mergeAudio(m_audioService, m_audioLocal);
    } else {
        mergeAudio(m_audioWaiting, m_audioLocal);
    }
    flushGone();
    return progressed;
}
