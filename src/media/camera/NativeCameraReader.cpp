#include "media/camera/NativeCameraReader.h"

#include "media/capture/PixelConverter.h"

#include <QDebug>

#include <cstdio>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

void registerDevices()
{
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
}

bool isYuv(int format)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(AVPixelFormat(format));
    return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
}

bool isFullRangeYuv(const AVFrame *frame)
{
    switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
        return true;
    default:
        return frame->color_range == AVCOL_RANGE_JPEG;
    }
}

} // namespace

NativeCameraReader::~NativeCameraReader()
{
    close();
}

int NativeCameraReader::sourceWidth() const
{
    return m_decoder ? m_decoder->width : 0;
}

int NativeCameraReader::sourceHeight() const
{
    return m_decoder ? m_decoder->height : 0;
}

bool NativeCameraReader::open(const QString &url, int width, int height, double frameRate, int outWidth,
                              int outHeight, int outFormat, const QString &inputFormat)
{
    close();
    if (PixelConverter::pictureSize(outWidth, outHeight, outFormat) == 0)
        return false;
    registerDevices();
    qDebug() << "camera find a";
    const AVInputFormat *format = av_find_input_format(inputFormat.toUtf8().constData());
    if (!format)
        return false;
    qDebug() << "ifmt" << format->name;

    AVDictionary *options = nullptr;
    if (width > 0 && height > 0)
        av_dict_set(&options, "video_size", QByteArray::number(width).append('x').append(QByteArray::number(height)),
                    0);
    if (frameRate > 0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.4f", frameRate);
        av_dict_set(&options, "framerate", rate, 0);
    }
    qDebug() << "camera open before";
    const int opened = avformat_open_input(&m_input, url.toUtf8().constData(), format, &options);
    av_dict_free(&options);
    if (opened < 0) {
        std::printf("Couldn't open input stream.\n");
        close();
        return false;
    }
    qDebug() << "find stream";
    if (avformat_find_stream_info(m_input, nullptr) < 0) {
        std::printf("Couldn't find stream information.\n");
        close();
        return false;
    }
    qDebug() << "find best stream";
    const AVCodec *codec = nullptr;
    m_streamIndex = av_find_best_stream(m_input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m_streamIndex < 0 || !codec) {
        std::printf("Couldn't find a video stream.\n");
        close();
        return false;
    }
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    if (!decoder) {
        std::printf("Could not allocate AVCodecContext\n");
        close();
        return false;
    }
    const AVStream *stream = m_input->streams[m_streamIndex];
    if (avcodec_parameters_to_context(decoder, stream->codecpar) < 0 || avcodec_open2(decoder, codec, nullptr) < 0) {
        std::printf("Could not open codec.\n");
        avcodec_free_context(&decoder);
        close();
        return false;
    }
    m_decoder = decoder;
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame) {
        close();
        return false;
    }
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    m_sourceFrameRate = rate.den > 0 ? av_q2d(rate) : 0;
    m_outWidth = outWidth;
    m_outHeight = outHeight;
    m_outFormat = outFormat;
    return true;
}

bool NativeCameraReader::readFrame(unsigned char *buffer)
{
    if (!m_decoder || !buffer)
        return false;
    if (av_read_frame(m_input, m_packet) < 0)
        return false;
    bool got = false;
    if (m_packet->stream_index == m_streamIndex) {
        const int sent = avcodec_send_packet(m_decoder, m_packet);
        if (sent >= 0 || sent == AVERROR(EAGAIN)) {
            if (avcodec_receive_frame(m_decoder, m_frame) >= 0) {
                got = copyOut(m_frame, buffer);
                av_frame_unref(m_frame);
            }
        }
    }
    av_packet_unref(m_packet);
    return got;
}

bool NativeCameraReader::copyOut(const AVFrame *frame, unsigned char *buffer)
{
    const int size = av_image_get_buffer_size(AVPixelFormat(m_outFormat), m_outWidth, m_outHeight, 1);
    if (frame->format == m_outFormat && frame->width == m_outWidth && frame->height == m_outHeight) {
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
        return av_image_copy_to_buffer(buffer, size, frame->data, frame->linesize, AVPixelFormat(m_outFormat),
                                       m_outWidth, m_outHeight, 1)
               > 0;
    }
    SwsContext *scaler =
        sws_getCachedContext(m_scaler, frame->width, frame->height, AVPixelFormat(frame->format), m_outWidth,
                             m_outHeight, AVPixelFormat(m_outFormat), SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
        return false;
    if (scaler != m_scaler) {
        // Studio-range YUV out, with the matrix the size calls for (see PixelConverter); a YUV camera
        // keeps its values, an RGB one is converted with that matrix.
        const bool srcYuv = isYuv(frame->format);
        const bool dstYuv = isYuv(m_outFormat);
        const bool bt709 = dstYuv ? PixelConverter::usesBt709(m_outWidth, m_outHeight)
                                  : PixelConverter::usesBt709(frame->width, frame->height);
        const int *table = sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
        sws_setColorspaceDetails(scaler, table, srcYuv ? int(isFullRangeYuv(frame)) : 1, table, dstYuv ? 0 : 1, 0,
                                 1 << 16, 1 << 16);
        m_scaler = scaler;
    }
    uint8_t *planes[4] = {};
    int strides[4] = {};
    av_image_fill_arrays(planes, strides, buffer, AVPixelFormat(m_outFormat), m_outWidth, m_outHeight, 1);
    return sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
}

void NativeCameraReader::close()
{
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_decoder);
    avformat_close_input(&m_input);
    m_streamIndex = -1;
    m_sourceFrameRate = 0;
}
