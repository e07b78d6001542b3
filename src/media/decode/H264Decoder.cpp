#include "media/decode/H264Decoder.h"

#include <QDebug>

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

H264Decoder::H264Decoder()
{
    qDebug() << "H264Decoder:: ";
}

H264Decoder::~H264Decoder()
{
    release();
}

bool H264Decoder::Init()
{
    if (m_context)
        return true;
    qDebug() << "H264Decoder::Init 1";
    qDebug() << "H264Decoder::Init soft h264";
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) {
        qDebug() << " 22";
        std::fprintf(stderr, "Codec not found\n");
        return false;
    }
    m_context = avcodec_alloc_context3(codec);
    if (!m_context) {
        qDebug() << " 33";
        std::fprintf(stderr, "Could not allocate video codec context\n");
        return false;
    }
    qDebug() << "H264Decoder::Init 3";
    const int result = avcodec_open2(m_context, codec, nullptr);
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        qDebug() << " 44" << result << text;
        std::fprintf(stderr, "Could not open codec\n");
        avcodec_free_context(&m_context);
        return false;
    }
    qDebug() << "H264Decoder::Init 4";
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    return m_frame && m_packet;
}

bool H264Decoder::decode(const unsigned char *data, int size, long long pts, long long dts, bool key)
{
    if (!m_context || !m_frame || !m_packet || !data || size <= 0)
        return false;
    m_packet->data = const_cast<uint8_t *>(data);
    m_packet->size = size;
    m_packet->pts = pts;
    m_packet->dts = dts;
    if (key)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    const int sent = avcodec_send_packet(m_context, m_packet);
    av_packet_unref(m_packet);
    // A unit that fails, and a picture in which the decoder concealed errors (a unit cut short, or
    // another host's made of a real one's first bytes: it comes without an error, yet it is
    // damaged), leave the pictures after them damaged too, up to the next key picture: they all
    // count as units that do not decode.
    if ((sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF) || avcodec_receive_frame(m_context, m_frame) < 0
        || m_frame->decode_error_flags != 0) {
        m_damaged = true;
        return false;
    }
    if (m_damaged && !m_frame->key_frame)
        return false;
    m_damaged = false;
    const int w = m_frame->width;
    const int h = m_frame->height;
    if (w <= 0 || h <= 0)
        return false;
    if (!m_converter || m_converterFormat != m_frame->format || m_converterWidth != w || m_converterHeight != h) {
        m_log.write("convert reinit", QStringLiteral("decoder"),
                    QStringLiteral("%1 %2 %3x%4").arg(m_converterFormat).arg(m_frame->format).arg(w).arg(h));
        sws_freeContext(m_converter);
        m_converter = sws_getContext(w, h, AVPixelFormat(m_frame->format), w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
        m_converterFormat = m_frame->format;
        m_converterWidth = w;
        m_converterHeight = h;
        if (!m_converter)
            return false;
    }
    if (!m_output || m_output->width != w || m_output->height != h) {
        av_frame_free(&m_output);
        m_output = av_frame_alloc();
        if (!m_output)
            return false;
        m_output->format = AV_PIX_FMT_YUV420P;
        m_output->width = w;
        m_output->height = h;
        if (av_frame_get_buffer(m_output, 0) < 0) {
            av_frame_free(&m_output);
            return false;
        }
    }
    sws_scale(m_converter, m_frame->data, m_frame->linesize, 0, h, m_output->data, m_output->linesize);
    return true;
}

int H264Decoder::width() const
{
    return m_output ? m_output->width : 0;
}

int H264Decoder::height() const
{
    return m_output ? m_output->height : 0;
}

void H264Decoder::copyFrame(unsigned char *buffer) const
{
    if (!m_output || !buffer)
        return;
    const int w = m_output->width;
    const int h = m_output->height;
    unsigned char *out = buffer;
    for (int y = 0; y < h; ++y, out += w)
        std::memcpy(out, m_output->data[0] + y * m_output->linesize[0], size_t(w));
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < h / 2; ++y, out += w / 2)
            std::memcpy(out, m_output->data[plane] + y * m_output->linesize[plane], size_t(w / 2));
}

void H264Decoder::release()
{
    m_log.flushAll();
    m_damaged = false;
    sws_freeContext(m_converter);
    m_converter = nullptr;
    m_converterFormat = -1;
    m_converterWidth = m_converterHeight = 0;
    av_frame_free(&m_output);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}
