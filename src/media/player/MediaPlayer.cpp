#include "media/player/MediaPlayer.h"

#include "media/audio/AudioSpeaker.h"
#include "media/audio/VolumeControl.h"
#include "media/codec/PcmChunk.h"
#include "media/codec/RawVideoFrame.h"
#include "media/player/IMediaObserver.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// While a picture or sound waits for its time, the play loop looks again at least this often.
constexpr double PlayLongestDueWaitMs = 10.0;

// While a picture waits, or the last one handed out is younger than this on the clock, the time
// reported is the pictures'; beyond it (a cover picture, a stream's still) it is the clock's.
constexpr double PictureTellsMs = 500.0;

// The sound output's buffer.
constexpr int OutputMs = 100;
// In steady pace the output's buffer is longer. A sound server takes the sound out of an output
// in lumps of all but 40 ms of its buffer (60 ms from a 100 ms one), so what is left in it when
// the play thread is held up is that little: on a busy PC (the whole class starting its play on
// two cores) the play thread waits for the CPU a tenth of a second and more, and a 100 ms output
// ran dry at hold-ups of 50 ms. Paced by the clock, the play does not wait for the output, so a
// longer one only holds more of what is due soon.
constexpr int SteadyOutputMs = 300;
// In steady pace sound goes to the observer this long before its time.
constexpr double SteadyLeadMs = 50.0;
// In steady pace the output gets sound as soon as it has room for it, up to this long before its
// time (what the observer is not due yet waits for it), so that it stays full: a sound server
// takes the sound out of an output in lumps of its own, and an output refilled only as the sound
// falls due holds less than a lump when the next is taken, and runs dry: a hole heard here, which
// lasts until it holds enough to start again.
constexpr double SteadyOutputLeadMs = 2 * SteadyOutputMs;
// In steady pace a block that the output still has no room for this long before its time is not
// played here: a full output would play it more than SteadyLeadMs late (an output that ran dry
// plays on behind the clock; this brings it back).
constexpr double SteadyLateMs = SteadyOutputMs - SteadyLeadMs;
// In steady pace the sound goes in blocks of this many ms whatever the output's length (a tenth
// of a 100 ms one): whoever it is handed on to gets it in the same steps as before.
constexpr int SteadyBlockMs = 10;
// The picture packets the reading holds for the picture thread: this many seconds of pictures at
// most, and no more than PicturePacketsMostBytes. More than the decoded sound the reading keeps
// ahead (3 s): a picture decode that keeps up with the clock never holds the reading.
constexpr int PicturePacketsSeconds = 4;
constexpr qint64 PicturePacketsMostBytes = 32 * 1024 * 1024;
// The reading waits for room in a full picture packet queue only while the sound it has read
// reaches this far beyond the clock: the output holds 300 ms, and a sound server takes most of it
// at once. With less, and the pictures waiting late already, it drops them and reads on.
constexpr double SoundReadAheadMs = 1000.0;
// The picture thread leaves out the pictures no other refers to while the packet it decodes is
// this late on the play's clock (a few pictures: a decode that falls behind, on a busy PC)...
constexpr double SkipUnreferencedLateMs = 100.0;
// ...and passes over the packets up to the next key picture while one is this late.
constexpr double SkipToKeyLateMs = 500.0;
// The most sound blocks one pass of the play loop writes (a block is a tenth of the output's
// buffer at most), so that pictures and pause are still looked at after a long stall.
constexpr int MaxBlocksPerPass = 20;

// A picture that ends by the place is not the one shown there (pictureMs: the length of one
// without its own).
bool endsBefore(const RawVideoFrame &picture, double place, double pictureMs)
{
    return picture.pts + (picture.duration > 0 ? picture.duration : pictureMs) <= place;
}

// Pushes an item into a ring, waiting for room while `running` says the run goes on (calling
// `full` each time before it waits); false when the run ended first (the item is deleted).
template <typename Ring, typename Item, typename Running, typename Full>
bool pushWaiting(Ring &ring, Item *item, WorkSignal &signal, std::chrono::milliseconds bound, const Running &running,
                 const Full &full)
{
    for (;;) {
        // Read before looking: a take or stop in between still ends the wait.
        const std::uint64_t seen = signal.generation();
        if (ring.push(item)) {
            signal.notify();
            return true;
        }
        if (!running()) {
            delete item;
            return false;
        }
        full();
        signal.waitFor(seen, bound);
    }
}

} // namespace

struct MediaPlayer::RunState
{
    RawVideoFrame *video = nullptr;
    PcmChunk *audio = nullptr;
    int offset = 0;
    bool blockBuilt = false;
    AudioBlock block;
    double runningPts = 0;
    bool videoEnd = false;
    bool audioEnd = false;
    double negShift = 0;
    qint64 lastVideo = 0;
    qint64 lastAudio = 0;
    QElapsedTimer pauseWatch;
    bool firstVideo = true;
    bool firstAudio = true;
    int chunkSamples = 4800;
    int videoLimit = 0;
    int audioLimit = 0;
    bool steady = false;
    // A file's play paced by its output keeps its clock's time and drops the pictures it is too
    // late for; a stream's clock follows the pictures as they come.
    bool keepTime = false;
    bool pictureShown = false;
    double lastPicturePts = -1e18;
    // Steady pace: sound the output got before the observer is due it, oldest first.
    struct EarlySound
    {
        AudioBlock block;
        QByteArray bytes;
    };
    std::deque<EarlySound> early;
};

MediaPlayer::MediaPlayer(QObject *parent)
    : QThread(parent), m_volumeControl(new VolumeControl(this)), m_audioSpeaker(new AudioSpeaker(this))
{
    m_presentQueue.shareSignal(&m_ringSignal);
    // Told as the finished signal goes out rather than at the end of run(): the thread is in its
    // finish by then, and a start() that onFinished makes on the strength of it waits for that
    // finish instead of finding the thread still running (and starting nothing). Connected before
    // onFinished, so it is told before the signal is queued for the GUI thread. Under the run's
    // lock, which endThread takes after its wait: that wait orders this before it too.
    connect(
        this, &QThread::finished, this,
        [this] {
            std::lock_guard<std::mutex> running(m_runMutex);
            m_runEnded.store(m_runOfThread.load(), std::memory_order_release);
        },
        Qt::DirectConnection);
}

MediaPlayer::~MediaPlayer()
{
    // Owners close first; a player deleted while it still runs ends its run before it goes.
    if (m_inited.load())
        close();
    else
        endThread();
}

QStringList MediaPlayer::audioFileSuffixes()
{
    static const QStringList list = {".mp3", ".wav", ".aac"};
    return list;
}

QStringList MediaPlayer::videoFileSuffixes()
{
    static const QStringList list = {".mp4", ".flv", ".avi", ".mov", ".mkv"};
    return list;
}

void MediaPlayer::setFlag(std::atomic<bool> &flag, bool value, void (MediaPlayer::*signal)())
{
    if (flag.exchange(value) != value)
        emit(this->*signal)();
}

void MediaPlayer::setCurrentTime(qint64 ms)
{
    if (m_currentTime.exchange(ms) != ms)
        emit currentTimeChanged();
}

void MediaPlayer::setMediaObserver(IMediaObserver *observer)
{
    if (!m_inited.load())
        m_observer = observer;
}

void MediaPlayer::connectFinished()
{
    if (!m_finishedConnection)
        m_finishedConnection = connect(this, &QThread::finished, this, &MediaPlayer::onFinished);
}

void MediaPlayer::disconnectFinished()
{
    if (m_finishedConnection)
        disconnect(m_finishedConnection);
    m_finishedConnection = {};
    // The run going now is ended by the caller: its end is not the play's. A signal queued before
    // the disconnect still comes.
    m_runActedOn = m_runStarted.load();
}

void MediaPlayer::startRun()
{
    m_runStarted.fetch_add(1);
    start();
}

void MediaPlayer::open(const QString &uri, int streamBufferBytes, bool audio, int channels, int sampleRate,
                       int sampleFormat, bool video, bool hardwareDecode, int maxWidth, int maxHeight, int pixelFormat)
{
    if (m_inited.load())
        return;
    setFlag(m_inited, true, &MediaPlayer::initedChanged);
    m_fileUri = uri;
    emit fileUriChanged();
    m_parameters.streamBufferBytes = streamBufferBytes;
    m_parameters.audio = audio;
    m_parameters.channels = channels;
    m_parameters.sampleRate = sampleRate;
    m_parameters.sampleFormat = sampleFormat;
    m_parameters.video = video;
    m_parameters.hardwareDecode = hardwareDecode;
    m_parameters.maxWidth = maxWidth;
    m_parameters.maxHeight = maxHeight;
    m_parameters.pixelFormat = pixelFormat;
    setFlag(m_paused, false, &MediaPlayer::pausedChanged);
    setCurrentTime(0);
    m_soundDroppedHere = 0;
    m_picturesDroppedHere = 0;
    m_picturesDroppedLate = 0;
    m_picturesDecoded = 0;
    m_picturesShed = 0;
    if (m_totalTime.exchange(0) != 0)
        emit totalTimeChanged();
    m_seekBase = 0;
    m_timelineOffset = 0;
    m_volumeControl->setFormat(sampleFormat == 3, channels);
    connectFinished();
    startRun();
}

void MediaPlayer::run()
{
    std::lock_guard<std::mutex> running(m_runMutex);
    m_runOfThread.store(m_runStarted.load());
    if (m_stillWanted.load())
        stillRun();
    else if (!m_opened.load())
        openRun();
    else if (m_reader.isOpen())
        playRun();
}

void MediaPlayer::openRun()
{
    if (m_reader.isOpen())
        return;
    if (!m_reader.open(m_fileUri.toUtf8(), m_parameters))
        m_reader.close();
    m_readerMoved = false;
}

void MediaPlayer::onFinished()
{
    qDebug() << "MediaPlayer onFinished";
    // An earlier run's signal while the run started last goes on (its own comes), or the end of a
    // run already acted on.
    const quint64 ended = m_runEnded.load(std::memory_order_acquire);
    if (ended != m_runStarted.load() || ended == m_runActedOn)
        return;
    m_runActedOn = ended;
    if (!m_inited.load())
        return;
    if (!m_opened.load()) {
        const bool wantPlay = m_isPlaying.load();
        if (m_reader.isOpen()) {
            m_videoWidth = uint(m_reader.outputWidth());
            m_videoHeight = uint(m_reader.outputHeight());
            emit videoWidthChanged();
            emit videoHeightChanged();
            m_totalTime = m_reader.duration();
            emit totalTimeChanged();
            if (m_totalTime.load() == 0) {
                qDebug() << "realTime ratePercent";
                setFlag(m_paused, false, &MediaPlayer::pausedChanged);
            }
            setFlag(m_opened, true, &MediaPlayer::openedChanged);
        } else {
            close();
        }
        emit openFinished();
        if (wantPlay) {
            if (m_opened.load()) {
                startPlay();
            } else {
                qDebug() << "playFinished unOpened";
                emit playFinished();
            }
        }
        return;
    }
    if (m_isPlaying.load()) {
        stop();
        qDebug() << "playFinished";
        emit playFinished();
        setCurrentTime(0);
    }
}

void MediaPlayer::play()
{
    if (!m_inited.load())
        return;
    if (m_opened.load()) {
        setFlag(m_paused, false, &MediaPlayer::pausedChanged);
        m_ringSignal.notify();
        if (!m_isPlaying.load()) {
            // A still run of a seek while stopped ends first.
            endThread();
            setFlag(m_isPlaying, true, &MediaPlayer::isPlayingChanged);
            connectFinished();
            qDebug() << "Play toPlay";
            startPlay();
        }
        return;
    }
    setFlag(m_isPlaying, true, &MediaPlayer::isPlayingChanged);
}

void MediaPlayer::pause()
{
    if (!m_inited.load())
        return;
    if (m_opened.load() && m_totalTime.load() == 0)
        return;
    setFlag(m_paused, true, &MediaPlayer::pausedChanged);
    m_ringSignal.notify();
}

void MediaPlayer::endThread()
{
    m_stillWanted = false;
    m_ringSignal.notify();
    m_reader.abortBlocking();
    {
        std::lock_guard<std::mutex> lock(m_readyMutex);
        m_readySignalled = true;
    }
    m_readyWait.notify_all();
    wait();
    // QThread::wait orders the run before this inside Qt, where the race checker cannot see it; the
    // run's lock makes that hand-over plain.
    std::lock_guard<std::mutex> ended(m_runMutex);
}

void MediaPlayer::seek(qint64 ms)
{
    if (ms == m_currentTime.load() || !m_inited.load() || ms < 0 || ms > m_totalTime.load() || !m_opened.load()
        || m_totalTime.load() == 0)
        return;
    const bool wasPlaying = m_isPlaying.load();
    if (wasPlaying) {
        disconnectFinished();
        m_isPlaying = false;
        endThread();
        clearQueues();
        m_timelineOffset += m_currentTime.load() - m_seekBase.load();
    }
    setCurrentTime(ms);
    m_seekBase = ms;
    if (wasPlaying) {
        qDebug() << "Seek Play";
        m_isPlaying = true;
        connectFinished();
        startRun();
    } else if (m_stillOnStoppedSeek && ms < m_totalTime.load()) {
        // A still of the place, in place of the one an earlier seek may still be making or have
        // left untaken; that run ends before the reader is looked at.
        endThread();
        m_presentQueue.clear();
        if (m_reader.hasVideo() && m_parameters.video && m_decodedVideo.isAllocated()) {
            m_stillWanted = true;
            startRun();
        }
    }
}

void MediaPlayer::stop()
{
    if (!m_inited.load())
        return;
    disconnectFinished();
    setFlag(m_isPlaying, false, &MediaPlayer::isPlayingChanged);
    endThread();
    clearQueues();
    setFlag(m_paused, false, &MediaPlayer::pausedChanged);
}

void MediaPlayer::close()
{
    if (!m_inited.load())
        return;
    stop();
    m_fileUri.clear();
    emit fileUriChanged();
    setFlag(m_inited, false, &MediaPlayer::initedChanged);
    m_reader.close();
    setFlag(m_opened, false, &MediaPlayer::openedChanged);
    setFlag(m_readError, false, &MediaPlayer::readErrorChanged);
    m_videoWidth = m_videoHeight = 0;
    emit videoWidthChanged();
    emit videoHeightChanged();
    m_currentTime = 0;
    emit currentTimeChanged();
    m_totalTime = 0;
    emit totalTimeChanged();
    m_decodedVideo.forEachFilled([](RawVideoFrame *&f) { delete f; });
    m_decodedAudio.forEachFilled([](PcmChunk *&c) { delete c; });
    m_decodedVideo.free();
    m_decodedAudio.free();
    m_presentQueue.release();
}

void MediaPlayer::clearQueues()
{
    setFlag(m_prepared, false, &MediaPlayer::preparedChanged);
    m_decodedVideo.forEachFilled([](RawVideoFrame *&f) { delete f; });
    m_decodedAudio.forEachFilled([](PcmChunk *&c) { delete c; });
    m_presentQueue.clear();
}

void MediaPlayer::startPlay()
{
    const bool video = m_reader.hasVideo();
    const bool audio = m_reader.hasAudio();
    const bool noRings = !m_decodedVideo.isAllocated() && !m_decodedAudio.isAllocated();
    if (noRings) {
        if (video && audio) {
            m_audioPreroll = std::max(10, m_parameters.sampleRate / std::max(1, m_reader.audioFrameSize()) / 2);
            m_videoPreroll = m_reader.videoFrameRate() / 2;
        } else if (video) {
            m_audioPreroll = 0;
            m_videoPreroll = 1;
        } else {
            m_audioPreroll = audio ? 1 : 0;
            m_videoPreroll = 0;
        }
    }
    if (video && !m_decodedVideo.isAllocated()) {
        m_decodedVideo.allocate(3 * m_reader.videoFrameRate());
        m_presentQueue.allocate(2);
    }
    if (audio && !m_decodedAudio.isAllocated())
        m_decodedAudio.allocate(std::max(10, (m_parameters.sampleRate / std::max(1, m_reader.audioFrameSize())) * 3));
    startRun();
}

void MediaPlayer::signalReady()
{
    {
        std::lock_guard<std::mutex> lock(m_readyMutex);
        m_readySignalled = true;
    }
    m_readyWait.notify_all();
}

void MediaPlayer::prerolled(std::atomic<bool> &side)
{
    const bool before = side.exchange(true);
    if (m_soundPrerolled.load() && m_picturesPrerolled.load()) {
        if (!before)
            qDebug() << "isReady count";
        signalReady();
    }
}

void MediaPlayer::readLoop()
{
    int audioCount = 0;
    bool audioEndPushed = false;
    bool picturesEndQueued = false;
    // After the waiting picture packets were dropped with no key one among them, the next ones
    // are dropped up to a key one: the decoder could not make pictures of them.
    bool dropToKey = false;
    double soundReadMs = -1e18; // where the sound read so far ends
    const bool hasVideo = m_reader.hasVideo();
    const bool hasAudio = m_reader.hasAudio();
    const double skipBefore = m_skipBefore;
    std::vector<std::unique_ptr<PcmChunk>> chunks;
    const auto running = [this] { return m_isPlaying.load() && m_readRunning.load(); };
    for (;;) {
        const std::uint64_t seen = m_ringSignal.generation();
        if (!running())
            break;
        if (audioCount >= m_audioPreroll)
            prerolled(m_soundPrerolled);
        // The reading waits while the sound is read far enough ahead (its ring full), or while the
        // picture packets wait for the picture thread and the sound can bear it.
        if (hasAudio && m_decodedAudio.freeSpace() == 0) {
            signalReady();
            m_ringSignal.waitFor(seen, m_idleBound);
            continue;
        }
        AVPacket *packet = nullptr;
        if (!m_reader.readEof()) {
            bool full = false;
            if (hasVideo) {
                std::lock_guard<std::mutex> lock(m_picturePacketsMutex);
                full = int(m_picturePackets.size()) >= m_picturePacketsMost
                    || m_picturePacketBytes >= PicturePacketsMostBytes;
            }
            const bool soundNeeded = hasAudio && !audioEndPushed && m_audioSpeaker->isActive();
            if (full && !shedWaitingPictures(soundNeeded, soundReadMs, dropToKey)) {
                signalReady();
                m_ringSignal.waitFor(seen, m_idleBound);
                continue;
            }
            const int result = m_reader.readPacket(packet);
            setFlag(m_readError, !(result >= 0 || m_reader.readEof()), &MediaPlayer::readErrorChanged);
        }
        if (packet || m_reader.readEof())
            m_readerMoved = true;
        if (m_reader.isPicturePacket(packet)) {
            const bool key = AVFileReader::isKeyPacket(packet);
            if (dropToKey && !key) {
                AVFileReader::freePacket(packet);
                ++m_picturesShed;
            } else {
                std::lock_guard<std::mutex> lock(m_picturePacketsMutex);
                m_picturePacketBytes += AVFileReader::packetBytes(packet);
                m_picturePackets.push_back({packet, m_reader.pictureMs(packet), key, dropToKey});
                dropToKey = false;
            }
        } else if (packet || m_reader.readEof()) {
            // A seek lands on the key picture before the place: the sound that ends before the
            // place is decoded but not heard, so that the play starts where it was asked to.
            m_reader.decodeSound(packet, chunks);
            for (auto &chunk : chunks) {
                if (chunk->pts + chunk->duration <= skipBefore)
                    continue;
                ++audioCount;
                soundReadMs = chunk->pts + chunk->duration;
                if (m_audioSpeaker->isActive()
                    && !pushWaiting(m_decodedAudio, chunk.release(), m_ringSignal, m_idleBound, running,
                                    [this] { signalReady(); }))
                    break;
            }
            chunks.clear();
        }
        // The end marker goes beyond the queue's bound: it holds nothing.
        if (hasVideo && m_reader.readEof() && !picturesEndQueued) {
            std::lock_guard<std::mutex> lock(m_picturePacketsMutex);
            m_picturePackets.push_back({nullptr, 0, false, false});
            picturesEndQueued = true;
        }
        if (hasAudio && m_reader.audioEof() && !audioEndPushed && m_decodedAudio.freeSpace() > 0)
            audioEndPushed = m_decodedAudio.push(nullptr);
        m_ringSignal.notify();
        if (m_reader.readEof() && (!hasVideo || picturesEndQueued) && (!hasAudio || audioEndPushed))
            break;
    }
    // The sound read covers as much of the play's start as it ever will.
    prerolled(m_soundPrerolled);
}

bool MediaPlayer::shedWaitingPictures(bool soundNeeded, double soundReadMs, bool &dropToKey)
{
    const double now = m_clockMs.load();
    if (!soundNeeded || soundReadMs - now >= SoundReadAheadMs)
        return false;
    std::lock_guard<std::mutex> lock(m_picturePacketsMutex);
    // Only pictures that are late already go: packets that wait for a picture decode that is
    // ahead of the clock (a file whose sound starts after its pictures) are waited for.
    if (m_picturePackets.empty() || !(m_picturePackets.front().ms < now) || !m_picturePackets.front().packet)
        return false;
    // Up to the newest key packet that waits, which the decoder starts afresh with; with none,
    // every packet that waits, and the next ones up to a key one.
    std::size_t keep = m_picturePackets.size();
    for (std::size_t i = m_picturePackets.size(); i-- > 1;) {
        if (m_picturePackets[i].key && m_picturePackets[i].packet) {
            keep = i;
            break;
        }
    }
    for (std::size_t i = 0; i < keep; ++i) {
        if (!m_picturePackets[i].packet)
            continue;
        m_picturePacketBytes -= AVFileReader::packetBytes(m_picturePackets[i].packet);
        AVFileReader::freePacket(m_picturePackets[i].packet);
        ++m_picturesShed;
    }
    m_picturePackets.erase(m_picturePackets.begin(), m_picturePackets.begin() + std::ptrdiff_t(keep));
    if (m_picturePackets.empty())
        dropToKey = true;
    else
        m_picturePackets.front().restart = true;
    qDebug() << "pictures dropped for the sound" << keep << "clock" << now << "sound read" << soundReadMs;
    return true;
}

void MediaPlayer::pictureLoop(const std::function<void(double)> &hook)
{
    int videoCount = 0;
    // Packets were passed over: the ones after them are too, up to a key one, which the decoder
    // starts afresh with.
    bool needKey = false;
    // Packets the decoder took since it last started afresh, and the pictures it gave for them:
    // what it held back is counted as shed once it has given all it will (it starts afresh, or
    // the input ended). Unreferenced pictures it left out while late are among them.
    int taken = 0;
    int made = 0;
    const auto settle = [&] {
        if (taken > made)
            m_picturesShed += taken - made;
        taken = made = 0;
    };
    const double skipBefore = m_skipBefore;
    const double pictureMs = 1000.0 / std::max(1, m_reader.videoFrameRate());
    std::vector<std::unique_ptr<RawVideoFrame>> pictures;
    const auto running = [this] { return m_isPlaying.load() && m_readRunning.load(); };
    for (;;) {
        const std::uint64_t seen = m_ringSignal.generation();
        if (!running())
            break;
        PicturePacket next;
        bool got = false;
        {
            std::lock_guard<std::mutex> lock(m_picturePacketsMutex);
            if (!m_picturePackets.empty()) {
                next = m_picturePackets.front();
                m_picturePackets.pop_front();
                m_picturePacketBytes -= AVFileReader::packetBytes(next.packet);
                got = true;
            }
        }
        if (!got) {
            m_ringSignal.waitFor(seen, m_idleBound);
            continue;
        }
        m_ringSignal.notify(); // room for the reading
        if (next.packet) {
            if (next.restart || (needKey && next.key)) {
                m_reader.restartPictures();
                settle();
                needKey = false;
            }
            // How late the picture is on the play's clock (NaN: unknown, never late). What comes
            // before the place a seek asked for is decoded whole: the pictures there are built on it.
            const double late = m_clockMs.load() - next.ms;
            const bool shown = !(next.ms < skipBefore);
            if (!next.key && (needKey || (shown && late > SkipToKeyLateMs))) {
                AVFileReader::freePacket(next.packet);
                ++m_picturesShed;
                needKey = true;
                continue;
            }
            m_reader.skipUnreferencedPictures(shown && late > SkipUnreferencedLateMs);
            if (hook)
                hook(next.ms);
            ++taken;
        }
        m_reader.decodePictures(next.packet, pictures);
        made += int(pictures.size());
        for (auto &picture : pictures) {
            // A seek lands on the key picture before the place: what ends before the place is
            // decoded but not shown.
            if (endsBefore(*picture, skipBefore, pictureMs))
                continue;
            ++videoCount;
            if (pushWaiting(m_decodedVideo, picture.release(), m_ringSignal, m_idleBound, running,
                            [this] { signalReady(); }))
                ++m_picturesDecoded;
        }
        pictures.clear();
        if (videoCount >= m_videoPreroll)
            prerolled(m_picturesPrerolled);
        if (!next.packet) {
            settle();
            pushWaiting(m_decodedVideo, static_cast<RawVideoFrame *>(nullptr), m_ringSignal, m_idleBound, running,
                        [this] { signalReady(); });
            break;
        }
    }
    // The pictures decoded cover as much of the play's start as they ever will.
    prerolled(m_picturesPrerolled);
}

void MediaPlayer::endReading()
{
    m_readRunning = false;
    m_ringSignal.notify();
    if (m_readThread.joinable())
        m_readThread.join();
    if (m_pictureThread.joinable())
        m_pictureThread.join();
    std::lock_guard<std::mutex> lock(m_picturePacketsMutex);
    for (const PicturePacket &waiting : m_picturePackets)
        AVFileReader::freePacket(waiting.packet);
    m_picturePackets.clear();
    m_picturePacketBytes = 0;
}

void MediaPlayer::playRun()
{
    qDebug() << "run p";
    MediaClocker clock(m_clockSource);
    clock.init(m_parameters.sampleRate);
    m_adaptor.open(m_parameters.channels, m_parameters.sampleRate, m_parameters.sampleFormat == 3);
    // A run that does not start where the reader stands seeks it there first.
    m_skipBefore = -1e18;
    if (m_currentTime.load() != 0 || m_timelineOffset.load() > 0 || m_readerMoved) {
        m_reader.seek(m_currentTime.load());
        m_readerMoved = false;
        m_skipBefore = double(m_currentTime.load());
    }
    RunState s;
    s.steady = m_steadyPace.load();
    s.keepTime = !s.steady && m_totalTime.load() > 0;
    clock.setLatePicturesSetBack(!s.keepTime);
    s.chunkSamples = std::max(1, m_parameters.sampleRate / 10);
    // The speaker starts before the read thread, which drops sound while no speaker plays.
    const bool audioOn = m_parameters.audio && m_reader.hasAudio();
    if (audioOn) {
        m_audioSpeaker->setChunkMs(s.steady ? SteadyOutputMs : OutputMs);
        m_audioSpeaker->setStarted(true);
        if (m_audioSpeaker->openOutput()) {
            const int most = s.steady ? std::max(1, m_parameters.sampleRate * SteadyBlockMs / 1000) : s.chunkSamples;
            s.chunkSamples = m_audioSpeaker->sliceFrames(most);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_readyMutex);
        m_readySignalled = false;
    }
    m_clockMs = -1e18;
    m_soundPrerolled = !m_reader.hasAudio();
    m_picturesPrerolled = !m_reader.hasVideo();
    m_picturePacketsMost = std::max(8, PicturePacketsSeconds * m_reader.videoFrameRate());
    m_readRunning = true;
    m_readThread = std::thread([this] { readLoop(); });
    if (m_reader.hasVideo())
        m_pictureThread = std::thread([this, hook = m_pictureDecodeHook] { pictureLoop(hook); });
    {
        std::unique_lock<std::mutex> lock(m_readyMutex);
        m_readyWait.wait_for(lock, std::chrono::milliseconds(2000), [this] { return m_readySignalled; });
    }
    setFlag(m_prepared, true, &MediaPlayer::preparedChanged);
    clock.start(double(m_currentTime.load()));
    if (m_observer) {
        s.audioLimit = m_observer->audioLimit();
        s.videoLimit = m_observer->videoLimit();
    }
    while (m_isPlaying.load() && playPass(clock, s)) {
    }
    if (audioOn) {
        m_audioSpeaker->closeOutput();
        m_audioSpeaker->setStarted(false);
    }
    m_adaptor.close();
    delete s.video;
    delete s.audio;
    endReading();
}

void MediaPlayer::stillRun()
{
    const double place = double(m_currentTime.load());
    const double pictureMs = 1000.0 / std::max(1, m_reader.videoFrameRate());
    m_reader.seek(qint64(place));
    m_readerMoved = true;
    std::vector<std::unique_ptr<RawVideoFrame>> pictures;
    std::vector<std::unique_ptr<PcmChunk>> chunks;
    while (m_stillWanted.load() && !m_reader.videoEof()) {
        AVPacket *packet = nullptr;
        if (m_reader.readPacket(packet) < 0 && !m_reader.readEof())
            break;
        m_reader.decode(packet, pictures, chunks);
        chunks.clear();
        const auto shown = std::find_if(pictures.begin(), pictures.end(),
                                        [&](const auto &picture) { return !endsBefore(*picture, place, pictureMs); });
        if (shown != pictures.end()) {
            if (m_presentQueue.push(shown->get())) {
                shown->release();
                emit presented();
            }
            break;
        }
        pictures.clear();
    }
    m_stillWanted = false;
}

void MediaPlayer::keepAlive(RunState &s, qint64 x)
{
    if (!m_observer)
        return;
    if (s.videoLimit > 0 && s.lastVideo > 0 && x - s.lastVideo > s.videoLimit) {
        m_observer->videoShown(x);
        s.lastVideo = x;
    }
    if (s.audioLimit > 0 && s.lastAudio > 0 && x - s.lastAudio > s.audioLimit) {
        m_observer->audioEnd();
        s.lastAudio = 0;
    }
}

void MediaPlayer::takeVideo(RunState &s)
{
    if (s.video || s.videoEnd || !m_decodedVideo.isAllocated())
        return;
    RawVideoFrame *picture = nullptr;
    if (!m_decodedVideo.pop(picture))
        return;
    m_ringSignal.notify();
    if (!picture) {
        s.videoEnd = true;
        return;
    }
    s.video = picture;
    if (s.firstVideo)
        qDebug() << "isFirstVideo" << picture->pts;
    s.firstVideo = false;
}

void MediaPlayer::showStill(RunState &s)
{
    takeVideo(s);
    if (s.video && m_presentQueue.hasRoom()) {
        s.lastPicturePts = s.video->pts;
        m_presentQueue.push(s.video);
        s.video = nullptr;
        s.pictureShown = true;
        emit presented();
    }
}

// A late picture goes only for a newer one that is decoded and due as well. With none decoded yet
// it is shown, late: a decoder that falls behind the clock (a slow or busy machine) then still
// shows each picture it makes, a moving picture behind the sound, rather than a frozen one until
// it catches up, which such a decoder may never do; and the last picture before the end is shown.
void MediaPlayer::dropLatePictures(RunState &s, double now)
{
    RawVideoFrame *next = nullptr;
    while (s.video && m_decodedVideo.peek(next) && next && next->pts <= now) {
        delete s.video;
        s.video = nullptr;
        ++m_picturesDroppedLate;
        takeVideo(s);
    }
}

void MediaPlayer::reportPicture(double pts)
{
    // Forward only, like the clock's reports: the first picture after a seek may start a little
    // before the place asked for, which the time already says.
    if (pts - double(m_currentTime.load()) > 3)
        setCurrentTime(qint64(pts));
}

void MediaPlayer::takeAudio(RunState &s)
{
    if (s.audio || s.audioEnd || !m_decodedAudio.isAllocated())
        return;
    PcmChunk *chunk = nullptr;
    if (!m_decodedAudio.pop(chunk))
        return;
    m_ringSignal.notify();
    if (!chunk) {
        s.audioEnd = true;
        return;
    }
    s.audio = chunk;
    if (s.firstAudio)
        qDebug() << "isFirstAudio" << chunk->pts;
    s.firstAudio = false;
}

bool MediaPlayer::playPass(MediaClocker &clock, RunState &s)
{
    // Read before the flags: a play, pause or stop after them still ends this pass's wait.
    const std::uint64_t seen = m_ringSignal.generation();
    if (!m_isPlaying.load())
        return true;
    bool wrote = false;
    const bool want = m_paused.load();
    if (!clock.isPaused() && want) {
        s.pauseWatch.restart();
        qDebug() << "currentPaused";
        clock.pause();
        m_audioSpeaker->suspend();
        return true;
    }
    if (clock.isPaused() && !want) {
        m_timelineOffset += s.pauseWatch.elapsed();
        qDebug() << "Resume";
        clock.resume();
        m_audioSpeaker->resume();
    } else if (clock.isPaused()) {
        // Paused before this run showed anything (a seek while paused): its first picture is shown,
        // the place it stands at; no sound is written. New pictures notify.
        if (!s.pictureShown)
            showStill(s);
        // Paused: nothing moves but the keep-alive's time; play and stop notify.
        const qint64 x = qint64(s.pauseWatch.elapsed() + m_timelineOffset.load() - m_seekBase.load()
                                + m_currentTime.load() - s.negShift);
        keepAlive(s, x);
        const qint64 due = keepAliveDueMs(s, x);
        m_ringSignal.waitFor(seen, due < 0 ? m_idleBound : std::chrono::milliseconds(std::clamp<qint64>(due, 1, m_idleBound.count())));
        return true;
    }

    takeVideo(s);
    takeAudio(s);
    if (s.audioEnd && !s.audio)
        clock.soundEnded();

    const double now = clock.position(m_audioSpeaker->processedUSecs() - m_audioSpeaker->bufferedUSecs());
    m_clockMs = now;

    // While pictures come the time is that of the picture handed out last, which is what the view
    // under the time shows; the clock may run ahead of it or, anchored on late sound, behind it.
    const bool picturesTell = m_reader.hasVideo() && m_parameters.video && !s.videoEnd
        && (s.video || now - s.lastPicturePts < PictureTellsMs);
    const auto handSound = [&](const unsigned char *bytes, const AudioBlock &block) {
        m_seekBase = std::min(m_seekBase.load(), qint64(block.pts));
        m_observer->audioFrame(bytes, block.bytes,
                               qint64(double(m_timelineOffset.load()) + block.pts - double(m_seekBase.load())
                                      - s.negShift));
        s.lastAudio = qint64(double(m_timelineOffset.load() - m_seekBase.load() + m_currentTime.load())
                             - s.negShift + std::trunc(double(block.durationUs) / 1000.0));
    };
    while (!s.early.empty() && s.early.front().block.pts <= now + SteadyLeadMs) {
        handSound(reinterpret_cast<const unsigned char *>(s.early.front().bytes.constData()), s.early.front().block);
        s.early.pop_front();
        wrote = true;
    }

    const auto update = [&] {
        if (!picturesTell && now - double(m_currentTime.load()) > 3)
            setCurrentTime(qint64(now));
    };
    if ((s.video && s.video->pts >= now && (!s.audio || s.audio->pts >= now)) || (!s.video && s.audio && s.audio->pts >= now)) {
        update();
    } else if (m_reader.hasAudio() && (s.audio || !s.audioEnd)) {
        // sound still to come
    } else if (m_reader.hasVideo() && (s.video || !s.videoEnd)) {
        // pictures still to come
    } else if (now >= double(m_reader.duration())) {
        qDebug() << "finish";
        // The run ends where its clock stands, at the end, and its time says so before it rewinds:
        // a starved play loop may have last reported it long before (passes that hand out overdue
        // sound or pictures do not report it, and such a pass may be the last before the end). Like
        // every report, it moves the time only by more than 3 ms.
        const double end = std::min(now, double(m_reader.duration()));
        if (end - double(m_currentTime.load()) > 3)
            setCurrentTime(qint64(end));
        if (m_totalTime.load() > 0) {
            // The read and picture threads have passed both end markers; they end before the
            // reader moves.
            endReading();
            m_reader.seek(0);
            m_readerMoved = false;
            setCurrentTime(0);
        }
        return false;
    } else {
        update();
    }

    // Every block that is due goes in this pass, before any picture: at one block a pass the sound
    // would go no faster than the passes come, and on a loaded machine a pass that also hands a
    // picture over takes longer than a block lasts.
    for (int blocks = 0; s.audio && blocks < MaxBlocksPerPass; ++blocks) {
        const int bytesPerSample = m_parameters.sampleFormat == 3 ? 4 : 2;
        const int channels = std::max(1, m_parameters.channels);
        if (!s.blockBuilt) {
            s.block.bytes = std::min(s.chunkSamples * channels * bytesPerSample, s.audio->size - s.offset);
            s.block.samples = s.block.bytes / channels / bytesPerSample;
            s.block.durationUs = std::llround(double(s.block.samples) * 1000000.0 / m_parameters.sampleRate);
            if (s.offset > 0) {
                s.block.pts = s.runningPts;
            } else {
                s.runningPts = s.audio->pts;
                s.block.pts = s.audio->pts;
            }
            s.blockBuilt = true;
        }
        // Steady pace: the block is due by its time alone, and the output gets it only when it has
        // room, early when it has (never calling the clock's sound anchor, so the clock stays the
        // monotonic one).
        const bool room = m_audioSpeaker->bytesFree() > s.block.bytes;
        const bool due = s.steady
            ? s.block.pts <= now + SteadyLateMs || (room && s.block.pts <= now + SteadyOutputLeadMs)
            : room && clock.audioDue(s.block) > 0;
        if (!due)
            break;
        {
            const AudioBlock block = s.block;
            if (block.pts < 0)
                s.negShift = std::min(s.negShift, block.pts);
            wrote = true;
            unsigned char *bytes = s.audio->data + s.offset;
            m_volumeControl->process(bytes, block.bytes);
            if (!s.steady || room)
                m_audioSpeaker->write(bytes, block.bytes);
            else
                ++m_soundDroppedHere;
            // Earlier blocks given to the output early were handed on above once due: this one
            // follows them.
            if (m_observer && s.steady && block.pts > now + SteadyLeadMs)
                s.early.push_back({block, QByteArray(reinterpret_cast<const char *>(bytes), block.bytes)});
            else if (m_observer)
                handSound(bytes, block);
            s.offset += block.bytes;
            s.runningPts += double(block.durationUs) / 1000.0;
            s.blockBuilt = false;
            if (s.offset >= s.audio->size) {
                s.offset = 0;
                delete s.audio;
                s.audio = nullptr;
                takeAudio(s);
            }
        }
    }

    if (s.keepTime)
        dropLatePictures(s, now);

    // Steady pace: a picture is due by its time alone; when whoever shows them here has not taken
    // the ones before (a busy GUI thread), it is not shown here, but it still goes to the observer
    // and the play goes on: a held picture would fill the decoded pictures, stop the reading and
    // so starve the sound.
    if (s.video && (s.steady ? now >= s.video->pts : m_presentQueue.hasRoom() && clock.videoDue(s.video->pts) > 0)) {
        if (m_observer) {
            m_seekBase = std::min(m_seekBase.load(), qint64(s.video->pts));
            const qint64 t =
                qint64(double(m_timelineOffset.load()) + s.video->pts - double(m_seekBase.load()) - s.negShift);
            if (t < 0)
                qDebug() << "vt less zero" << m_timelineOffset.load() << s.video->pts << m_seekBase.load() << s.negShift;
            m_observer->videoFrame(s.video->data, s.video->size, t);
            s.lastVideo = qint64(double(m_timelineOffset.load() - m_seekBase.load() + m_currentTime.load()) - s.negShift);
        }
        reportPicture(s.video->pts);
        s.lastPicturePts = s.video->pts;
        if (m_presentQueue.hasRoom() && m_presentQueue.push(s.video)) {
            s.video = nullptr;
            s.pictureShown = true;
            emit presented();
        } else {
            delete s.video;
            s.video = nullptr;
            ++m_picturesDroppedHere;
        }
        return true;
    }

    if (!wrote) {
        idleWait(seen, s, now);
        keepAlive(s, qint64(double(m_timelineOffset.load() - m_seekBase.load() + m_currentTime.load()) - s.negShift));
    }
    return true;
}

// Sleeps until the next thing may be due: the pending picture's time, the pending sound's time or
// room in the device for it; new input, the view taking a picture, play, pause and stop end the
// sleep earlier. With nothing pending only new input can change anything, unless both streams have
// ended: then the end of the media is due by the clock.
void MediaPlayer::idleWait(std::uint64_t seen, RunState &s, double now)
{
    const bool ended = (!m_reader.hasAudio() || s.audioEnd) && (!m_reader.hasVideo() || s.videoEnd);
    if (!s.video && !s.audio && s.early.empty() && !ended) {
        m_ringSignal.waitFor(seen, m_idleBound);
        return;
    }
    double waitMs = PlayLongestDueWaitMs;
    if (s.video && (s.steady || m_presentQueue.hasRoom()))
        waitMs = std::min(waitMs, s.video->pts - now);
    if (!s.early.empty())
        waitMs = std::min(waitMs, s.early.front().block.pts - SteadyLeadMs - now);
    if (s.audio && s.blockBuilt && s.steady) {
        const int freeBytes = m_audioSpeaker->bytesFree();
        const int frameBytes = std::max(1, m_parameters.channels) * (m_parameters.sampleFormat == 3 ? 4 : 2);
        waitMs = std::min(waitMs, s.block.pts - SteadyLateMs - now);
        if (s.block.pts > now + SteadyOutputLeadMs)
            waitMs = std::min(waitMs, s.block.pts - SteadyOutputLeadMs - now);
        else if (freeBytes <= s.block.bytes)
            waitMs = std::min(waitMs, AudioSpeaker::roomWaitMs(s.block.bytes, freeBytes, frameBytes,
                                                               m_parameters.sampleRate));
    } else if (s.audio && s.blockBuilt) {
        const int freeBytes = m_audioSpeaker->bytesFree();
        const int frameBytes = std::max(1, m_parameters.channels) * (m_parameters.sampleFormat == 3 ? 4 : 2);
        if (freeBytes <= s.block.bytes) {
            waitMs = std::min(waitMs, AudioSpeaker::roomWaitMs(s.block.bytes, freeBytes, frameBytes,
                                                               m_parameters.sampleRate));
        } else {
            waitMs = std::min(waitMs, s.block.pts - now);
        }
    }
    if (!s.video && !s.audio)
        waitMs = std::min(waitMs, double(m_reader.duration()) - now);
    m_ringSignal.waitFor(seen, std::chrono::microseconds(qint64(std::clamp(waitMs, 0.5, PlayLongestDueWaitMs) * 1000.0)));
}

qint64 MediaPlayer::keepAliveDueMs(const RunState &s, qint64 x) const
{
    if (!m_observer)
        return -1;
    qint64 due = -1;
    if (s.videoLimit > 0 && s.lastVideo > 0)
        due = s.lastVideo + s.videoLimit + 1 - x;
    if (s.audioLimit > 0 && s.lastAudio > 0) {
        const qint64 audioDue = s.lastAudio + s.audioLimit + 1 - x;
        due = due < 0 ? audioDue : std::min(due, audioDue);
    }
    return due;
}
