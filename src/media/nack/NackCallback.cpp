#include "media/nack/NackCallback.h"

#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpSeq.h"

using namespace NackConst;

NackCallback::NackCallback()
{
    m_outgoing.allocate(OutgoingRing);
    m_timeouts.allocate(TimeoutRing);
    m_videoReplies.allocate(VideoReplyRing);
    m_audioReplies.allocate(AudioReplyRing);
    m_videoCancels.allocate(CancelReplyRing);
    m_audioCancels.allocate(CancelReplyRing);
}

NackCallback::~NackCallback()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    clearPending();
}

bool NackCallback::attach(IRequestObserver *observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != Idle)
        return false;
    m_state = Linked;
    m_observer = observer;
    wakeDriver();
    return true;
}

void NackCallback::detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != Linked)
        return;
    m_state = Lost;
    m_observer = nullptr;
    wakeDriver();
}

void NackCallback::wakeDriver()
{
    if (WorkSignal *wake = m_wake.load())
        wake->notify();
}

int NackCallback::state() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

ByteBuffer *NackCallback::takeOutgoing()
{
    ByteBuffer *frame = m_outgoing.pop();
    // Room for the requests the driver held back.
    if (frame)
        wakeDriver();
    return frame;
}

bool NackCallback::pushVideoReply(NackReplyVideoCommand *reply)
{
    if (!m_videoReplies.push(reply))
        return false;
    wakeDriver();
    return true;
}

bool NackCallback::pushAudioReply(NackReplyAudioCommand *reply)
{
    if (!m_audioReplies.push(reply))
        return false;
    wakeDriver();
    return true;
}

bool NackCallback::pushVideoCancel(NackCancelCommand *reply)
{
    if (!m_videoCancels.push(reply))
        return false;
    wakeDriver();
    return true;
}

bool NackCallback::pushAudioCancel(NackCancelCommand *reply)
{
    if (!m_audioCancels.push(reply))
        return false;
    wakeDriver();
    return true;
}

void NackCallback::pushTimeout(int ms)
{
    if (m_timeouts.push(ms))
        wakeDriver();
}

bool NackCallback::takeTimeout(int &ms)
{
    return m_timeouts.pop(ms);
}

bool NackCallback::canPost() const
{
    return m_state == Linked && m_outgoing.hasRoom();
}

bool NackCallback::queueBytes(NackCommand &command)
{
    if (!command.block.data && !command.write())
        return false;
    auto bytes = std::make_unique<ByteBuffer>(std::move(command.block));
    if (!m_outgoing.push(bytes.get()))
        return false;
    bytes.release();
    return true;
}

int NackCallback::postVideoRequest(NackRequestVideoCommand *request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!request || !canPost())
        return -1;
    if (!request->block.data) {
        request->head.type = RequestVideo;
        if (!request->write())
            return -1;
    }
    if (!queueBytes(*request))
        return -1;
    insertVideo(request);
    m_observer->notify();
    return 0;
}

int NackCallback::postAudioRequest(NackRequestAudioCommand *request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!request || !canPost())
        return -1;
    if (!request->block.data) {
        request->head.type = RequestAudio;
        if (!request->write())
            return -1;
    }
    if (!queueBytes(*request))
        return -1;
    for (quint16 n : qAsConst(request->sequenceNumbers))
        insertAudio(n);
    delete request;
    m_observer->notify();
    return 0;
}

int NackCallback::cancelVideo(quint16 frameNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!canPost())
        return -1;
    dropVideoUpTo(frameNumber);
    NackCancelCommand cancel;
    cancel.number = frameNumber;
    if (!cancel.writeAs(CancelVideo) || !queueBytes(cancel))
        return -1;
    m_observer->notify();
    return 0;
}

int NackCallback::cancelAudio(quint16 sequenceNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!canPost())
        return -1;
    dropAudioUpTo(sequenceNumber);
    NackCancelCommand cancel;
    cancel.number = sequenceNumber;
    if (!cancel.writeAs(CancelAudio) || !queueBytes(cancel))
        return -1;
    m_observer->notify();
    return 0;
}

NackReplyVideoCommand *NackCallback::takeVideoReply()
{
    NackReplyVideoCommand *reply = m_videoReplies.pop();
    if (!reply)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    VideoNode *node = m_videoByFrame.value(reply->frameNumber, nullptr);
    if (!node)
        return reply;
    if (!reply->packet) {
        dropVideoUpTo(reply->frameNumber);
        return reply;
    }
    NackRequestVideoCommand *request = node->value();
    if (request->needed >= NeededFromStore)
        request->needed = reply->packet->extension.k;
    if (request->needed > 0)
        --request->needed;
    if (request->needed == 0)
        finishVideo(node);
    return reply;
}

NackReplyAudioCommand *NackCallback::takeAudioReply()
{
    NackReplyAudioCommand *reply = m_audioReplies.pop();
    if (!reply)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    AudioNode *node = m_audioByNumber.value(reply->sequenceNumber, nullptr);
    if (!node)
        return reply;
    if (!reply->packet) {
        dropAudioUpTo(reply->sequenceNumber);
    } else {
        m_audioByNumber.remove(reply->sequenceNumber);
        m_audioPending.unlink(node);
        delete node;
    }
    return reply;
}

bool NackCallback::hasRoom() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return canPost();
}

QVector<quint16> NackCallback::pendingVideoFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<quint16> frames;
    frames.reserve(m_videoByFrame.size());
    for (const VideoNode *node = m_videoPending.head(); node; node = node->next())
        frames.append(node->value()->frameNumber);
    return frames;
}

QVector<quint16> NackCallback::pendingAudioNumbers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<quint16> numbers;
    numbers.reserve(m_audioByNumber.size());
    for (const AudioNode *node = m_audioPending.head(); node; node = node->next())
        numbers.append(node->value());
    return numbers;
}

int NackCallback::pendingVideoCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_videoByFrame.size();
}

int NackCallback::pendingAudioCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_audioByNumber.size();
}

bool NackCallback::oldestVideo(quint16 &frameNumber, quint16 *needed) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const VideoNode *node = m_videoPending.head();
    if (!node)
        return false;
    frameNumber = node->value()->frameNumber;
    if (needed)
        *needed = node->value()->needed;
    return true;
}

bool NackCallback::oldestAudio(quint16 &sequenceNumber) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const AudioNode *node = m_audioPending.head();
    if (!node)
        return false;
    sequenceNumber = node->value();
    return true;
}

bool NackCallback::resetAfterLoss(QList<quint16> &videoFrames, QList<quint16> &audioNumbers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != Lost || !m_videoReplies.isEmpty() || !m_audioReplies.isEmpty() || !m_videoCancels.isEmpty()
        || !m_audioCancels.isEmpty())
        return false;
    for (VideoNode *node = m_videoPending.tail(); node; node = node->previous())
        videoFrames.append(node->value()->frameNumber);
    for (AudioNode *node = m_audioPending.tail(); node; node = node->previous())
        audioNumbers.append(node->value());
    clearPending();
    // Requests queued for the lost link were never sent.
    while (ByteBuffer *bytes = m_outgoing.pop())
        delete bytes;
    m_state = Idle;
    return true;
}

void NackCallback::insertVideo(NackRequestVideoCommand *request)
{
    const quint16 frame = request->frameNumber;
    if (VideoNode *same = m_videoByFrame.value(frame, nullptr)) {
        // Asked again: the newer request says what is still missing.
        same->replace(request);
        return;
    }
    auto *node = new VideoNode(request);
    VideoNode *before = m_videoPending.tail();
    while (before && RtpSeq::after(before->value()->frameNumber, frame))
        before = before->previous();
    m_videoPending.insertBefore(before ? before->next() : m_videoPending.head(), node);
    m_videoByFrame.insert(frame, node);
}

void NackCallback::insertAudio(quint16 number)
{
    if (m_audioByNumber.contains(number))
        return;
    auto *node = new AudioNode(number);
    AudioNode *before = m_audioPending.tail();
    while (before && RtpSeq::after(before->value(), number))
        before = before->previous();
    m_audioPending.insertBefore(before ? before->next() : m_audioPending.head(), node);
    m_audioByNumber.insert(number, node);
}

void NackCallback::dropVideoUpTo(quint16 frameNumber)
{
    while (VideoNode *node = m_videoPending.head()) {
        if (RtpSeq::after(node->value()->frameNumber, frameNumber))
            break;
        finishVideo(node);
    }
}

void NackCallback::dropAudioUpTo(quint16 sequenceNumber)
{
    while (AudioNode *node = m_audioPending.head()) {
        if (RtpSeq::after(node->value(), sequenceNumber))
            break;
        m_audioByNumber.remove(node->value());
        m_audioPending.unlink(node);
        delete node;
    }
}

void NackCallback::finishVideo(VideoNode *node)
{
    m_videoByFrame.remove(node->value()->frameNumber);
    m_videoPending.unlink(node);
    delete node;
}

void NackCallback::clearPending()
{
    m_videoPending.clear();
    m_videoByFrame.clear();
    m_audioPending.clear();
    m_audioByNumber.clear();
}
