#pragma once

#include "media/codec/PcmChunk.h"
#include "media/codec/SpeexEncoder.h"
#include "media/rtp/RtpAudioWriter.h"
#include "media/rtp/RtpPacketList.h"

#include <atomic>
#include <memory>
#include <thread>

class WorkSignal;

// Turns PCM chunks into RTP audio packets for the sender: one packet per 20 ms frame, carrying the
// frame and the low-rate copy of the frame before it. An empty chunk ends a stretch of sound: the
// remainder is completed with zeros, both Speex states start over, and the next chunk's time starts
// a new timeline.
class Rtp_AudioEncoder
{
public:
    Rtp_AudioEncoder() = default;
    virtual ~Rtp_AudioEncoder();
    Rtp_AudioEncoder(const Rtp_AudioEncoder &) = delete;
    Rtp_AudioEncoder &operator=(const Rtp_AudioEncoder &) = delete;

    void setQueues(RingQueue<PcmChunk> *input, RtpAudioRing *output, WorkSignal *signal = nullptr);
    // sampleKind: FFmpeg sample format number (1 = signed 16-bit). False when started, without an
    // input ring, or when the encoder does not open for the format; the stream must not start then.
    bool start(int sampleRate = 48000, int channels = 1, int sampleKind = 1);
    // Stores the SSRC and starts the encode thread (unless withThread is false: the caller turns
    // encodeStep itself).
    void launch(quint32 ssrc, bool withThread = true);
    void stop();

    // One turn of the encode loop: false when there was nothing to do.
    bool encodeStep();

    bool isStarted() const { return m_started.load(); }
    int packetsMade() const { return m_packets.load(); }

private:
    void encodeLoop();
    void makePacket();

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_running{false};
    int m_firstSequence = 0;
    RingQueue<PcmChunk> *m_input = nullptr;
    RtpAudioRing *m_output = nullptr;
    WorkSignal *m_signal = nullptr;
    // Encode thread only, once launched.
    std::unique_ptr<SpeexEncoder> m_encoder;
    std::unique_ptr<RtpAudioWriter> m_writer;
    double m_nextTime = 0;
    bool m_timeline = false;
    // Counted on the encode thread, read by the owner while it runs.
    std::atomic<int> m_packets{0};
    std::thread m_thread;
};
