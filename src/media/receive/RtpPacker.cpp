#include "media/receive/RtpPacker.h"

#include "media/nack/NackCallback.h"
#include "media/nack/NackCommand.h"
#include "media/receive/IStatisticsObserver.h"
#include "media/receive/RtpReceiveCounter.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "net/base/WorkSignal.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

// A driver without packets skips its steps this long after it last found nothing to do.
constexpr qint64 IdleSkipMs = 4;
// The freeing thread is woken whenever a slot may go; this bound is only a safety net.
constexpr std::chrono::milliseconds StoreIdleBound{1000};
// More pending requests than this and the oldest already passed: cancel instead of asking more.
constexpr int VideoPendingLimit = 9;
constexpr int AudioPendingLimit = 14;
constexpr int AudioNumbersPerRequest = 5;

} // namespace

// Frees a store's expired slots beside the pump, sleeping until the store says a slot may go.
class RtpPacker::StoreWorker
{
public:
    StoreWorker(std::function<bool()> freeStep, WorkSignal &wake) : m_freeStep(std::move(freeStep)), m_wake(wake) {}
    ~StoreWorker() { stop(); }

    void start()
    {
        if (m_thread.joinable())
            return;
        m_running = true;
        m_thread = std::thread([this] {
            for (;;) {
                const std::uint64_t seen = m_wake.generation();
                if (!m_running.load())
                    break;
                if (!m_freeStep())
                    m_wake.waitFor(seen, StoreIdleBound);
            }
        });
    }
    // The store may be gone already when the thread is not running.
    void stop()
    {
        m_running = false;
        if (!m_thread.joinable())
            return;
        m_wake.notify();
        m_thread.join();
    }
    bool isRunning() const { return m_thread.joinable(); }

private:
    std::function<bool()> m_freeStep;
    WorkSignal &m_wake; // the store's
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

RtpPacker::RtpPacker(quint32 id, const QString &group, NackCallback *book, IStatisticsObserver *observer,
                     RtpReceiveCounter *counter)
    : m_id(id)
    , m_group(group)
    , m_book(book)
    , m_observer(observer)
    , m_counter(counter)
    , m_logName(QStringLiteral("stream %1").arg(id))
{
}

RtpPacker::~RtpPacker()
{
    stopThreads();
    m_log.flushAll();
}

void RtpPacker::setStocks(Rtp_VideoStock *video, RingQueue<MediaFrame> *videoFrames, Rtp_AudioStock *audio,
                          RingQueue<Speex_Rtp_Data> *audioFrames)
{
    if (!m_videoWorker || !m_videoWorker->isRunning()) {
        m_video = video;
        m_videoFrames = videoFrames;
        m_videoWorker = video ? std::make_unique<StoreWorker>([video] { return video->freeExpired(); },
                                                              video->freeSignal())
                              : nullptr;
    }
    if (!m_audioWorker || !m_audioWorker->isRunning()) {
        m_audio = audio;
        m_audioFrames = audioFrames;
        m_audioWorker = audio ? std::make_unique<StoreWorker>([audio] { return audio->freeExpired(); },
                                                              audio->freeSignal())
                              : nullptr;
    }
}

void RtpPacker::setSource(const StreamSource &source)
{
    m_videoSource.setRule(source);
    m_audioSource.setRule(source);
}

void RtpPacker::startThreads()
{
    if (m_videoWorker)
        m_videoWorker->start();
    if (m_audioWorker)
        m_audioWorker->start();
}

void RtpPacker::stopThreads()
{
    if (m_videoWorker)
        m_videoWorker->stop();
    if (m_audioWorker)
        m_audioWorker->stop();
}

int RtpPacker::msUntilDue(qint64 now) const
{
    int due = -1;
    const auto sooner = [&due](int ms) {
        if (ms >= 0 && (due < 0 || ms < due))
            due = ms;
    };
    // A kind that found nothing to do skips its steps a little while: nothing of it is due before
    // that ends, and the reports are looked at by either kind's step.
    const auto skipEnd = [now](qint64 idle) { return int(std::max<qint64>(0, idle + IdleSkipMs - now)); };
    const int videoSkip = m_video ? skipEnd(m_videoIdle) : -1;
    const int audioSkip = m_audio ? skipEnd(m_audioIdle) : -1;
    if (m_video && m_video->msUntilDue() >= 0)
        sooner(std::max(m_video->msUntilDue(), videoSkip));
    if (m_audio && m_audio->msUntilDue() >= 0)
        sooner(std::max(m_audio->msUntilDue(), audioSkip));
    const int report = m_counter ? m_counter->msUntilReport(m_video && m_video->expectsKeyFrame()) : -1;
    if (report >= 0 && (m_video || m_audio)) {
        const int skip = videoSkip < 0 ? audioSkip : audioSkip < 0 ? videoSkip : std::min(videoSkip, audioSkip);
        sooner(std::max(report, skip));
    }
    return due;
}

void RtpPacker::setWake(WorkSignal *wake)
{
    if (m_book)
        m_book->setWake(wake);
}

void RtpPacker::reset()
{
    m_videoIdle = -1000;
    m_audioIdle = -1000;
    m_firstVideo = true;
    m_firstAudio = true;
    m_nackActive = false;
    m_videoRetry.clear();
    m_audioRetry.clear();
    m_videoClean = false;
    m_audioClean = false;
}

int RtpPacker::storeVideo(H264_Rtp_Data *packet)
{
    int result = m_video->write(packet);
    if (result > 0) {
        // The freeing thread must not run while the table grows.
        const bool running = m_videoWorker->isRunning();
        m_videoWorker->stop();
        result = m_video->expand(result) ? m_video->write(packet) : -1;
        if (running)
            m_videoWorker->start();
    }
    if (result != 0)
        delete packet;
    return result;
}

int RtpPacker::storeAudio(Speex_Rtp_Data *packet)
{
    int result = m_audio->write(packet);
    if (result > 0) {
        const bool running = m_audioWorker->isRunning();
        m_audioWorker->stop();
        result = m_audio->expand(result) ? m_audio->write(packet) : -1;
        if (running)
            m_audioWorker->start();
    }
    if (result != 0)
        delete packet;
    return result;
}

bool RtpPacker::report()
{
    if (!m_counter)
        return false;
    // A stream that another address takes over once its sender went quiet starts at that address's
    // next key frame: asked for as for a store that waits for one.
    const bool keyExpected = (m_video && m_video->expectsKeyFrame()) || m_videoSource.awaitsKeyFrame();
    if (!m_counter->tryRecord(keyExpected))
        return false;
    if (m_observer)
        m_observer->statistics(int(m_id), *m_counter);
    return true;
}

int RtpPacker::takeVideo(qint64 now, std::unique_ptr<H264_Rtp_Data> &packet)
{
    if (!m_video)
        return -1;
    bool taken = false;
    if (packet && packet->header.ssrc == m_id) {
        // The stream's id from another address is dropped: anyone on the LAN can read it off one packet.
        const bool keyStart = !packet->isParity() && packet->header.marker;
        m_videoSource.pass(packet, m_videoPassed, keyStart, now);
        m_foreign = m_videoSource.foreignCount() + m_audioSource.foreignCount();
        taken = true;
        for (std::unique_ptr<H264_Rtp_Data> &passed : m_videoPassed) {
            const quint16 sequence = passed->header.sequenceNumber;
            const quint16 frame = passed->extension.frameCounter;
            m_receivedBytes += passed->wireLength();
            storeVideo(passed.release());
            if (m_counter)
                m_counter->noteVideo(sequence);
            if (m_firstVideo) {
                m_firstVideo = false;
                qDebug() << "rtpPacker first video" << frame;
            }
        }
        m_videoPassed.clear();
    } else if (now - m_videoIdle < IdleSkipMs) {
        return -1;
    }

    bool busy = taken;
    busy |= m_video->decodeStep(false);
    std::unique_ptr<MediaFrame> frame;
    FrameReadInfo info;
    if (m_video->readFrame(frame, info)) {
        busy = true;
        if (frame) {
            if (m_videoFrames && m_videoFrames->push(frame.get())) {
                frame.release();
            } else {
                ++m_droppedFrames;
                // The player never gets it: the pictures after it would be decoded without it.
                if (m_videoFrames) {
                    m_video->dropInterval();
                    info.unshown = true;
                }
            }
        }
        if (m_counter) {
            m_counter->noteFrame(info.keyFrameCounter, info.dataCount, info.k);
            // Its packets may all have come, but no picture did: the next report asks for a key
            // frame as after a picture that did not decode.
            if (info.unshown)
                m_counter->noteUndecodable();
        }
    }
    busy |= m_video->expireStep();
    busy |= report();
    busy |= nackCheck();
    if (m_nackActive && m_book->hasRoom())
        busy |= videoRequests();
    busy |= videoReply();
    if (!busy) {
        m_videoIdle = now;
        return -1;
    }
    return taken ? 0 : 1;
}

int RtpPacker::takeAudio(qint64 now, std::unique_ptr<Speex_Rtp_Data> &packet)
{
    if (!m_audio)
        return -1;
    bool taken = false;
    if (packet && packet->header.ssrc == m_id) {
        // Sound has no key frames: any of its packets may begin a run.
        m_audioSource.pass(packet, m_audioPassed, true, now);
        m_foreign = m_videoSource.foreignCount() + m_audioSource.foreignCount();
        taken = true;
        for (std::unique_ptr<Speex_Rtp_Data> &passed : m_audioPassed) {
            const quint16 sequence = passed->header.sequenceNumber;
            m_receivedBytes += passed->bufferSize;
            storeAudio(passed.release());
            if (m_counter)
                m_counter->noteAudio(sequence);
            if (m_firstAudio) {
                m_firstAudio = false;
                qDebug() << "rtpPacker first audio" << sequence;
            }
        }
        m_audioPassed.clear();
    } else if (now - m_audioIdle < IdleSkipMs) {
        return -1;
    }

    bool busy = taken;
    busy |= m_audio->decodeStep(false);
    std::unique_ptr<Speex_Rtp_Data> frame;
    if (m_audio->readFrame(frame)) {
        busy = true;
        if (frame && m_audioFrames && m_audioFrames->push(frame.get()))
            frame.release();
    }
    busy |= m_audio->expireStep();
    busy |= report();
    busy |= nackCheck();
    if (m_nackActive && m_book->hasRoom())
        busy |= audioRequests();
    busy |= audioReply();
    if (!busy) {
        m_audioIdle = now;
        return -1;
    }
    return taken ? 0 : 1;
}

bool RtpPacker::nackCheck()
{
    if (!m_book)
        return false;
    const int state = m_book->state();
    if (state == NackCallback::Lost) {
        // Also when the last loss could not be settled yet (a reply came in meanwhile): the book
        // links again only once it is back to idle.
        takeLoss();
        return true;
    }
    if (m_nackActive) {
        if (state != NackCallback::Linked) {
            m_nackActive = false;
            return true;
        }
        int ms = 0;
        if (!m_book->takeTimeout(ms))
            return false;
        if (m_video)
            m_video->setDelay(ms);
        if (m_audio)
            m_audio->setDelay(ms);
        return true;
    }
    if (state != NackCallback::Linked)
        return false;
    m_nackActive = true;
    qDebug() << "nack check running";
    return true;
}

void RtpPacker::takeLoss()
{
    m_nackActive = false;
    while (NackReplyAudioCommand *reply = m_book->takeAudioReply()) {
        std::unique_ptr<NackReplyAudioCommand> owned(reply);
        if (m_audio && owned->packet && owned->packet->header.ssrc == m_id)
            storeAudio(owned->packet.release());
    }
    while (NackReplyVideoCommand *reply = m_book->takeVideoReply()) {
        std::unique_ptr<NackReplyVideoCommand> owned(reply);
        if (m_video && owned->packet && owned->packet->bufferSize > 0 && owned->packet->header.ssrc == m_id)
            storeVideo(owned->packet.release());
    }
    while (NackCancelCommand *cancel = m_book->takeVideoCancel())
        delete cancel;
    while (NackCancelCommand *cancel = m_book->takeAudioCancel())
        delete cancel;
    m_videoClean = false;
    m_audioClean = false;
    m_book->resetAfterLoss(m_videoRetry, m_audioRetry);
}

bool RtpPacker::postVideo(quint16 frameNumber, QVector<quint16> &packets, quint16 needed)
{
    // A frame of more packets than one request can list asks for the first ones; the rest follow
    // in the next request for that frame.
    if (packets.size() > NackRequestVideoCommand::MaxNumbers)
        packets.resize(NackRequestVideoCommand::MaxNumbers);
    auto request = std::make_unique<NackRequestVideoCommand>();
    request->frameNumber = frameNumber;
    request->packetNumbers = packets;
    request->needed = needed;
    request->head.type = NackConst::RequestVideo;
    if (!request->write() || m_book->postVideoRequest(request.get()) != 0)
        return false;
    request.release();
    return true;
}

bool RtpPacker::videoRequests()
{
    if (m_videoClean) {
        std::unique_ptr<NackCancelCommand> reply(m_book->takeVideoCancel());
        if (!reply)
            return false;
        m_log.write("video clean end", m_logName, QStringLiteral("%1 %2").arg(reply->number).arg(m_videoCleanNumber));
        if (reply->number == m_videoCleanNumber)
            m_videoClean = false;
        return true;
    }
    if (m_book->pendingVideoCount() > VideoPendingLimit) {
        const QVector<quint16> pending = m_book->pendingVideoFrames();
        int last = -1;
        for (int i = 0; i < pending.size() && m_video->isConsumed(pending[i]); ++i)
            last = i;
        if (last < 0)
            return false;
        const quint16 number = pending[last];
        if (m_book->cancelVideo(number) != 0)
            return false;
        m_videoClean = true;
        m_videoCleanNumber = number;
        m_log.write("video clean begin", m_logName, QString::number(number));
        return true;
    }
    QVector<quint16> packets;
    quint16 needed = 0;
    quint16 frameNumber = 0;
    if (m_videoRetry.isEmpty()) {
        if (!m_video->nackStep(frameNumber, packets, needed))
            return false;
        if (needed == 0)
            return true;
        m_log.write("nack video", m_logName, QStringLiteral("%1 %2").arg(frameNumber).arg(needed));
        if (!postVideo(frameNumber, packets, needed))
            m_videoRetry.append(frameNumber);
        return true;
    }
    frameNumber = m_videoRetry.first();
    if (!m_video->missingOf(frameNumber, packets, needed) || needed == 0) {
        m_videoRetry.removeFirst();
        return true;
    }
    if (postVideo(frameNumber, packets, needed))
        m_videoRetry.removeFirst();
    return true;
}

bool RtpPacker::videoReply()
{
    if (!m_book)
        return false;
    std::unique_ptr<NackReplyVideoCommand> reply(m_book->takeVideoReply());
    if (!reply)
        return false;
    if (reply->packet) {
        if (reply->packet->bufferSize < 1)
            m_log.write("nack rtp data error", m_logName, QString::number(reply->packet->bufferSize));
        else if (reply->packet->header.ssrc == m_id) {
            const int bytes = reply->packet->wireLength();
            if (storeVideo(reply->packet.release()) == 0)
                m_repairedBytes += bytes;
        }
    }
    return true;
}

bool RtpPacker::postAudio(const QVector<quint16> &numbers)
{
    auto request = std::make_unique<NackRequestAudioCommand>();
    request->sequenceNumbers = numbers;
    request->head.type = NackConst::RequestAudio;
    if (!request->write() || m_book->postAudioRequest(request.get()) != 0)
        return false;
    request.release(); // the book deleted it
    return true;
}

bool RtpPacker::audioRequests()
{
    if (m_audioClean) {
        std::unique_ptr<NackCancelCommand> reply(m_book->takeAudioCancel());
        if (!reply)
            return false;
        m_log.write("audio clear end", m_logName, QString::number(reply->number));
        if (reply->number == m_audioCleanNumber)
            m_audioClean = false;
        return true;
    }
    if (m_book->pendingAudioCount() > AudioPendingLimit) {
        const QVector<quint16> pending = m_book->pendingAudioNumbers();
        int last = -1;
        for (int i = 0; i < pending.size() && m_audio->isConsumed(pending[i]); ++i)
            last = i;
        if (last < 0)
            return false;
        const quint16 number = pending[last];
        if (m_book->cancelAudio(number) != 0)
            return false;
        m_audioClean = true;
        m_audioCleanNumber = number;
        m_log.write("audio clear begin", m_logName, QString::number(number));
        return true;
    }
    if (m_audioRetry.isEmpty()) {
        QVector<quint16> numbers;
        bool moved = false;
        quint16 number = 0;
        int result = 0;
        while (numbers.size() < AudioNumbersPerRequest && (result = m_audio->nackStep(number)) >= 0) {
            moved = true;
            if (result == 1)
                numbers.append(number);
        }
        if (numbers.isEmpty())
            return moved;
        if (!postAudio(numbers))
            m_audioRetry = QList<quint16>(numbers.begin(), numbers.end());
        return true;
    }
    const int before = m_audioRetry.size();
    m_audioRetry.erase(std::remove_if(m_audioRetry.begin(), m_audioRetry.end(),
                                      [this](quint16 n) { return !m_audio->isMissing(n); }),
                       m_audioRetry.end());
    if (m_audioRetry.isEmpty())
        return before > 0;
    const int count = std::min<int>(AudioNumbersPerRequest, m_audioRetry.size());
    const QVector<quint16> numbers(m_audioRetry.begin(), m_audioRetry.begin() + count);
    if (postAudio(numbers))
        m_audioRetry.erase(m_audioRetry.begin(), m_audioRetry.begin() + count);
    return true;
}

bool RtpPacker::audioReply()
{
    if (!m_book)
        return false;
    std::unique_ptr<NackReplyAudioCommand> reply(m_book->takeAudioReply());
    if (!reply)
        return false;
    if (!reply->packet) {
        m_log.write("audio nack replay cancel", m_logName, QString::number(reply->sequenceNumber));
    } else if (m_audio && reply->packet->header.ssrc == m_id) {
        const quint16 number = reply->packet->header.sequenceNumber;
        const int bytes = reply->packet->bufferSize;
        if (storeAudio(reply->packet.release()) == 0) {
            m_repairedBytes += bytes;
            m_log.write("audio nack ok", m_logName, QString::number(number));
        }
    }
    return true;
}
