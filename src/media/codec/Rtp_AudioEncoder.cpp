#include "media/codec/Rtp_AudioEncoder.h"

#include "media/rtp/Speex_Rtp_Data.h"
#include "net/base/WorkSignal.h"

#include <QByteArray>
#include <QDebug>
#include <QRandomGenerator>

namespace {

// As the picture encoder: the stream's signal wakes the thread, the bound is a safety net.
constexpr std::chrono::microseconds AudioIdleBound{1000000};
constexpr std::chrono::microseconds AudioIdleWait{2000};
constexpr double FrameMs = 20.0;

} // namespace

Rtp_AudioEncoder::~Rtp_AudioEncoder()
{
    stop();
}

void Rtp_AudioEncoder::setQueues(RingQueue<PcmChunk> *input, RtpAudioRing *output, WorkSignal *signal)
{
    if (m_started)
        return;
    m_input = input;
    m_output = output;
    m_signal = signal;
}

bool Rtp_AudioEncoder::start(int sampleRate, int channels, int sampleKind)
{
    if (m_started || !m_input)
        return false;
    auto encoder = std::make_unique<SpeexEncoder>();
    if (!encoder->init(sampleRate, channels, sampleKind, 10, 6, true)) {
        qWarning() << "audio encode open failed" << sampleRate << channels << sampleKind;
        return false;
    }
    m_encoder = std::move(encoder);
    m_firstSequence = int(QRandomGenerator::global()->bounded(65535));
    m_writer.reset();
    m_timeline = false;
    m_nextTime = 0;
    m_packets = 0;
    m_started = true;
    return true;
}

void Rtp_AudioEncoder::launch(quint32 ssrc, bool withThread)
{
    if (!m_started || m_running)
        return;
    m_writer = std::make_unique<RtpAudioWriter>(ssrc, m_firstSequence);
    m_running = true;
    if (withThread)
        m_thread = std::thread(&Rtp_AudioEncoder::encodeLoop, this);
}

void Rtp_AudioEncoder::stop()
{
    if (!m_started)
        return;
    m_running = false;
    if (m_signal)
        m_signal->notify();
    if (m_thread.joinable())
        m_thread.join();
    m_started = false;
    m_encoder.reset();
    m_writer.reset();
}

void Rtp_AudioEncoder::encodeLoop()
{
    for (;;) {
        const std::uint64_t seen = m_signal ? m_signal->generation() : 0;
        if (!m_running)
            break;
        if (encodeStep())
            continue;
        if (m_signal)
            m_signal->waitFor(seen, AudioIdleBound);
        else
            std::this_thread::sleep_for(AudioIdleWait);
    }
}

bool Rtp_AudioEncoder::encodeStep()
{
    if (!m_running || !m_output || !m_output->hasRoom())
        return false;
    bool encoded = false;
    if (m_encoder->pendingFrames() < 1) {
        std::unique_ptr<PcmChunk> chunk(m_input->pop());
        if (!chunk)
            return false;
        if (m_signal)
            m_signal->notify();
        if (chunk->size <= 0 || !chunk->data) {
            if (m_encoder->encode(nullptr, 0, true))
                makePacket();
            m_encoder->resetStates();
            m_timeline = false;
            return true;
        }
        if (!m_timeline) {
            m_timeline = true;
            m_nextTime = chunk->pts;
        }
        encoded = m_encoder->encode(chunk->data, chunk->size, false);
    } else {
        encoded = m_encoder->encode(nullptr, 0, false);
    }
    if (encoded)
        makePacket();
    return true;
}

void Rtp_AudioEncoder::makePacket()
{
    const QByteArray high = QByteArray::fromRawData(m_encoder->highOutput(), m_encoder->highLength());
    // The writer keeps the low-rate copy until the next packet: a deep copy, the buffer is reused.
    const QByteArray low(m_encoder->lastLowOutput(), m_encoder->lastLowLength());
    std::unique_ptr<Speex_Rtp_Data> packet = m_writer->writeFrame(qint64(m_nextTime), high, low);
    m_nextTime += FrameMs;
    if (!packet)
        return;
    // Room was checked before the frame was encoded and this thread is the ring's only producer.
    if (!m_output->push(packet.get())) {
        qWarning() << "audio encode ring full";
        return;
    }
    packet.release();
    ++m_packets;
    if (m_signal)
        m_signal->notify();
}
