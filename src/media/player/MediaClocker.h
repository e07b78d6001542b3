#pragma once

#include "media/player/AudioBlock.h"

#include <QtGlobal>

#include <deque>
#include <functional>

// The media clock of one play run: it tells the play loop when an audio block may be written and
// when a picture is due, anchored on the sound that was heard while there is sound, and on the
// elapsed time otherwise. Times in ms, fields ending in Us in microseconds. One thread only.
class MediaClocker
{
public:
    // Microseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit MediaClocker(Clock clock = {});

    // Forgets the anchors and the queued sound; a started clock stays started.
    void init(int sampleRate);
    void start(double positionMs);
    // Runs on from positionMs from now, with no anchor and no queued block: a play that picks up
    // again after a stretch it no longer holds. The sound written before stays counted, so that the
    // output's played length keeps matching it.
    void restartAt(double positionMs);
    bool isStarted() const { return m_base >= 0.0; }
    void pause();
    void resume();
    bool isPaused() const { return m_pauseStartUs >= 0; }

    // Whether a picture shown more than 10 ms late sets the clock back to it (the default): a
    // stream that arrives late is followed. Off, the clock keeps its time and the owner drops the
    // pictures it can no longer show in time.
    void setLatePicturesSetBack(bool on) { m_latePicturesSetBack = on; }

    double position(qint64 playedUs);
    // 0: not yet; 1: accepted; 2: accepted and the video anchor was dropped.
    int audioDue(const AudioBlock &block);
    // 0: not yet; 1: show; 2: show, and video takes the clock over from the sound.
    int videoDue(double pts);
    double audioTime();
    // No sound comes after what was queued (the media's sound has ended).
    void soundEnded();

    // Inspection for the owner's logs and for tests.
    double elapsed() const;
    bool hasAudioAnchor() const { return m_audioAnchorTime >= 0; }
    bool hasVideoAnchor() const { return m_videoAnchorTime >= 0; }
    double queuedEndPts() const { return m_queuedEndPts; }
    qint64 queuedUs() const { return m_queuedUs; }
    int blockCount() const { return int(m_blocks.size()); }

    // Beyond the length of the sound it holds, how long an output that stopped taking sound after
    // the last sound stands still before the clock runs on without it.
    static constexpr double StoodStillMs = 100.0;

private:
    qint64 nowUs() const;
    double videoClock(double e) const;
    void setVideoAnchor(double e, double position);
    void dropVideoAnchor();
    void followHeardSound(double e, double heard);

    Clock m_clock;
    int m_sampleRate = 48000;
    double m_base = -1.0;
    qint64 m_startUs = 0;
    qint64 m_pauseStartUs = -1;
    qint64 m_pausedTotalUs = 0;

    double m_audioAnchorTime = -1;
    qint64 m_playedAtAnchor = 0;
    double m_anchorPts = 0.0;

    qint64 m_totalSamples = 0;
    qint64 m_queuedUs = 0;
    double m_queuedEndPts = 0.0;
    qint64 m_lastPlayedUs = 0;
    qint64 m_consumedUs = 0;
    bool m_heardSinceAnchor = false; // sound was heard since the audio anchor
    bool m_soundEnded = false;
    double m_playedMovedAt = 0; // elapsed ms when the played length last changed
    std::deque<AudioBlock> m_blocks; // oldest first

    double m_videoAnchorTime = -1;
    double m_videoAnchorPosition = -1.0;

    bool m_latePicturesSetBack = true;

    double m_lastShownTime = -1;
    double m_lastShownPts = -1.0;
};
