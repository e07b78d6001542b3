#pragma once

// A short real stream for the media tests: eight x264 frames of a moving picture (the first a key
// frame of several packets) and six Speex packets, made once and kept as packet copies so that
// every case fills fresh stores.

#include "media/codec/PcmChunk.h"
#include "media/codec/RawVideoFrame.h"
#include "media/codec/Rtp_AudioEncoder.h"
#include "media/codec/Rtp_VideoEncoder.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QByteArray>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// One encoded stream, kept as packet copies so that every case fills a fresh store.
struct EncodedStream
{
    std::vector<std::unique_ptr<H264_Rtp_Data>> video;
    std::vector<std::unique_ptr<Speex_Rtp_Data>> audio;

    static const EncodedStream &get()
    {
        static const EncodedStream stream = make();
        return stream;
    }

    // The first frame (a key frame of several packets) and a later frame.
    quint16 keyFrame() const { return video.front()->extension.frameCounter; }
    int keyK() const { return video.front()->extension.k; }
    quint16 laterFrame() const { return quint16(keyFrame() + 3); }
    const H264_Rtp_Data *packet(quint16 frame, int number) const
    {
        for (const auto &p : video)
            if (p->extension.frameCounter == frame && p->extension.packetNumber == number)
                return p.get();
        return nullptr;
    }

    // frames pictures of a moving pattern; the first is the only key frame.
    static EncodedStream make(int frames = 8)
    {
        EncodedStream s;
        constexpr int W = 320;
        constexpr int H = 240;
        RingQueue<RawVideoFrame> pictures(4);
        RtpPacketRing lists(64);
        Rtp_VideoEncoder encoder([] { return qint64(0); });
        encoder.setQueues(&pictures, &lists);
        if (!encoder.start(2000, 1000, W, H, 0, RtpConst::PayloadSize))
            return s;
        encoder.launch(0x5EED, false);
        for (int t = 0; t < frames; ++t) {
            auto *picture = new RawVideoFrame(RawVideoFrame::i420Size(W, H));
            picture->width = W;
            picture->height = H;
            picture->pts = t * 40;
            for (int i = 0; i < W * H; ++i)
                picture->data[i] = uchar((i * 7 + (i / W) * 13 + t * 5) ^ (i >> 5));
            std::memset(picture->data + W * H, 128, size_t(W * H / 2));
            pictures.push(picture);
            while (encoder.encodeStep()) {
            }
            while (RtpPacketList *list = lists.pop()) {
                for (auto &p : list->packets)
                    s.video.push_back(std::move(p));
                delete list;
            }
        }
        encoder.stop();

        RingQueue<PcmChunk> pcm(8);
        RtpAudioRing packets(64);
        Rtp_AudioEncoder speex;
        speex.setQueues(&pcm, &packets);
        if (!speex.start(8000, 1, 1))
            return s;
        speex.launch(0x5EED, false);
        auto *chunk = new PcmChunk(160 * 2 * 6);
        chunk->samples = 160 * 6;
        for (int i = 0; i < chunk->samples; ++i) {
            const qint16 v = qint16(12000 * std::sin(i * 0.3));
            std::memcpy(chunk->data + 2 * i, &v, 2);
        }
        pcm.push(chunk);
        while (speex.encodeStep()) {
        }
        speex.stop();
        while (Speex_Rtp_Data *p = packets.pop())
            s.audio.emplace_back(p);
        return s;
    }
};

inline H264_Rtp_Data *copyOf(const H264_Rtp_Data &p)
{
    auto *c = new H264_Rtp_Data(p.bufferSize, p.padding);
    std::memcpy(c->buffer, p.buffer, size_t(p.bufferSize));
    c->header = p.header;
    c->extension = p.extension;
    c->frameKind = p.frameKind;
    c->time = p.time;
    c->time2 = p.time2;
    return c;
}

inline Speex_Rtp_Data *copyOf(const Speex_Rtp_Data &p)
{
    auto *c = new Speex_Rtp_Data(p.bufferSize);
    std::memcpy(c->buffer, p.buffer, size_t(p.bufferSize));
    c->header = p.header;
    c->extension = p.extension;
    c->time = p.time;
    return c;
}

// The bytes a packet puts on the wire.
inline QByteArray datagramOf(const H264_Rtp_Data &p)
{
    return QByteArray(reinterpret_cast<const char *>(p.buffer), p.wireLength());
}
inline QByteArray datagramOf(const Speex_Rtp_Data &p)
{
    return QByteArray(reinterpret_cast<const char *>(p.buffer), p.bufferSize);
}
