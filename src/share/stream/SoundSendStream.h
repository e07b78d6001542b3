#pragma once

#include "media/codec/PcmChunk.h"
#include "media/rtp/RtpPacketList.h"
#include "net/base/RingQueue.h"

#include <QtGlobal>

#include <memory>

class Rtp_AudioEncoder;
class Rtp_AudioStock;
class WorkSignal;

// The sound beside a picture stream: the Speex encoder turns the PCM that a player hands over into
// RTP packets, which the picture stream's sender sends, each at once and never behind a picture,
// and keeps in this end's store, from which the stream's retransmission server answers
// (VideoSendStream::Config::sound; the stream stamps its SSRC on them when it launches, and stops
// this end when it stops). The feature starts this end before the stream. GUI thread, but for
// offer and endStretch, which the player's play thread calls while the stream runs.
class SoundSendStream
{
public:
    // The player hands its sound over as fast as its speaker takes it: the speaker's whole buffer
    // at the start and after every stall, in slices of a few milliseconds. The ring holds a few
    // seconds of such slices, so a burst is encoded late rather than lost.
    static constexpr int PcmRingSlots = 512;
    static constexpr int PacketRingSlots = 3;

    SoundSendStream();
    ~SoundSendStream();
    SoundSendStream(const SoundSendStream &) = delete;
    SoundSendStream &operator=(const SoundSendStream &) = delete;

    // The format of what offer gets; sampleKind is FFmpeg's sample format number (1 16-bit, 3 float).
    // `signal` is the picture stream's: the encoder waits on it for sound and wakes the sender with
    // every packet. False, with nothing left running, when started already or when the encoder
    // does not open for the format.
    bool start(int sampleRate, int channels, int sampleKind, WorkSignal *signal);
    // The encoder stamps its packets with `ssrc` from now on (the picture stream's launch).
    void launch(quint32 ssrc);
    // The picture stream's stop calls it once its sender and server no longer use the store or
    // the ring; without a stream, the owner does.
    void stop();
    bool isStarted() const { return m_started; }

    // Play thread: queues a copy of `length` bytes of sound that starts at pts (ms) for the
    // encoder; false when the ring had no room (the sound is dropped).
    bool offer(const unsigned char *data, int length, double pts);
    // Play thread: the sound paused; the encoder completes its last frame with silence and the
    // next sound starts a new timeline.
    void endStretch();

    Rtp_AudioEncoder *encoder() const { return m_encoder.get(); }
    Rtp_AudioStock *store() const { return m_store.get(); }
    RtpAudioRing *packets() const { return m_packets.get(); }

private:
    void release();

    bool m_started = false;
    WorkSignal *m_signal = nullptr;
    RingQueue<PcmChunk> m_pcm;
    std::unique_ptr<RtpAudioRing> m_packets;
    std::unique_ptr<Rtp_AudioEncoder> m_encoder;
    std::unique_ptr<Rtp_AudioStock> m_store;
};
