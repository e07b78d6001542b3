#include "media/stream/RtpPlayer.h"

#include "media/audio/AudioSpeaker.h"
#include "media/audio/VolumeControl.h"
#include "media/codec/PcmChunk.h"
#include "media/codec/RawVideoFrame.h"
#include "media/decode/AudioResample.h"
#include "media/decode/H264Decoder.h"
#include "media/decode/SpeexDecoder.h"
#include "media/player/AudioBlock.h"
#include "media/player/MediaClocker.h"
#include "media/rtp/IRtpStock.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "media/stream/RtpStartRule.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

// Waits, jumps and dry spells are routine under loss and load: their per-event lines are off
// unless asked for ("kestranel.media.player.debug=true"); soundCounts() sums them up.
Q_LOGGING_CATEGORY(lcRtpPlayer, "kestranel.media.player", QtInfoMsg)

namespace {

constexpr int DecodedCapacity = 100;
constexpr int PresentCapacity = 2;
// A pause of the received sound at least this long is counted as a wait (packets come every 20 ms).
constexpr qint64 SoundWaitMs = 60;
// The sound starts this long after its first packet came: the store hands a packet out only once
// the ones before it are there, and it waits for a lost one (rebuilt from the next packet's copy,
// or repaired) as long as its depth. Pictures follow the sound's clock, so they wait as long.
constexpr qint64 SoundLeadMs = RtpConst::ReceiverDepth;
// The speaker's own buffer.
constexpr int SpeakerMs = 100;
// The most sound blocks one turn of the play loop writes (a block is a tenth of the speaker's
// buffer at most).
constexpr int MaxBlocksPerTurn = 20;
// A picture this far behind the clock is dropped when the one after it is due as well.
constexpr double LatePictureMs = 250.0;
// A speaker that ran dry at least this long before the next sound came is counted as an underrun:
// a hole the listener hears.
constexpr qint64 UnderrunMs = 20;
// A received sound packet's length.
constexpr qint64 PacketMs = 20;
// Sound blocks whose times are closer than this follow each other (the media clock's rule).
constexpr double ContiguousMs = 3.0;

// While a picture or sound waits for its time, the player thread looks again at least this often
// (the clock may move it earlier than its time stamp says).
constexpr double PlayerLongestDueWaitMs = 10.0;

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void raiseTo(std::atomic<int> &value, qint64 to)
{
    int seen = value.load();
    while (to > seen && !value.compare_exchange_weak(seen, int(to))) {
    }
}

} // namespace

RtpPlayer::RtpPlayer(QObject *parent)
    : QThread(parent), m_volumeControl(new VolumeControl(this)), m_audioSpeaker(new AudioSpeaker(this))
{
}

RtpPlayer::~RtpPlayer()
{
    stop();
}

void RtpPlayer::setSources(RingQueue<MediaFrame> *videoRing, IRtpStock *videoStock,
                           RingQueue<Speex_Rtp_Data> *audioRing, IRtpStock *audioStock, int channels, int sampleRate,
                           int sampleFormat)
{
    if (m_started.load())
        return;
    m_videoRing = videoRing;
    m_videoStock = videoStock;
    m_audioRing = audioRing;
    m_audioStock = audioStock;
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_sampleFormat = sampleFormat;
}

RtpPlayer::SoundCounts RtpPlayer::soundCounts() const
{
    SoundCounts counts;
    counts.underruns = m_underruns.load();
    counts.longestDryMs = m_longestDryMs.load();
    counts.waits = m_soundWaits.load();
    counts.longestWaitMs = m_longestSoundWaitMs.load();
    counts.jumps = m_soundJumps.load();
    counts.laterUnderruns = m_laterUnderruns.load();
    counts.laterLongestDryMs = m_laterLongestDryMs.load();
    counts.writtenMs = int(m_writtenUs.load() / 1000);
    counts.gaps = m_soundGaps.load();
    return counts;
}

void RtpPlayer::start(bool videoOnly)
{
    if (m_started.load())
        return;
    m_videoOnly = videoOnly;
    m_underruns = 0;
    m_longestDryMs = 0;
    m_soundWaits = 0;
    m_longestSoundWaitMs = 0;
    m_soundJumps = 0;
    m_laterUnderruns = 0;
    m_laterLongestDryMs = 0;
    m_writtenUs = 0;
    m_soundGaps = 0;
    m_latePictures = 0;
    m_decodedEndPts = -1.0;
    m_started = true;
    emit startedChanged();
    m_h264 = std::make_unique<H264Decoder>();
    m_h264->Init();
    m_speex = std::make_unique<SpeexDecoder>();
    m_speex->init();
    m_resample = std::make_unique<AudioResample>();
    if (!videoOnly)
        m_resample->open(8000, 1, 1, m_sampleRate, m_channels, m_sampleFormat);
    m_decodedVideo = std::make_unique<RingQueue<RawVideoFrame>>(DecodedCapacity);
    m_decodedAudio = std::make_unique<RingQueue<PcmChunk>>(DecodedCapacity);
    m_presentRing = std::make_unique<RingQueue<RawVideoFrame>>(PresentCapacity);
    m_decodedVideo->shareSignal(&m_decodedSignal);
    m_decodedAudio->shareSignal(&m_decodedSignal);
    m_presentRing->shareSignal(&m_decodedSignal);
    if (!videoOnly)
        m_volumeControl->setFormat(m_sampleFormat == 3, m_channels);
    QThread::start();
}

void RtpPlayer::stop()
{
    if (!m_started.load())
        return;
    m_started = false;
    emit startedChanged();
    m_decodedSignal.notify();
    if (m_videoRing)
        m_videoRing->signal()->notify();
    if (m_audioRing)
        m_audioRing->signal()->notify();
    wait();
    m_endMark.joined();
    m_decodedVideo.reset();
    m_decodedAudio.reset();
    m_presentRing.reset();
    if (m_resample)
        m_resample->close();
    m_resample.reset();
    if (m_h264)
        m_h264->release();
    m_h264.reset();
    if (m_speex)
        m_speex->release();
    m_speex.reset();
}

void RtpPlayer::videoLoop()
{
    for (;;) {
        // Both read before the flag: a stop in between still ends the wait.
        const std::uint64_t roomSeen = m_decodedSignal.generation();
        const std::uint64_t inputSeen = m_videoRing->signal()->generation();
        if (!m_started.load())
            break;
        if (!m_decodedVideo->hasRoom()) {
            m_decodedSignal.waitFor(roomSeen, m_idleBound);
            continue;
        }
        if (m_videoRing->isEmpty()) {
            m_videoRing->signal()->waitFor(inputSeen, m_idleBound);
            continue;
        }
        std::unique_ptr<MediaFrame> unit(m_videoRing->pop());
        if (!unit)
            continue;
        const bool key = unit->frameKind == 1 || unit->frameKind == 2;
        if (!m_h264->decode(unit->data, unit->size, unit->time, unit->time2, key)) {
            qCDebug(lcRtpPlayer) << "h264Decoder fail" << unit->frameKind << "frameIndex: " << unit->frameNumber;
            if (m_undecodable)
                m_undecodable();
            continue;
        }
        auto *picture = new RawVideoFrame(m_h264->width() * m_h264->height() * 3 / 2);
        if (!picture->data) {
            delete picture;
            continue;
        }
        picture->pts = double(unit->time);
        picture->frameNumber = unit->frameNumber;
        picture->width = m_h264->width();
        picture->height = m_h264->height();
        m_h264->copyFrame(picture->data);
        if (!m_decodedVideo->push(picture))
            delete picture;
    }
}

void RtpPlayer::audioLoop()
{
    qint64 expected = 0;
    qint64 baseTime = 0;
    double total = 0;
    bool received = false;
    qint64 emptySince = -1; // when the received sound ran out while there was room for more
    for (;;) {
        const std::uint64_t roomSeen = m_decodedSignal.generation();
        const std::uint64_t inputSeen = m_audioRing->signal()->generation();
        if (!m_started.load())
            break;
        if (!m_decodedAudio->hasRoom()) {
            emptySince = -1;
            m_decodedSignal.waitFor(roomSeen, m_idleBound);
            continue;
        }
        if (m_audioRing->isEmpty()) {
            if (received && emptySince < 0)
                emptySince = steadyMs();
            m_audioRing->signal()->waitFor(inputSeen, m_idleBound);
            continue;
        }
        std::unique_ptr<Speex_Rtp_Data> packet(m_audioRing->pop());
        if (!packet || m_videoOnly)
            continue;
        if (!m_audioSpeaker->isActive())
            return;
        received = true;
        if (emptySince >= 0) {
            const qint64 waited = steadyMs() - emptySince;
            emptySince = -1;
            if (waited >= SoundWaitMs) {
                ++m_soundWaits;
                raiseTo(m_longestSoundWaitMs, waited);
                qCDebug(lcRtpPlayer) << "rtp player sound waited" << waited << "ms for" << packet->time;
            }
        }
        const qint64 d = packet->time - baseTime;
        const qint64 diff = d - expected;
        if (expected > 0 && std::llabs(diff) > 3) {
            ++m_soundJumps;
            qCDebug(lcRtpPlayer) << "rtp player sound jumps" << diff << "ms at" << packet->time;
            m_speex->reset();
            m_resample->skip(int(diff * 8));
            total = 0;
            baseTime = packet->time;
            expected = 0;
        } else if (expected == 0) {
            baseTime = packet->time;
        }
        expected += 20;
        const int part1 = packet->extension.length1;
        if (25 + part1 > packet->bufferSize)
            continue;
        const int pcm = m_speex->decode(packet->part1(), part1);
        const int bytes = m_resample->convert(reinterpret_cast<const unsigned char *>(m_speex->output()), pcm);
        if (bytes <= 0)
            continue;
        auto *chunk = new PcmChunk(bytes);
        if (!chunk->data) {
            delete chunk;
            continue;
        }
        std::memcpy(chunk->data, m_resample->output(), size_t(bytes));
        chunk->samples = m_resample->outputSamples();
        chunk->duration = double(chunk->samples) * 1000.0 / m_resample->outputRate();
        chunk->pts = double(baseTime) + total;
        total += chunk->duration;
        const double end = chunk->pts + chunk->duration;
        if (m_decodedAudio->push(chunk))
            m_decodedEndPts = end;
        else
            delete chunk;
    }
}

// The sound one run gave its speaker (local us and media ms).
struct RtpPlayer::SoundTrack
{
    qint64 startUs = -1; // the first write
    qint64 endUs = -1;   // when what the speaker holds will have played out, as of the last write
    double endPts = 0;   // where the written sound ends on the media timeline
};

void RtpPlayer::noteSoundWritten(qint64 nowUs, qint64 bufferedUs, const AudioBlock &block, bool firstOfTurn,
                                 SoundTrack &track)
{
    if (track.startUs < 0) {
        track.startUs = nowUs;
    } else if (std::abs(block.pts - track.endPts) >= ContiguousMs) {
        ++m_soundGaps;
        qCDebug(lcRtpPlayer) << "rtp player sound skips from" << track.endPts << "to" << block.pts;
    }
    track.endPts = block.pts + double(block.durationUs) / 1000.0;
    m_writtenUs += block.durationUs;
    // Later blocks of a turn follow the first one in the speaker.
    if (!firstOfTurn) {
        track.endUs += block.durationUs;
        return;
    }
    if (track.endUs >= 0 && bufferedUs <= 0) {
        const qint64 dryMs = (nowUs - track.endUs) / 1000;
        if (dryMs >= UnderrunMs) {
            ++m_underruns;
            raiseTo(m_longestDryMs, dryMs);
            if (nowUs - track.startUs >= SoundStartMs * 1000) {
                ++m_laterUnderruns;
                raiseTo(m_laterLongestDryMs, dryMs);
            }
            qCDebug(lcRtpPlayer) << "rtp player speaker ran dry" << dryMs << "ms before" << block.pts;
        }
    }
    track.endUs = nowUs + std::max<qint64>(0, bufferedUs) + block.durationUs;
}

// What the play loop holds from one turn to the next.
struct RtpPlayer::Play
{
    Play(const MediaClocker::Clock &clockSource, int sampleRate, int sampleFormat, int channelCount)
        : bytesPerSample(sampleFormat == 3 ? 4 : 2), channels(std::max(1, channelCount)),
          chunkSamples(std::max(1, sampleRate / 10)), clock(std::make_unique<MediaClocker>(clockSource)),
          source(clockSource)
    {
        clock->init(sampleRate);
        local.start();
    }
    ~Play()
    {
        delete video;
        delete following;
        delete audio;
    }

    const int bytesPerSample;
    const int channels;
    int chunkSamples;
    std::unique_ptr<MediaClocker> clock;
    // The player's own time (us, ms), from the clock source when there is one.
    const MediaClocker::Clock source;
    QElapsedTimer local;
    qint64 nowUs() const { return source ? source() : local.nsecsElapsed() / 1000; }
    qint64 nowMs() const { return source ? source() / 1000 : local.elapsed(); }
    RawVideoFrame *video = nullptr;
    // The decoded picture after `video`, taken early to see whether `video` is late already.
    RawVideoFrame *following = nullptr;
    PcmChunk *audio = nullptr;
    int offset = 0; // of the next block in `audio`
    AudioBlock block;
    bool blockBuilt = false;
    double runningPts = 0;
    qint64 videoArrived = -1;
    qint64 audioArrived = -1;
    bool processedSeen = false;
    SoundTrack track;
    RtpStartOver over{SoundLeadMs, PacketMs};
};

void RtpPlayer::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    Play play(m_clockSource, m_sampleRate, m_sampleFormat, m_channels);
    m_audioSpeaker->setChunkMs(SpeakerMs);
    m_audioSpeaker->setStarted(true);
    if (m_audioSpeaker->openOutput())
        play.chunkSamples = m_audioSpeaker->sliceFrames(play.chunkSamples);
    if (m_videoRing)
        m_videoThread = std::thread([this] { videoLoop(); });
    if (m_audioRing)
        m_audioThread = std::thread([this] { audioLoop(); });

    for (;;) {
        const std::uint64_t seen = m_decodedSignal.generation();
        if (!m_started.load())
            break;
        takeDecoded(play);
        const qint64 processed = m_audioSpeaker->processedUSecs();
        const qint64 buffered = m_audioSpeaker->bufferedUSecs();
        followOutputRestart(play, processed);
        if (play.over.phase() == RtpStartOver::Phase::Dropping) {
            // The decoder's next chunk, stop and a bounded nap end the wait.
            if (!dropBehindStretch(play))
                m_decodedSignal.waitFor(seen, std::chrono::milliseconds(std::min<qint64>(10, m_idleBound.count())));
            continue;
        }
        if (play.over.phase() == RtpStartOver::Phase::Waiting && leavePictureBehindSound(play))
            continue;
        const qint64 startInMs = startClock(play);
        if (!play.clock->isStarted() || play.over.phase() != RtpStartOver::Phase::Playing) {
            if (startInMs > 0)
                m_decodedSignal.waitFor(seen, std::chrono::milliseconds(std::min<qint64>(startInMs, m_idleBound.count())));
            else
                m_decodedSignal.waitFor(seen, m_idleBound);
            continue;
        }
        const double now = play.clock->position(processed - buffered);
        // Every block the speaker has room for goes in this turn, before any picture: at one block
        // a turn the speaker would be fed no faster than the turns come, and on a loaded machine a
        // turn that also hands a picture over takes longer than a block lasts.
        RtpStartOver::Turn turn = writeSound(play, buffered);
        leaveOutLatePictures(play, now);
        turn.nowMs = play.nowMs();
        turn.soundWaiting = play.audio != nullptr;
        if (play.over.played(turn)) {
            play.blockBuilt = false;
            continue;
        }
        if (presentPicture(play))
            continue;
        if (!turn.wrote)
            waitUntilDue(play, seen, now);
    }

    if (m_videoThread.joinable())
        m_videoThread.join();
    if (m_audioThread.joinable())
        m_audioThread.join();
    m_log.flushAll();
    m_audioSpeaker->closeOutput();
    m_audioSpeaker->setStarted(false);
}

void RtpPlayer::takeDecoded(Play &play)
{
    if (!play.video) {
        play.video = play.following ? play.following : m_decodedVideo->pop();
        play.following = nullptr;
        if (play.video && play.videoArrived < 0)
            play.videoArrived = play.nowMs();
    }
    if (!play.audio) {
        play.audio = m_decodedAudio->pop();
        if (play.audio && play.audioArrived < 0)
            play.audioArrived = play.nowMs();
    }
}

void RtpPlayer::followOutputRestart(Play &play, qint64 processed)
{
    // An output whose played length went back to zero started again: the clock's anchors on it
    // no longer hold.
    if (processed != 0) {
        play.processedSeen = true;
    } else if (play.processedSeen) {
        play.clock->init(m_sampleRate);
        qCDebug(lcRtpPlayer) << "processedUSecs zero";
        play.processedSeen = false;
    }
}

bool RtpPlayer::dropBehindStretch(Play &play)
{
    // What is older than the newest decoded sound less the lead goes, until no more than the lead
    // waits before the decoder: the rest of what the player holds is the newest.
    const int packetsWaiting = m_audioRing ? m_audioRing->count() : -1;
    const double keepFrom = play.over.keepFrom(m_decodedEndPts.load());
    while (play.audio && play.audio->pts + play.audio->duration <= keepFrom) {
        delete play.audio;
        play.audio = m_decodedAudio->pop();
        play.offset = 0;
        play.blockBuilt = false;
    }
    delete play.following;
    play.following = nullptr;
    while (play.video && play.video->pts < keepFrom) {
        delete play.video;
        play.video = m_decodedVideo->pop();
    }
    if (!play.over.dropped(packetsWaiting))
        return false;
    play.videoArrived = play.video ? play.nowMs() : -1;
    play.audioArrived = play.audio ? play.nowMs() : -1;
    return true;
}

bool RtpPlayer::leavePictureBehindSound(Play &play)
{
    // Pictures still behind the sound once the player started over are left out.
    if (!play.video || !play.audio || play.video->pts >= play.audio->pts - LatePictureMs)
        return false;
    delete play.video;
    play.video = nullptr;
    play.videoArrived = -1;
    return true;
}

qint64 RtpPlayer::startClock(Play &play)
{
    const bool again = play.over.phase() == RtpStartOver::Phase::Waiting;
    if (play.clock->isStarted() && !again)
        return -1;
    RtpStartRule::Seen seen;
    seen.nowMs = play.nowMs();
    seen.firstPictureMs = play.videoArrived;
    seen.firstSoundMs = play.audioArrived;
    seen.pictureWaiting = play.video != nullptr;
    seen.picturePts = play.video ? play.video->pts : 0;
    seen.soundWaiting = play.audio != nullptr;
    seen.soundPts = play.audio ? play.audio->pts : 0;
    seen.soundEndPts = m_decodedEndPts.load();
    seen.picturesStored = m_videoStock && m_videoStock->hasData();
    seen.soundStored = m_audioStock && m_audioStock->hasData();
    const RtpStartRule::Start start = RtpStartRule::decide(seen, SoundLeadMs);
    if (start.now && again) {
        play.clock->restartAt(start.at);
        const qint64 skippedMs = play.over.restarted(start.at);
        const qint64 silentMs = play.track.endUs >= 0 ? play.nowMs() - play.track.endUs / 1000 : 0;
        m_log.write("rtp player skipped", QStringLiteral("its stream"),
                    QStringLiteral("%1 ms it no longer held (silent %2 ms)")
                        .arg(skippedMs)
                        .arg(std::max<qint64>(0, silentMs)));
    } else if (start.now) {
        play.clock->start(start.at);
    }
    return start.inMs;
}

RtpStartOver::Turn RtpPlayer::writeSound(Play &play, qint64 buffered)
{
    RtpStartOver::Turn turn;
    turn.writtenBefore = play.track.startUs >= 0;
    turn.writtenEndPts = play.track.endPts;
    AudioBlock &block = play.block;
    for (int blocks = 0; play.audio && blocks < MaxBlocksPerTurn; ++blocks) {
        if (!play.blockBuilt) {
            block.bytes = std::min(play.chunkSamples * play.channels * play.bytesPerSample, play.audio->size - play.offset);
            block.samples = block.bytes / play.channels / play.bytesPerSample;
            block.durationUs = std::llround(double(block.samples) * 1000000.0 / m_sampleRate);
            if (play.offset > 0) {
                block.pts = play.runningPts;
            } else {
                play.runningPts = play.audio->pts;
                block.pts = play.audio->pts;
            }
            play.blockBuilt = true;
        }
        turn.heldByClock = false;
        turn.nextPts = block.pts;
        if (m_audioSpeaker->bytesFree() <= block.bytes)
            break;
        if (play.clock->audioDue(block) <= 0) {
            turn.heldByClock = true;
            break;
        }
        unsigned char *data = play.audio->data + play.offset;
        m_volumeControl->process(data, block.bytes);
        if (m_audioSpeaker->write(data, block.bytes) > 0 && m_soundTap)
            m_soundTap(data, block.bytes, block.pts);
        // The first block of a turn follows what the speaker held at its start.
        noteSoundWritten(play.nowUs(), buffered, block, !turn.wrote, play.track);
        play.offset += block.bytes;
        play.runningPts += double(block.durationUs) / 1000.0;
        play.blockBuilt = false;
        turn.wrote = true;
        if (play.offset >= play.audio->size) {
            delete play.audio;
            play.audio = m_decodedAudio->pop();
            play.offset = 0;
        }
    }
    return turn;
}

void RtpPlayer::leaveOutLatePictures(Play &play, double now)
{
    // A picture that is a quarter of a second behind and whose successor is due as well is dropped
    // rather than shown after its time. So the pictures catch up with the sound when the view or the
    // decoder was held up, instead of running that far behind it for the rest of the stream; a short
    // burst is still shown whole.
    while (play.video && play.video->pts < now - LatePictureMs) {
        if (!play.following)
            play.following = m_decodedVideo->pop();
        if (!play.following || play.following->pts > now)
            break;
        delete play.video;
        play.video = play.following;
        play.following = nullptr;
        ++m_latePictures;
    }
}

bool RtpPlayer::presentPicture(Play &play)
{
    if (!play.video || !m_presentRing->hasRoom() || play.clock->videoDue(play.video->pts) <= 0)
        return false;
    m_presentRing->push(play.video);
    play.video = nullptr;
    emit presented();
    return true;
}

void RtpPlayer::waitUntilDue(Play &play, std::uint64_t seen, double now)
{
    // Nothing pending, or only a picture waiting for the view to take the one shown: new input, the
    // view's take and stop all notify.
    if (!play.audio && (!play.video || !m_presentRing->hasRoom())) {
        m_decodedSignal.waitFor(seen, m_idleBound);
        return;
    }
    // Sleep until the pending picture or sound may be due, or the device has played enough to take
    // the pending sound; new input and stop end the sleep earlier.
    double waitMs = PlayerLongestDueWaitMs;
    if (play.video && m_presentRing->hasRoom())
        waitMs = std::min(waitMs, play.video->pts - now);
    if (play.audio && play.blockBuilt) {
        const AudioBlock &block = play.block;
        const int freeBytes = m_audioSpeaker->bytesFree();
        const int frameBytes = play.channels * play.bytesPerSample;
        if (freeBytes <= block.bytes)
            waitMs = std::min(waitMs, AudioSpeaker::roomWaitMs(block.bytes, freeBytes, frameBytes, m_sampleRate));
        else
            waitMs = std::min(waitMs, block.pts - now);
    }
    m_decodedSignal.waitFor(seen,
                            std::chrono::microseconds(qint64(std::clamp(waitMs, 0.5, PlayerLongestDueWaitMs) * 1000)));
}
