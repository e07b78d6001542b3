#include "media/player/MediaClocker.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {

qint64 monotonicUs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.nsecsElapsed() / 1000;
}

} // namespace

MediaClocker::MediaClocker(Clock clock) : m_clock(std::move(clock)) {}

qint64 MediaClocker::nowUs() const
{
    return m_clock ? m_clock() : monotonicUs();
}

void MediaClocker::init(int sampleRate)
{
    m_sampleRate = sampleRate > 0 ? sampleRate : 48000;
    m_pauseStartUs = -1;
    m_pausedTotalUs = 0;
    m_lastPlayedUs = 0;
    m_audioAnchorTime = -1;
    m_playedAtAnchor = 0;
    m_anchorPts = 0.0;
    m_queuedEndPts = 0.0;
    m_totalSamples = 0;
    m_queuedUs = 0;
    m_blocks.clear();
    m_consumedUs = 0;
    m_heardSinceAnchor = false;
    m_soundEnded = false;
    m_playedMovedAt = 0;
    dropVideoAnchor();
    m_lastShownTime = -1;
    m_lastShownPts = -1.0;
}

void MediaClocker::start(double positionMs)
{
    m_base = positionMs;
    m_startUs = nowUs();
    m_pausedTotalUs = 0;
    m_pauseStartUs = -1;
}

void MediaClocker::restartAt(double positionMs)
{
    start(positionMs);
    m_audioAnchorTime = -1;
    m_blocks.clear();
    m_consumedUs = 0;
    m_heardSinceAnchor = false;
    m_playedMovedAt = 0;
    dropVideoAnchor();
    m_lastShownTime = -1;
    m_lastShownPts = -1.0;
}

void MediaClocker::pause()
{
    if (m_pauseStartUs < 0)
        m_pauseStartUs = nowUs();
}

void MediaClocker::resume()
{
    if (m_pauseStartUs < 0)
        return;
    m_pausedTotalUs += nowUs() - m_pauseStartUs;
    m_pauseStartUs = -1;
}

double MediaClocker::elapsed() const
{
    const qint64 at = m_pauseStartUs >= 0 ? m_pauseStartUs : nowUs();
    return double(at - m_startUs - m_pausedTotalUs) / 1000.0;
}

double MediaClocker::videoClock(double e) const
{
    return hasVideoAnchor() ? (e - m_videoAnchorTime) + m_videoAnchorPosition : e + m_base;
}

void MediaClocker::setVideoAnchor(double e, double position)
{
    m_videoAnchorTime = e;
    m_videoAnchorPosition = position;
}

void MediaClocker::dropVideoAnchor()
{
    m_videoAnchorTime = -1;
    m_videoAnchorPosition = 0.0;
}

double MediaClocker::position(qint64 playedUs)
{
    const double e = elapsed();
    if (playedUs <= 0 || playedUs >= m_lastPlayedUs) {
        if (playedUs != m_lastPlayedUs)
            m_playedMovedAt = e;
        m_lastPlayedUs = playedUs;
    }
    if (hasVideoAnchor())
        return videoClock(e);
    if (hasAudioAnchor())
        return audioTime();
    return e + m_base;
}

double MediaClocker::audioTime()
{
    const double e = elapsed();
    const bool drained = (m_lastPlayedUs >= 0 && std::llabs(m_queuedUs - m_lastPlayedUs) < 10)
        || (m_lastPlayedUs <= 0 && m_queuedUs == 0);
    if (drained) {
        // Everything queued was heard: sound written from here on counts as heard only as it plays,
        // not at once against what was played before it.
        m_blocks.clear();
        m_consumedUs = m_queuedUs - m_playedAtAnchor;
        return (e - m_audioAnchorTime) - double(m_queuedUs - m_playedAtAnchor) / 1000.0 + m_queuedEndPts;
    }
    if (m_lastPlayedUs < 0)
        return m_anchorPts;
    const qint64 played = m_lastPlayedUs - m_playedAtAnchor;
    // Nothing heard since the anchor, nor of the sound queued before it: the device may wait for
    // more sound before it starts, and a block after a gap waits on this time, so it runs on
    // elapsed time from the anchor.
    if (played <= 0 && m_consumedUs >= 0)
        return m_anchorPts + (e - m_audioAnchorTime);
    while (!m_blocks.empty() && m_consumedUs + m_blocks.front().durationUs <= played) {
        m_consumedUs += m_blocks.front().durationUs;
        m_blocks.pop_front();
    }
    const double heard = m_blocks.empty()
        ? m_queuedEndPts
        : m_blocks.front().pts + double(std::max<qint64>(0, played - m_consumedUs)) / 1000.0;
    followHeardSound(e, heard);
    // After the last sound an output may keep what it holds for ever: one that ran dry waits for a
    // fuller buffer before it plays again, and at the end of the media none comes. Once it has
    // stood still for longer than that sound lasts, it no longer holds the clock, which runs on
    // from the heard position, or the play would never reach its end.
    if (m_soundEnded && !m_blocks.empty()) {
        const double stoodFrom = m_playedMovedAt + double(m_queuedUs - m_lastPlayedUs) / 1000.0 + StoodStillMs;
        if (e > stoodFrom)
            return heard + (e - stoodFrom);
    }
    return heard;
}

void MediaClocker::followHeardSound(double e, double heard)
{
    // A picture ahead of the heard sound is shown on the elapsed clock (videoDue), which runs from
    // the start of the play, not from the sound: a device that starts late (a sound server waiting
    // for a fuller buffer, an output waking up) or anchored sound that came late would leave it,
    // and the pictures with it, that far ahead of the sound for the rest of the play. When the
    // sound of an anchor is first heard, the elapsed clock is set back to it.
    if (m_heardSinceAnchor)
        return;
    m_heardSinceAnchor = true;
    if (videoClock(e) <= heard)
        return;
    m_base = heard - e;
    dropVideoAnchor();
}

void MediaClocker::soundEnded()
{
    m_soundEnded = true;
}

int MediaClocker::audioDue(const AudioBlock &block)
{
    const double e = elapsed();
    bool newAnchor = false;
    if (hasAudioAnchor()) {
        if (std::abs(m_queuedEndPts - block.pts) < 3) {
            // contiguous: written back to back without asking the clock
        } else if (audioTime() >= block.pts) {
            newAnchor = true;
        } else {
            return 0;
        }
    } else if (videoClock(e) >= block.pts) {
        newAnchor = true;
    } else {
        return 0;
    }
    if (newAnchor) {
        const qint64 playedNow = std::max<qint64>(0, m_lastPlayedUs);
        // Sound queued before this block and not yet heard plays first: its heard part is counted
        // from the new anchor on (a negative consumed length: heard before the anchor).
        if (!m_blocks.empty())
            m_consumedUs -= playedNow - m_playedAtAnchor;
        else
            m_consumedUs = 0;
        m_anchorPts = block.pts;
        m_playedAtAnchor = playedNow;
        m_audioAnchorTime = e;
        m_heardSinceAnchor = false;
    }
    m_blocks.push_back(block);
    m_queuedEndPts = block.pts + double(block.samples) * 1000.0 / m_sampleRate;
    m_totalSamples += block.samples;
    m_queuedUs = m_totalSamples * 1000000 / m_sampleRate;
    if (hasVideoAnchor()) {
        dropVideoAnchor();
        return 2;
    }
    return 1;
}

int MediaClocker::videoDue(double pts)
{
    const double e = elapsed();
    if (hasAudioAnchor()) {
        const double h = audioTime();
        const double g = m_queuedEndPts;
        if (pts < g && pts < h) {
            m_lastShownTime = e;
            m_lastShownPts = pts;
            return 1;
        }
        if (pts > g && pts <= h) {
            setVideoAnchor(e, pts);
            m_audioAnchorTime = -1;
            m_lastShownTime = e;
            m_lastShownPts = pts;
            return 2;
        }
        if (e - m_lastShownTime <= pts - m_lastShownPts)
            return 0;
    }
    const double m = videoClock(e);
    if (m < pts)
        return 0;
    if ((m_latePicturesSetBack && m - pts > 10) || !hasVideoAnchor())
        setVideoAnchor(e, pts);
    m_lastShownTime = e;
    m_lastShownPts = pts;
    return 1;
}
