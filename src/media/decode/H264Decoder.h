#pragma once

#include "net/base/BoundedLog.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// FFmpeg's software H.264 decoder with a bicubic converter to I420 at the decoded size. Units are
// decoded one at a time; the last decoded picture stays readable until the next decode.
class H264Decoder
{
public:
    H264Decoder();
    ~H264Decoder();

    H264Decoder(const H264Decoder &) = delete;
    H264Decoder &operator=(const H264Decoder &) = delete;

    bool Init();
    // Decodes one access unit; the bytes stay the caller's. False when the decoder refused the
    // unit, gave no picture for it or gave one in which it concealed errors, and for every picture
    // after such a unit up to the next key picture (an IDR picture): they are decoded on a picture
    // that is missing or damaged.
    bool decode(const unsigned char *data, int size, long long pts, long long dts, bool key);
    int width() const;
    int height() const;
    // The last picture packed as I420 into buffer (width x height x 3 / 2 bytes).
    void copyFrame(unsigned char *buffer) const;
    void release();

private:
    AVCodecContext *m_context = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    SwsContext *m_converter = nullptr;
    int m_converterFormat = -1;
    int m_converterWidth = 0;
    int m_converterHeight = 0;
    AVFrame *m_output = nullptr;
    bool m_damaged = false; // a unit failed since the last key picture
    // A stream whose pictures change size (a forged one, frame after frame) sets the converter up
    // anew each time: a line, then a count.
    BoundedLog m_log;
};
