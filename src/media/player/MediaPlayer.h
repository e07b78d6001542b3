#pragma once

#include "media/player/AVFileReader.h"
#include "media/player/AudioBlock.h"
#include "media/player/MediaClocker.h"
#include "media/audio/Audio_Adaptor.h"
#include "net/base/RingQueue.h"
#include "net/base/WorkSignal.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct AVPacket;
class AudioSpeaker;
class IMediaObserver;
class PcmChunk;
class RawVideoFrame;
class VolumeControl;

// Plays one media file or network stream: a read thread demultiplexes through an AVFileReader and
// decodes the sound at once, a picture thread decodes the pictures it hands over, the player's own
// thread paces the sound into its AudioSpeaker and the pictures into a one-picture presentation
// queue, kept in step by a MediaClocker. The sound never waits for the pictures' decode: on a
// busy PC the picture thread sheds pictures that are late for their time, and the reading drops
// the picture packets waiting for it rather than let the sound run short. Public operations run
// on the GUI thread; `presented` is emitted on the play thread.
class MediaPlayer : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool inited READ inited NOTIFY initedChanged)
    Q_PROPERTY(bool opened READ opened NOTIFY openedChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(bool prepared READ prepared NOTIFY preparedChanged)
    Q_PROPERTY(bool readError READ readError NOTIFY readErrorChanged)
    Q_PROPERTY(qlonglong totalTime READ totalTime NOTIFY totalTimeChanged)
    Q_PROPERTY(qlonglong currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(uint videoWidth READ videoWidth NOTIFY videoWidthChanged)
    Q_PROPERTY(uint videoHeight READ videoHeight NOTIFY videoHeightChanged)
    Q_PROPERTY(QString fileUri READ fileUri NOTIFY fileUriChanged)
    Q_PROPERTY(int ratePercent READ ratePercent NOTIFY ratePercentChanged)
    Q_PROPERTY(VolumeControl *volumeControl READ volumeControl CONSTANT)
    Q_PROPERTY(AudioSpeaker *audioSpeaker READ audioSpeaker CONSTANT)
public:
    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

    static QStringList audioFileSuffixes();
    static QStringList videoFileSuffixes();

    bool inited() const { return m_inited.load(); }
    bool opened() const { return m_opened.load(); }
    bool isPlaying() const { return m_isPlaying.load(); }
    bool paused() const { return m_paused.load(); }
    bool prepared() const { return m_prepared.load(); }
    bool readError() const { return m_readError.load(); }
    qlonglong totalTime() const { return m_totalTime.load(); }
    qlonglong currentTime() const { return m_currentTime.load(); }
    uint videoWidth() const { return m_videoWidth; }
    uint videoHeight() const { return m_videoHeight; }
    QString fileUri() const { return m_fileUri; }
    int ratePercent() const { return 100; }
    VolumeControl *volumeControl() const { return m_volumeControl; }
    AudioSpeaker *audioSpeaker() const { return m_audioSpeaker; }

    void setMediaObserver(IMediaObserver *observer);
    // A clock source for the play runs' media clocks (microseconds, monotonic); tests step it.
    void setClockSource(MediaClocker::Clock clock) { m_clockSource = std::move(clock); }
    // The longest the read and play threads sleep when nothing notifies them; while not playing.
    // Tests set it long, so that a missed wake shows as a stalled play.
    void setIdleBound(std::chrono::milliseconds bound) { m_idleBound = bound; }
    // Paces the play by the monotonic clock instead of the sound output, from the next play run
    // on. The output and the presentation queue are then monitors: sound and pictures are due by
    // their time and go to the observer whether this machine takes them or not; sound the output
    // has no room for is not heard here, a picture due while two still wait is not shown here.
    // For an observer that sends what it gets on, whose receivers must not wait while this
    // machine's own output stalls (an underrun under load waits for the sound server to start it
    // again) or its GUI thread is busy.
    void setSteadyPace(bool on) { m_steadyPace = on; }
    bool steadyPace() const { return m_steadyPace.load(); }
    // In steady pace, since the last open: sound blocks the output had no room for, and pictures
    // that were due while the two before them still waited to be taken (`takeFrame`).
    int soundDroppedHere() const { return m_soundDroppedHere.load(); }
    int picturesDroppedHere() const { return m_picturesDroppedHere.load(); }
    // In a file's play paced by its output, since the last open: pictures not shown because the
    // one after them was already due (the play had fallen behind its clock).
    int picturesDroppedLate() const { return m_picturesDroppedLate.load(); }
    // Since the last open: pictures the picture thread handed to the play loop (not those a seek
    // skips). What is dropped as late depends on what was decoded by then: a test waits on this
    // for the decoder rather than racing it.
    int picturesDecoded() const { return m_picturesDecoded.load(); }
    // Since the last open: pictures left out because they were late: packets the picture thread
    // passed over up to the next key picture, packets the reading dropped from the full queue so
    // that the sound could be read on, and pictures the decoder left out as unreferenced (those
    // are counted once the decoder has given all it holds: when it starts afresh after packets
    // were left out, and at the end of the input).
    int picturesShed() const { return m_picturesShed.load(); }
    // Called on the picture thread before it decodes a picture packet (not one it passes over),
    // with the time the packet's picture is shown at (ms); from the next play run on. Tests hold
    // it to stand for a picture decode that gets no CPU.
    void setPictureDecodeHook(std::function<void(double)> hook) { m_pictureDecodeHook = std::move(hook); }
    // A seek while the player is stopped (after the end, say) shows the picture at the new place,
    // as a seek while paused does, once the player has played since it was opened; otherwise such
    // a seek moves only the time. For owners whose view keeps the last picture after the end.
    void setStillOnStoppedSeek(bool on) { m_stillOnStoppedSeek = on; }

    Q_INVOKABLE void open(const QString &uri, int streamBufferBytes, bool audio, int channels, int sampleRate,
                          int sampleFormat, bool video, bool hardwareDecode, int maxWidth, int maxHeight,
                          int pixelFormat);
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void seek(qint64 ms);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void close();
    // The waiting picture, or null; the caller owns it.
    RawVideoFrame *takeFrame() { return m_presentQueue.pop(); }

signals:
    void initedChanged();
    void openedChanged();
    void isPlayingChanged();
    void pausedChanged();
    void preparedChanged();
    void readErrorChanged();
    void fileUriChanged();
    void totalTimeChanged();
    void currentTimeChanged();
    void videoWidthChanged();
    void videoHeightChanged();
    void ratePercentChanged();
    void presented();
    void openFinished();
    void playFinished();

public slots:
    void onFinished();

protected:
    void run() override;

private:
    struct RunState;

    void openRun();
    void playRun();
    // Stopped: decodes from the place currentTime says to the picture shown there and presents it.
    void stillRun();
    // The read thread: demultiplexes, decodes the sound and hands the picture packets on.
    void readLoop();
    // The picture thread: decodes the picture packets into pictures for the play loop.
    void pictureLoop(const std::function<void(double)> &hook);
    // Reading ran into a full picture packet queue: false when it may wait for room; true when
    // it dropped the waiting packets instead (the sound it read is short of the clock and the
    // pictures waiting are late).
    // The packets after them up to a key one are dropped as they are read (dropToKey).
    bool shedWaitingPictures(bool soundNeeded, double soundReadMs, bool &dropToKey);
    // Ends the read and picture threads of a play run and frees what they left.
    void endReading();
    // Both threads call it as their side (sound, pictures) has what the play needs to start.
    void prerolled(std::atomic<bool> &side);
    // One pass of the play loop; false ends the run.
    bool playPass(MediaClocker &clock, RunState &s);
    // The next decoded sound chunk into s when it holds none and one waits.
    void takeAudio(RunState &s);
    // The same for the next decoded picture.
    void takeVideo(RunState &s);
    // Paused before the run showed a picture: its first picture goes to the presentation queue.
    void showStill(RunState &s);
    // Drops the held picture while the one after it is decoded and due at now as well; a late
    // picture with no newer one decoded yet is shown.
    void dropLatePictures(RunState &s, double now);
    // The time reported for a picture that is handed out.
    void reportPicture(double pts);
    void idleWait(std::uint64_t seen, RunState &s, double now);
    void keepAlive(RunState &s, qint64 x);
    // Until keepAlive with an x that runs on with time has something to send, -1 when never.
    qint64 keepAliveDueMs(const RunState &s, qint64 x) const;
    void startPlay();
    void clearQueues();
    void endThread();
    void connectFinished();
    void disconnectFinished();
    // Starts the player's thread on the next run number (see m_runStarted).
    void startRun();
    void signalReady();

    void setFlag(std::atomic<bool> &flag, bool value, void (MediaPlayer::*signal)());
    void setCurrentTime(qint64 ms);

    VolumeControl *m_volumeControl;
    AudioSpeaker *m_audioSpeaker;
    IMediaObserver *m_observer = nullptr;
    std::chrono::milliseconds m_idleBound{1000};
    MediaClocker::Clock m_clockSource;

    QString m_fileUri;
    AVFileReader::OpenParameters m_parameters;
    AVFileReader m_reader;
    Audio_Adaptor m_adaptor; // the play thread's, opened around each run
    bool m_readerMoved = false; // the play thread's: the reader has read since it was opened or seeked
    bool m_stillOnStoppedSeek = false; // the GUI thread's
    // Set by a seek while stopped before it starts the thread for a still run; cleared by the run
    // when done and by endThread, which ends a still run early.
    std::atomic<bool> m_stillWanted{false};
    // The place a run seeked the reader to (ms), or below any time; set before its read and
    // picture threads start, which skip what comes before the picture and sound current there.
    double m_skipBefore = 0;

    std::atomic<bool> m_inited{false};
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_isPlaying{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_prepared{false};
    std::atomic<bool> m_readError{false};
    std::atomic<bool> m_steadyPace{false};
    std::atomic<int> m_soundDroppedHere{0};
    std::atomic<int> m_picturesDroppedHere{0};
    std::atomic<int> m_picturesDroppedLate{0};
    std::atomic<int> m_picturesDecoded{0};
    std::atomic<int> m_picturesShed{0};
    std::function<void(double)> m_pictureDecodeHook; // the GUI thread's while no play runs
    std::atomic<qint64> m_totalTime{0};
    std::atomic<qint64> m_currentTime{0};
    uint m_videoWidth = 0;
    uint m_videoHeight = 0;
    std::atomic<qint64> m_seekBase{0};
    std::atomic<qint64> m_timelineOffset{0};
    int m_audioPreroll = 0;
    int m_videoPreroll = 0;

    // Notified by the read and picture threads when they queued something, by the picture thread
    // when it took a packet, by the play loop when it took something, by the view taking a picture
    // (the presentation queue's signal), and by play, pause and stop: the three threads sleep on
    // it when they have nothing to do. Declared before the queues, which notify it until they are
    // gone.
    WorkSignal m_ringSignal;
    // Pictures (from the picture thread) and chunks (from the read thread) on their way to the play
    // loop; a null item marks the end of its stream.
    SpscRing<RawVideoFrame *> m_decodedVideo;
    SpscRing<PcmChunk *> m_decodedAudio;
    RingQueue<RawVideoFrame> m_presentQueue;

    // Picture packets on their way from the read thread to the picture thread, oldest first; a
    // null packet marks the end of the input.
    struct PicturePacket
    {
        AVPacket *packet = nullptr;
        double ms = 0;        // the time its picture is shown at, NaN when unknown
        bool key = false;
        bool restart = false; // the decoder starts afresh with it (packets before it were dropped)
    };
    std::mutex m_picturePacketsMutex; // guards m_picturePackets and m_picturePacketBytes
    std::deque<PicturePacket> m_picturePackets;
    qint64 m_picturePacketBytes = 0;
    int m_picturePacketsMost = 0; // the queue's bound in packets; the play thread's, set before a run

    // The play clock's time (ms) as the play loop last read it, for the reading and picture
    // threads to judge how late the pictures are; below any time until the clock has started.
    std::atomic<double> m_clockMs{-1e18};
    // What each side of a play run has decoded covers the play's start (or can cover no more).
    std::atomic<bool> m_soundPrerolled{false};
    std::atomic<bool> m_picturesPrerolled{false};

    std::thread m_readThread;
    std::thread m_pictureThread;
    std::atomic<bool> m_readRunning{false};

    // Held by the player's thread through each run (open or play), whose read and picture threads
    // are joined before it lets go: the next run takes it first, and endThread takes it once the
    // thread has ended, so each sees all the reader's and decoders' state that the run and its read
    // and picture threads left.
    std::mutex m_runMutex;

    // Guards m_readySignalled; the play thread waits on it for the preroll.
    std::mutex m_readyMutex;
    std::condition_variable m_readyWait;
    bool m_readySignalled = false;

    QMetaObject::Connection m_finishedConnection;

    // The runs of the player's thread are numbered as the GUI thread starts them. The thread takes
    // its run's number as it begins and gives it back as its finished signal goes out, after
    // everything of the run (the release makes what the run left seen by onFinished, which
    // acquires). onFinished acts on the end of the run started last, and once: a finished signal
    // of an earlier run that is delivered after a later run started must not read or act on what
    // the later run is still making (a run the caller ended with stop or seek is marked acted on).
    std::atomic<quint64> m_runStarted{0};
    std::atomic<quint64> m_runOfThread{0};
    std::atomic<quint64> m_runEnded{0};
    quint64 m_runActedOn = 0; // the GUI thread's
};
