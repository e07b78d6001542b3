#pragma once

#include "media/codec/RawVideoFrame.h"
#include "media/camera/VideoRotator.h"
#include "media/capture/PixelConverter.h"
#include "media/codec/X264Encoder.h"
#include "media/rtp/H264Packer.h"
#include "media/rtp/RtpPacketList.h"
#include "media/rtp/RtpFrameWriter.h"
#include "net/base/BoundedLog.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class WorkSignal;

// Turns the raw I420 pictures of a capture source into RTP packet lists for the sender: x264, the
// H.264 packetiser, then the frame's parity packets. A key frame is made on request, at most once a
// second: x264 codes the next picture as an IDR picture. A key frame wanted for the very picture
// x264 last coded as an IDR picture (a still desktop repeats its picture each second) is that IDR
// picture's coded units sent again: the receivers decode the same picture, and both ends keep the
// same reference for the pictures that follow.
class Rtp_VideoEncoder
{
public:
    // Milliseconds of a monotonic clock; the default is the encoder's own elapsed timer.
    using Clock = std::function<qint64()>;

    explicit Rtp_VideoEncoder(Clock clock = {});
    virtual ~Rtp_VideoEncoder();
    Rtp_VideoEncoder(const Rtp_VideoEncoder &) = delete;
    Rtp_VideoEncoder &operator=(const Rtp_VideoEncoder &) = delete;

    // Before start only. The signal (optional) is notified when a list is queued and waited on when
    // idle; the producer of the input ring may notify it too.
    void setQueues(RingQueue<RawVideoFrame> *input, RtpPacketRing *output, WorkSignal *signal = nullptr);
    // Before start only: the encoder's threads (its encode thread and x264's workers) run `steps`
    // nice steps below the thread that starts and launches it, so that on a busy machine the
    // encoding waits rather than the work that must keep time (a player's reading and sound). 0, the
    // default, leaves them at that thread's priority.
    void setNiceSteps(int steps) { m_niceSteps = steps; }
    // Before start only: the pictures are scaled to width x height (positive and even) on the
    // encode thread before they are turned and coded; 0 x 0, the default, codes them at their own
    // size.
    void setScaledSize(int width, int height)
    {
        m_scaledWidth = width;
        m_scaledHeight = height;
    }

    // False when started, a size or the payload size cannot be used, the rotation is none of the
    // VideoRotator's types 0 to 5 or its rotator cannot be built, or x264 does not open; the encoder
    // then stays stopped and the stream must not start. With a rotation every picture is turned
    // before it is coded, and the coded size is the turned one (outputWidth, outputHeight).
    bool start(int bitrate, int keyFrameInterval, int width, int height, int rotation, int payloadSize);
    // Stores the SSRC and, with an input ring, starts the encode thread (unless withThread is false:
    // the caller then turns encodeStep itself).
    void launch(quint32 ssrc, bool withThread = true);
    void requestKeyFrame() { m_keyFrameRequest = true; }
    // Packetises a frame that another encoder made (kind: its picture type, 1 IDR, 2 I). False when
    // not launched or nothing could be queued.
    bool packFrame(int frameKind, qint64 time, qint64 time2, const std::vector<H264NalUnit> &units);
    void stop();

    // One turn of the encode loop: false when there was nothing to do (no room or no picture).
    bool encodeStep();

    bool isStarted() const { return m_started.load(); }
    int outputWidth() const { return m_width; }
    int outputHeight() const { return m_height; }
    int framesEncoded() const { return m_framesEncoded.load(); }
    int keyFrames() const { return m_keyFrames.load(); }
    int refreshes() const { return m_refreshes.load(); }
    int droppedPictures() const { return m_droppedPictures.load(); }
    // Key frames sent again from the last IDR picture's units instead of coded anew.
    int keyFramesRepeated() const { return m_keyFramesRepeated.load(); }
    const X264Encoder &x264() const { return m_x264; }

private:
    qint64 now() const;
    bool openX264();
    void encodeLoop();
    void refreshKeyFrame();
    // A key frame goes out now: the next refresh waits a second from here.
    void noteKeyFrame();
    void packetise(int frameKind, qint64 time, qint64 time2, const x264_nal_t *nals, int count);
    bool queue(H264Packer::Packets data, int frameKind);
    void dropPicture(const char *why);
    // Replaces the held picture by its copy at the scaled size; false when there was no memory.
    bool scaleHeld();
    // After x264 coded the held picture: keeps it and its units when it is an IDR picture, else
    // forgets the last one (x264's reference moved on).
    void keepKeyPicture(int frameKind, qint64 time, qint64 time2, const x264_nal_t *nals, int count);
    // Sends the kept IDR picture's units again as the held picture when the two are the same
    // picture; false when they are not (or none is kept).
    bool repeatKeyPicture();

    Clock m_clock;
    QElapsedTimer m_timer;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_keyFrameRequest{false};
    int m_bitrate = 0;
    int m_keyFrameInterval = 1000;
    // The pictures' size, the size they are scaled to (0 x 0: not scaled), and the coded size (the
    // scaled one unless a rotation turns it).
    int m_inputWidth = 0;
    int m_inputHeight = 0;
    int m_scaledWidth = 0;
    int m_scaledHeight = 0;
    int m_width = 0;
    int m_height = 0;
    int m_payloadSize = 0;
    int m_niceSteps = 0;
    int m_firstSequence = 0;
    bool m_hadKeyFrame = false;
    // A refresh is due: the next picture coded is an IDR picture.
    bool m_refreshPending = false;
    qint64 m_lastKeyFrameTime = 0;
    // Counted on the encoding thread, read from others.
    std::atomic<int> m_framesEncoded{0};
    std::atomic<int> m_keyFrames{0};
    std::atomic<int> m_refreshes{0};
    std::atomic<int> m_droppedPictures{0};
    std::atomic<int> m_keyFramesRepeated{0};

    RingQueue<RawVideoFrame> *m_input = nullptr;
    RtpPacketRing *m_output = nullptr;
    WorkSignal *m_signal = nullptr;
    // Opened by start, used by the encode thread once launched, closed after it stopped.
    PixelConverter m_scaler;
    VideoRotator m_rotator;
    // Encode thread only, once launched.
    X264Encoder m_x264;
    std::unique_ptr<RtpFrameWriter> m_writer;
    std::unique_ptr<RawVideoFrame> m_held;
    // The last picture x264 coded, when it was an IDR picture (turned as it was coded), and its
    // units with their decoding time's offset: what a key frame for the same picture sends again.
    std::unique_ptr<RawVideoFrame> m_keyPicture;
    std::vector<QByteArray> m_keyUnits;
    int m_keyKind = 0;
    qint64 m_keyDecodeOffset = 0;
    std::thread m_thread;
    // Key frames come as often as once a second (a still desktop's refresh): a line, then a count.
    BoundedLog m_log;
};
