#pragma once

#include "media/stream/DecodedFrame.h"
#include "net/base/BoundedLog.h"
#include "net/base/RingQueue.h"
#include "net/base/ThreadEndMark.h"
#include "net/base/WorkSignal.h"

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class H264Decoder;
class MediaFrame;

// Shows a picture-only stream as fast as it decodes: a decode thread turns the received access
// units into I420 pictures, the presenter's own thread moves each into a one-picture presentation
// ring and emits `presented`. The receiver takes it with takeFrame and keeps it until the next one
// was shown. A key frame that repeats the unit decoded just before it (a still desktop's key frame,
// sent again each second) is shown again from the decoder's picture without decoding it. A unit
// that does not decode is told to the owner (`setUndecodable`): the pictures after it are damaged
// until the next key frame.
class ScreenSharePresenter : public QThread
{
    Q_OBJECT
    Q_PROPERTY(uint videoWidth READ videoWidth NOTIFY videoWidthChanged)
    Q_PROPERTY(uint videoHeight READ videoHeight NOTIFY videoHeightChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    static constexpr int DecodedCapacity = 300;
    static constexpr int PresentCapacity = 2;

    ScreenSharePresenter();
    // Stopped first by the owner; frees the frames still queued, never the input ring.
    ~ScreenSharePresenter() override;

    uint videoWidth() const { return 0; }
    uint videoHeight() const { return 0; }
    bool started() const { return m_started.load(); }

    // The ring stays the caller's; the presenter takes units from it until stop.
    void start(RingQueue<MediaFrame> *frameRing);
    void stop();
    // The longest a thread of the presenter sleeps when nothing notifies it; before start. Tests
    // set it long, so that a missed wake shows as a stalled picture.
    void setIdleBound(std::chrono::milliseconds bound) { m_idleBound = bound; }
    // Called on the decode thread for every unit that does not decode; before start.
    void setUndecodable(std::function<void()> undecodable) { m_undecodable = std::move(undecodable); }
    DecodedFrame *takeFrame() { return m_presentRing.pop(); }
    // Key frames shown again from the decoder's picture instead of decoded anew.
    int keyFramesAgain() const { return m_keyFramesAgain.load(); }

signals:
    void videoWidthChanged();
    void videoHeightChanged();
    void startedChanged();
    void presented();

protected:
    void run() override;

private:
    void decodeLoop();

    std::atomic<bool> m_started{false};
    std::chrono::milliseconds m_idleBound{1000};
    std::function<void()> m_undecodable;
    RingQueue<MediaFrame> *m_input = nullptr;
    std::unique_ptr<H264Decoder> m_decoder;
    // Decode thread: the last unit decoded when it was a key frame (empty otherwise).
    QByteArray m_lastKey;
    std::atomic<int> m_keyFramesAgain{0};
    // Key frames come every second from a still desktop, failed units with every damaged frame: a
    // line per kind, then a count.
    BoundedLog m_log;
    std::thread m_decodeThread;
    ThreadEndMark m_endMark; // the end of run(), seen by stop() before it empties the rings
    // Notified by both rings below (every push and pop) and by stop: the decode thread sleeps on it
    // while the decoded ring is full, the presenting thread while it has nothing to move. Declared
    // before the rings, which notify it until they are gone.
    WorkSignal m_signal;
    RingQueue<DecodedFrame> m_decodedRing;
    RingQueue<DecodedFrame> m_presentRing;
};
