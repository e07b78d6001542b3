#pragma once

#include "net/base/BoundedLog.h"
#include "net/base/RingQueue.h"
#include "net/base/ThreadEndMark.h"
#include "net/base/WorkSignal.h"
#include "media/stream/RtpStartOver.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class AudioResample;
struct AudioBlock;
class AudioSpeaker;
class H264Decoder;
class IRtpStock;
class MediaClocker;
class MediaFrame;
class PcmChunk;
class RawVideoFrame;
class SpeexDecoder;
class Speex_Rtp_Data;
class VolumeControl;

// Plays a received stream with picture and sound: two decode threads turn access units and Speex
// packets into pictures and PCM chunks, the player's own thread keeps them in step with a media
// clock, writes the sound through its volume control to its speaker and hands each picture out
// through a one-picture presentation ring and `presented`.
class RtpPlayer : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(VolumeControl *volumeControl READ volumeControl CONSTANT)
    Q_PROPERTY(AudioSpeaker *audioSpeaker READ audioSpeaker CONSTANT)
public:
    explicit RtpPlayer(QObject *parent = nullptr);
    ~RtpPlayer() override;

    bool started() const { return m_started.load(); }
    VolumeControl *volumeControl() const { return m_volumeControl; }
    AudioSpeaker *audioSpeaker() const { return m_audioSpeaker; }

    // The rings and stores stay the caller's. Ignored while started.
    void setSources(RingQueue<MediaFrame> *videoRing, IRtpStock *videoStock, RingQueue<Speex_Rtp_Data> *audioRing,
                    IRtpStock *audioStock, int channels, int sampleRate, int sampleFormat);
    void start(bool videoOnly);
    void stop();
    // The longest a thread of the player sleeps when nothing notifies it; before start. Tests set
    // it long, so that a missed wake shows as a stalled picture or sound.
    void setIdleBound(std::chrono::milliseconds bound) { m_idleBound = bound; }
    // Sees each block of sound as the player writes it to the speaker, with its place on the media
    // timeline (ms), on the player's thread: what the player produced, whether or not a sound
    // server got the CPU in time to play it. Before start.
    using SoundTap = std::function<void(const unsigned char *data, int length, double ptsMs)>;
    void setSoundTap(SoundTap tap) { m_soundTap = std::move(tap); }
    // Called on the picture decode thread for every access unit that does not decode (the
    // pictures after it are damaged until the next key frame); before start.
    void setUndecodable(std::function<void()> undecodable) { m_undecodable = std::move(undecodable); }
    // The clock the play loop runs on (microseconds, monotonic), instead of the steady clock; before
    // start. Tests step it.
    void setClockSource(std::function<qint64()> clock) { m_clockSource = std::move(clock); }
    // The waiting picture, or null; the caller owns it.
    RawVideoFrame *takeFrame() { return m_presentRing ? m_presentRing->pop() : nullptr; }

    // How the sound of the last run went, for logs and tests; any thread.
    struct SoundCounts
    {
        int underruns = 0;     // the speaker ran dry and the sound went on after a hole
        int longestDryMs = 0;  // the longest such hole
        int waits = 0;         // the received sound paused (a packet waited for its repair)
        int longestWaitMs = 0; // the longest such pause
        int jumps = 0;         // the sound timeline jumped (a packet was given up)
        // The underruns from the sound's first half second on (SoundStartMs after its first write),
        // once the speaker and the stream have settled, and the longest of them.
        int laterUnderruns = 0;
        int laterLongestDryMs = 0;
        // What was written, whenever it was: the sound's length, and the blocks that did not follow
        // the sound before them (a hole in the sound itself, however early it came).
        int writtenMs = 0;
        int gaps = 0;
    };
    static constexpr int SoundStartMs = 500;
    SoundCounts soundCounts() const;
    // Pictures of the last run left out because they were late and the one after them was due
    // already; any thread.
    int latePictures() const { return m_latePictures.load(); }

signals:
    void startedChanged();
    void presented();

protected:
    void run() override;

private:
    void videoLoop();
    void audioLoop();
    struct SoundTrack;
    // The play loop's steps, on the player's thread, over what the loop holds between turns.
    struct Play;
    // Takes the next decoded picture and sound when none waits, noting when the first came.
    void takeDecoded(Play &play);
    // An output whose played length went back to zero started again: the clock forgets its anchors.
    void followOutputRestart(Play &play, qint64 processed);
    // Starting over: drops what is behind the newest less the lead; true once it waits to start.
    bool dropBehindStretch(Play &play);
    // Starting over: leaves out a picture still behind the sound; true when it did.
    bool leavePictureBehindSound(Play &play);
    // Starts the clock, or starts it again after a start-over, when RtpStartRule says; returns
    // when to look again (ms, -1: only new input can start it).
    qint64 startClock(Play &play);
    // Writes every block of sound that is due and has room; what the turn saw of the sound.
    RtpStartOver::Turn writeSound(Play &play, qint64 buffered);
    // Leaves out pictures that are late while the one after them is due already.
    void leaveOutLatePictures(Play &play, double now);
    // Hands the waiting picture to the view when it is due and the view has room; true when it did.
    bool presentPicture(Play &play);
    // Sleeps until the waiting picture or sound may be due, or new input, a take or stop.
    void waitUntilDue(Play &play, std::uint64_t seen, double now);
    // Counts a hole in the sound's timeline, and an underrun when the first block of a turn comes to
    // an empty speaker after its sound should have run out.
    void noteSoundWritten(qint64 nowUs, qint64 bufferedUs, const AudioBlock &block, bool firstOfTurn,
                          SoundTrack &track);

    std::atomic<bool> m_started{false};
    bool m_videoOnly = false;
    // The player's start-overs after a stretch it no longer held: one line, then a count.
    BoundedLog m_log;
    std::chrono::milliseconds m_idleBound{1000};
    SoundTap m_soundTap;
    std::function<qint64()> m_clockSource;
    std::function<void()> m_undecodable;
    VolumeControl *m_volumeControl;
    AudioSpeaker *m_audioSpeaker;

    RingQueue<MediaFrame> *m_videoRing = nullptr;
    IRtpStock *m_videoStock = nullptr;
    RingQueue<Speex_Rtp_Data> *m_audioRing = nullptr;
    IRtpStock *m_audioStock = nullptr;
    int m_channels = 1;
    int m_sampleRate = 48000;
    int m_sampleFormat = 1;

    // Notified by the three rings below (every push and pop) and by stop: the decode threads sleep
    // on it while their ring is full, the player thread while it has nothing due. Declared before
    // the rings, which notify it until they are gone.
    WorkSignal m_decodedSignal;
    std::unique_ptr<RingQueue<RawVideoFrame>> m_decodedVideo;
    std::unique_ptr<RingQueue<PcmChunk>> m_decodedAudio;
    std::unique_ptr<RingQueue<RawVideoFrame>> m_presentRing;
    std::unique_ptr<H264Decoder> m_h264;
    std::unique_ptr<SpeexDecoder> m_speex;
    std::unique_ptr<AudioResample> m_resample;
    std::thread m_videoThread;
    std::thread m_audioThread;
    ThreadEndMark m_endMark; // the end of run(), seen by stop() before it frees what run() used

    std::atomic<int> m_underruns{0};
    std::atomic<int> m_longestDryMs{0};
    std::atomic<int> m_soundWaits{0};
    std::atomic<int> m_longestSoundWaitMs{0};
    std::atomic<int> m_soundJumps{0};
    std::atomic<int> m_laterUnderruns{0};
    std::atomic<int> m_laterLongestDryMs{0};
    std::atomic<qint64> m_writtenUs{0};
    std::atomic<int> m_soundGaps{0};
    std::atomic<int> m_latePictures{0};
    std::atomic<double> m_decodedEndPts{-1.0}; // where the newest decoded sound ends (ms)
};
