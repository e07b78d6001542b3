#include "media/codec/Rtp_VideoEncoder.h"

#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"
#include "net/base/WorkSignal.h"
#include "platform/ThreadPriority.h"

#include <QDebug>
#include <QRandomGenerator>

#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {

// An idle encode thread sleeps on the stream's signal, which its input's producer and the sender
// notify, so this bound is only a safety net; without a signal it looks at its rings this often.
constexpr std::chrono::microseconds VideoIdleBound{1000000};
constexpr std::chrono::microseconds VideoIdleWait{2000};
constexpr qint64 KeyFrameSpacingMs = 1000;

bool isKeyPicture(int type)
{
    return type == X264_TYPE_IDR || type == X264_TYPE_I;
}

} // namespace

Rtp_VideoEncoder::Rtp_VideoEncoder(Clock clock)
    : m_clock(std::move(clock))
{
    m_timer.start();
}

Rtp_VideoEncoder::~Rtp_VideoEncoder()
{
    stop();
}

qint64 Rtp_VideoEncoder::now() const
{
    return m_clock ? m_clock() : m_timer.elapsed();
}

void Rtp_VideoEncoder::setQueues(RingQueue<RawVideoFrame> *input, RtpPacketRing *output, WorkSignal *signal)
{
    if (m_started)
        return;
    m_input = input;
    m_output = output;
    m_signal = signal;
}

bool Rtp_VideoEncoder::openX264()
{
    const auto open = [this] {
        const int vbvMax = int(1.2 * m_bitrate);
        return m_x264.open(m_width, m_height, 25, m_keyFrameInterval, vbvMax, m_bitrate, true, X264_RC_ABR, 0);
    };
    if (m_niceSteps <= 0)
        return open();
    // x264 starts its workers in its open, and a thread starts at the priority of the thread that
    // starts it: the open runs on a short-lived thread that lowered itself first.
    bool opened = false;
    std::thread opener([&] {
        ThreadPriority::lowerCurrentThread(m_niceSteps);
        opened = open();
    });
    opener.join();
    return opened;
}

bool Rtp_VideoEncoder::start(int bitrate, int keyFrameInterval, int width, int height, int rotation, int payloadSize)
{
    if (m_started)
        return false;
    if (rotation < 0 || rotation > 5) {
        qWarning() << "encode rotation unknown" << rotation;
        return false;
    }
    const bool scaled = m_scaledWidth != 0 || m_scaledHeight != 0;
    const int scaledWidth = scaled ? m_scaledWidth : width;
    const int scaledHeight = scaled ? m_scaledHeight : height;
    if (payloadSize < 3 || payloadSize > RtpConst::MaxPayloadSize || bitrate <= 0
        || RawVideoFrame::i420Size(width, height) == 0 || RawVideoFrame::i420Size(scaledWidth, scaledHeight) == 0) {
        qWarning() << "encode start refused" << width << height << scaledWidth << scaledHeight << bitrate
                   << payloadSize;
        return false;
    }
    m_scaler.close();
    if ((scaledWidth != width || scaledHeight != height)
        && !m_scaler.open(width, height, scaledWidth, scaledHeight, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P)) {
        qWarning() << "encode scaler not built" << width << height << scaledWidth << scaledHeight;
        return false;
    }
    m_rotator.close();
    if (rotation != 0 && !m_rotator.open(scaledWidth, scaledHeight, AV_PIX_FMT_YUV420P, rotation)) {
        qWarning() << "encode rotator not built" << scaledWidth << scaledHeight << rotation;
        m_scaler.close();
        return false;
    }
    m_bitrate = bitrate;
    m_keyFrameInterval = std::max(1, keyFrameInterval);
    m_inputWidth = width;
    m_inputHeight = height;
    m_width = rotation != 0 ? m_rotator.outputWidth() : scaledWidth;
    m_height = rotation != 0 ? m_rotator.outputHeight() : scaledHeight;
    m_payloadSize = payloadSize;
    m_hadKeyFrame = false;
    m_lastKeyFrameTime = 0;
    m_keyFrameRequest = false;
    m_refreshPending = false;
    m_framesEncoded = m_keyFrames = m_refreshes = m_droppedPictures = m_keyFramesRepeated = 0;
    m_keyPicture.reset();
    m_keyUnits.clear();
    m_firstSequence = int(QRandomGenerator::global()->bounded(65535));
    m_writer.reset();
    if (m_input && !openX264()) {
        qWarning() << "encode open failed" << m_width << m_height << bitrate;
        m_scaler.close();
        m_rotator.close();
        return false;
    }
    m_started = true;
    return true;
}

void Rtp_VideoEncoder::launch(quint32 ssrc, bool withThread)
{
    if (!m_started || m_writer)
        return;
    m_writer = std::make_unique<RtpFrameWriter>(ssrc, m_payloadSize, m_firstSequence);
    if (m_input && withThread && !m_thread.joinable())
        m_thread = std::thread(&Rtp_VideoEncoder::encodeLoop, this);
}

void Rtp_VideoEncoder::stop()
{
    if (!m_started)
        return;
    m_started = false;
    qDebug() << "encode end 0";
    if (m_signal)
        m_signal->notify();
    if (m_thread.joinable())
        m_thread.join();
    m_x264.close();
    m_scaler.close();
    m_rotator.close();
    m_held.reset();
    m_keyPicture.reset();
    m_keyUnits.clear();
    m_writer.reset();
    m_log.flushAll();
}

void Rtp_VideoEncoder::encodeLoop()
{
    if (m_niceSteps > 0)
        ThreadPriority::lowerCurrentThread(m_niceSteps);
    for (;;) {
        const std::uint64_t seen = m_signal ? m_signal->generation() : 0;
        if (!m_started)
            break;
        if (encodeStep())
            continue;
        if (m_signal)
            m_signal->waitFor(seen, VideoIdleBound);
        else
            std::this_thread::sleep_for(VideoIdleWait);
    }
}

bool Rtp_VideoEncoder::encodeStep()
{
    if (!m_started || !m_writer || !m_input || !m_output || !m_output->hasRoom())
        return false;
    if (!m_held) {
        m_held.reset(m_input->pop());
        if (!m_held)
            return false;
        if (m_signal)
            m_signal->notify();
    }
    if (m_held->keyFrameWanted) {
        m_held->keyFrameWanted = 0;
        m_keyFrameRequest = true;
    }
    if (m_hadKeyFrame && m_keyFrameRequest && now() - m_lastKeyFrameTime > KeyFrameSpacingMs)
        refreshKeyFrame();
    if (!m_x264.isOpen()) {
        dropPicture("encoder closed");
        return true;
    }
    if (m_held->width != m_inputWidth || m_held->height != m_inputHeight) {
        dropPicture("size differs");
        return true;
    }
    if (m_scaler.isOpen() && !scaleHeld()) {
        dropPicture("not scaled");
        return true;
    }
    RawVideoFrame &picture = *m_held;
    // A turn keeps the byte count of the picture, so it is turned in its own buffer.
    if (m_rotator.isOpen() && !m_rotator.rotate(picture.data, picture.data)) {
        dropPicture("not turned");
        return true;
    }
    if (m_refreshPending && repeatKeyPicture()) {
        m_refreshPending = false;
        m_held.reset();
        return true;
    }
    const int count = m_x264.encode(picture.data, picture.size, qint64(picture.pts), m_refreshPending);
    if (count >= 0)
        m_refreshPending = false;
    if (count < 0) {
        m_held.reset();
        ++m_droppedPictures;
        return true;
    }
    ++m_framesEncoded;
    if (count > 0) {
        const x264_picture_t &out = m_x264.outputPicture();
        packetise(out.i_type, out.i_pts, out.i_dts, m_x264.nals(), count);
        keepKeyPicture(out.i_type, out.i_pts, out.i_dts, m_x264.nals(), count);
    } else {
        keepKeyPicture(0, 0, 0, nullptr, 0);
    }
    m_held.reset();
    return true;
}

void Rtp_VideoEncoder::keepKeyPicture(int frameKind, qint64 time, qint64 time2, const x264_nal_t *nals, int count)
{
    m_keyUnits.clear();
    // Without delay and reordering x264 hands out the picture it was given; any other picture
    // leaves nothing to send again.
    if (!isKeyPicture(frameKind) || !m_held || time != qint64(m_held->pts)) {
        m_keyPicture.reset();
        return;
    }
    m_keyUnits.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_keyUnits.emplace_back(reinterpret_cast<const char *>(nals[i].p_payload), nals[i].i_payload);
    m_keyKind = frameKind;
    m_keyDecodeOffset = time2 - time;
    m_keyPicture = std::move(m_held);
}

bool Rtp_VideoEncoder::repeatKeyPicture()
{
    const RawVideoFrame &picture = *m_held;
    if (!m_keyPicture || m_keyUnits.empty() || m_keyPicture->size != picture.size || picture.size <= 0
        || std::memcmp(m_keyPicture->data, picture.data, size_t(picture.size)) != 0)
        return false;
    std::vector<H264NalUnit> units;
    units.reserve(m_keyUnits.size());
    for (const QByteArray &bytes : m_keyUnits) {
        H264NalUnit unit;
        unit.bytes = reinterpret_cast<const unsigned char *>(bytes.constData());
        unit.length = bytes.size();
        unit.startCodeLength = H264Packer::startCodeLength(unit.bytes, unit.length);
        units.push_back(unit);
    }
    H264FrameInfo frame;
    frame.frameKind = m_keyKind;
    frame.time = qint64(picture.pts);
    frame.time2 = frame.time + m_keyDecodeOffset;
    noteKeyFrame();
    ++m_framesEncoded;
    ++m_keyFramesRepeated;
    queue(H264Packer::pack(frame, units, m_payloadSize, true), m_keyKind);
    return true;
}

bool Rtp_VideoEncoder::scaleHeld()
{
    auto scaled = std::make_unique<RawVideoFrame>(RawVideoFrame::i420Size(m_scaledWidth, m_scaledHeight));
    if (!scaled->data)
        return false;
    m_scaler.convert(m_held->data, scaled->data);
    scaled->pts = m_held->pts;
    scaled->duration = m_held->duration;
    scaled->frameNumber = m_held->frameNumber;
    scaled->width = m_scaledWidth;
    scaled->height = m_scaledHeight;
    m_held = std::move(scaled);
    return true;
}

void Rtp_VideoEncoder::dropPicture(const char *why)
{
    const int dropped = ++m_droppedPictures;
    if (dropped % 100 == 1)
        qWarning() << "encode picture dropped:" << why << m_held->width << m_held->height << "count"
                   << dropped;
    m_held.reset();
}

void Rtp_VideoEncoder::refreshKeyFrame()
{
    m_log.write("encode RefreshKeyFrame", QStringLiteral("encoder"));
    m_keyFrameRequest = false;
    ++m_refreshes;
    // The open encoder codes the next picture as an IDR picture. Closing and opening it again gave
    // the same picture but allocated every buffer and started every x264 thread anew: a still
    // desktop repeats its picture as a key frame each second, and that cost more than the rest of
    // the share together.
    m_refreshPending = true;
}

void Rtp_VideoEncoder::noteKeyFrame()
{
    m_hadKeyFrame = true;
    m_lastKeyFrameTime = now();
    ++m_keyFrames;
    m_log.write("lastKeyFrameTime", QStringLiteral("encoder"),
                QStringLiteral("%1 %2").arg(m_lastKeyFrameTime).arg(m_framesEncoded.load()));
}

void Rtp_VideoEncoder::packetise(int frameKind, qint64 time, qint64 time2, const x264_nal_t *nals, int count)
{
    if (isKeyPicture(frameKind))
        noteKeyFrame();
    H264FrameInfo frame;
    frame.frameKind = frameKind;
    frame.time = time;
    frame.time2 = time2;
    queue(H264Packer::packNals(frame, nals, count, m_payloadSize, true), frameKind);
}

bool Rtp_VideoEncoder::packFrame(int frameKind, qint64 time, qint64 time2, const std::vector<H264NalUnit> &units)
{
    if (!m_started || !m_writer || !m_output)
        return false;
    H264FrameInfo frame;
    frame.frameKind = frameKind;
    frame.time = time;
    frame.time2 = time2;
    return queue(H264Packer::pack(frame, units, m_payloadSize, true), frameKind);
}

bool Rtp_VideoEncoder::queue(H264Packer::Packets data, int frameKind)
{
    if (data.empty())
        return false;
    auto list = std::make_unique<RtpPacketList>();
    list->packets = m_writer->writeFrame(std::move(data), frameKind);
    if (list->packets.empty())
        return false;
    while (!m_output->push(list.get())) {
        const std::uint64_t seen = m_signal ? m_signal->generation() : 0;
        if (!m_started)
            return false; // the list and its packets go with it
        if (m_output->push(list.get()))
            break;
        if (m_signal)
            m_signal->waitFor(seen, VideoIdleBound);
        else
            std::this_thread::sleep_for(VideoIdleWait);
    }
    list.release();
    if (m_signal)
        m_signal->notify();
    return true;
}
