#include "media/player/AVFileReader.h"

#include "media/codec/PcmChunk.h"
#include "media/codec/RawVideoFrame.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr qint64 BlockingLimitUs = 20000000;

void clearTime(AVFileReader::TimeRecord &record, const AVStream *stream)
{
    record = AVFileReader::TimeRecord();
    if (stream) {
        record.timeBaseNum = stream->time_base.num;
        record.timeBaseDen = stream->time_base.den;
        record.startTime = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    }
}

} // namespace

const std::vector<int> &AVFileReader::hardwareTypes()
{
    static const std::vector<int> types = {AV_HWDEVICE_TYPE_CUDA, AV_HWDEVICE_TYPE_D3D11VA, AV_HWDEVICE_TYPE_DXVA2,
                                           AV_HWDEVICE_TYPE_VAAPI, AV_HWDEVICE_TYPE_VDPAU, AV_HWDEVICE_TYPE_QSV,
                                           AV_HWDEVICE_TYPE_VIDEOTOOLBOX};
    return types;
}

AVFileReader::AVFileReader() = default;

AVFileReader::~AVFileReader()
{
    close();
}

void AVFileReader::guardNow()
{
    if (m_parameters.streamBufferBytes > 0) {
        m_guardStartUs = av_gettime_relative();
        m_guardActive = true;
    }
}

int AVFileReader::interruptCheck(void *opaque)
{
    auto *self = static_cast<AVFileReader *>(opaque);
    if (!self->m_guardActive.load())
        return 1;
    return av_gettime_relative() - self->m_guardStartUs.load() <= BlockingLimitUs ? 0 : 1;
}

void AVFileReader::abortBlocking()
{
    m_guardActive = false;
}

void AVFileReader::outputSize(int width, int height, int maxWidth, int maxHeight, int &outWidth, int &outHeight)
{
    const double fw = maxWidth >= 1 ? double(width) / maxWidth : 1.0;
    const double fh = maxHeight >= 1 ? double(height) / maxHeight : 1.0;
    const double f = std::max({1.0, fw, fh});
    outWidth = int(width / f) / 4 * 4;
    outHeight = int(height / f) / 2 * 2;
}

bool AVFileReader::open(const QByteArray &url, const OpenParameters &parameters)
{
    if (m_input)
        return false;
    m_parameters = parameters;
    m_outputWidth = m_outputHeight = 0;
    m_duration = 0;
    m_audioTime = TimeRecord();
    m_videoTime = TimeRecord();
    m_readEof = m_videoEof = m_audioEof = false;
    m_soundEnd = std::numeric_limits<qint64>::max();
    m_soundStreamEnded = false;
    m_audioFlushSent = m_videoFlushSent = false;
    m_input = avformat_alloc_context();
    if (!m_input)
        return false;

    AVDictionary *options = nullptr;
    if (parameters.streamBufferBytes > 0) {
        guardNow();
        av_dict_set(&options, "stimeout", "30000000", 0);
        av_dict_set(&options, "buffer_size", QByteArray::number(parameters.streamBufferBytes).constData(), 0);
        m_input->interrupt_callback.callback = &AVFileReader::interruptCheck;
        m_input->interrupt_callback.opaque = this;
        qDebug() << "opts" << "stimeout=30000000" << "buffer_size=" << parameters.streamBufferBytes;
    }
    const int opened = avformat_open_input(&m_input, url.constData(), nullptr, options ? &options : nullptr);
    av_dict_free(&options);
    if (opened != 0)
        return false; // avformat_open_input frees the context on failure
    if (avformat_find_stream_info(m_input, nullptr) < 0)
        return false;

    if (parameters.audio) {
        m_audioIndex = av_find_best_stream(m_input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (m_audioIndex >= 0 && avcodec_find_decoder(m_input->streams[m_audioIndex]->codecpar->codec_id)) {
            if (!openAudioDecoder())
                return false;
            m_audioFrame = av_frame_alloc();
            AVChannelLayout in {};
            AVChannelLayout out {};
            av_channel_layout_default(&in, std::max(1, m_audioContext->ch_layout.nb_channels));
            av_channel_layout_default(&out, std::max(1, parameters.channels));
            const int made = swr_alloc_set_opts2(&m_resampler, &out, AVSampleFormat(parameters.sampleFormat),
                                                 parameters.sampleRate, &in, m_audioContext->sample_fmt,
                                                 m_audioContext->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&in);
            av_channel_layout_uninit(&out);
            if (made < 0 || !m_resampler || swr_init(m_resampler) < 0)
                return false;
        } else {
            m_audioIndex = -1;
        }
    }

    if (parameters.video) {
        m_videoIndex = av_find_best_stream(m_input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_videoIndex >= 0 && avcodec_find_decoder(m_input->streams[m_videoIndex]->codecpar->codec_id)) {
            const AVCodecParameters *p = m_input->streams[m_videoIndex]->codecpar;
            qDebug() << "avCodec para" << avcodec_get_name(p->codec_id) << p->width << p->height << p->format;
            if (parameters.hardwareDecode && initHardware())
                qDebug() << "hw inited" << av_get_pix_fmt_name(AVPixelFormat(m_hardwarePixelFormat));
            if (!openVideoDecoder())
                return false;
            m_videoFrame = av_frame_alloc();
            outputSize(p->width, p->height, parameters.maxWidth, parameters.maxHeight, m_outputWidth, m_outputHeight);
        } else {
            m_videoIndex = -1;
        }
    }

    if (m_audioContext) {
        const AVStream *s = m_input->streams[m_audioIndex];
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            m_soundEnd = (s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time) + s->duration;
    }
    if (m_input->duration != AV_NOPTS_VALUE && m_input->duration > 0) {
        m_duration = m_input->duration / 1000;
    } else {
        const auto streamMs = [this](int index) -> qint64 {
            if (index < 0)
                return 0;
            const AVStream *s = m_input->streams[index];
            if (s->duration == AV_NOPTS_VALUE || s->duration <= 0)
                return 0;
            return qint64(double(s->duration) * av_q2d(s->time_base) * 1000.0);
        };
        m_duration = std::max(streamMs(m_audioIndex), streamMs(m_videoIndex));
    }
    return true;
}

bool AVFileReader::openAudioDecoder()
{
    avcodec_free_context(&m_audioContext);
    const AVStream *stream = m_input->streams[m_audioIndex];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    m_audioContext = avcodec_alloc_context3(codec);
    if (!m_audioContext || avcodec_parameters_to_context(m_audioContext, stream->codecpar) < 0
        || avcodec_open2(m_audioContext, codec, nullptr) < 0) {
        avcodec_free_context(&m_audioContext);
        return false;
    }
    clearTime(m_audioTime, stream);
    m_audioFlushSent = false;
    return true;
}

bool AVFileReader::openVideoDecoder()
{
    avcodec_free_context(&m_videoContext);
    const AVStream *stream = m_input->streams[m_videoIndex];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    m_videoContext = avcodec_alloc_context3(codec);
    if (!m_videoContext || avcodec_parameters_to_context(m_videoContext, stream->codecpar) < 0) {
        avcodec_free_context(&m_videoContext);
        return false;
    }
    if (m_hardwareOn) {
        // The format callback reads the reader's own hardware format.
        m_videoContext->opaque = this;
        m_videoContext->get_format = reinterpret_cast<AVPixelFormat (*)(AVCodecContext *, const AVPixelFormat *)>(
            &AVFileReader::pickHardwareFormat);
        m_videoContext->hw_device_ctx = av_buffer_ref(m_hardwareDevice);
        if (!m_transferFrame)
            m_transferFrame = av_frame_alloc();
    }
    if (avcodec_open2(m_videoContext, codec, nullptr) < 0) {
        avcodec_free_context(&m_videoContext);
        return false;
    }
    clearTime(m_videoTime, stream);
    m_videoTimeBaseNum = stream->time_base.num;
    m_videoTimeBaseDen = stream->time_base.den;
    m_videoStart = m_videoTime.startTime;
    m_videoFlushSent = false;
    return true;
}

bool AVFileReader::initHardware()
{
    const AVCodec *codec = avcodec_find_decoder(m_input->streams[m_videoIndex]->codecpar->codec_id);
    for (int type : hardwareTypes()) {
        for (int i = 0;; ++i) {
            const AVCodecHWConfig *config = avcodec_get_hw_config(codec, i);
            if (!config)
                break;
            if (!(config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) || config->device_type != type)
                continue;
            m_hardwarePixelFormat = config->pix_fmt;
            const int result = av_hwdevice_ctx_create(&m_hardwareDevice, AVHWDeviceType(type), nullptr, nullptr, 0);
            qDebug() << "av file init_hw_decoder" << result << av_hwdevice_get_type_name(AVHWDeviceType(type))
                     << av_get_pix_fmt_name(AVPixelFormat(m_hardwarePixelFormat));
            if (result >= 0) {
                m_hardwareOn = true;
                return true;
            }
            break;
        }
    }
    m_hardwarePixelFormat = -1;
    return false;
}

int AVFileReader::pickHardwareFormat(AVCodecContext *context, const int *formats)
{
    const auto *self = static_cast<const AVFileReader *>(context->opaque);
    for (const int *f = formats; *f != AV_PIX_FMT_NONE; ++f)
        if (self && *f == self->m_hardwarePixelFormat)
            return *f;
    return AV_PIX_FMT_NONE;
}

int AVFileReader::readPacket(AVPacket *&packet)
{
    packet = nullptr;
    if (m_readEof.load() || !m_input)
        return 0;
    packet = av_packet_alloc();
    if (!packet)
        return AVERROR(ENOMEM);
    guardNow();
    const int result = av_read_frame(m_input, packet);
    if (result >= 0) {
        noteSoundStreamEnd(packet);
        return result;
    }
    if (result == AVERROR_EOF)
        m_readEof = true;
    av_packet_free(&packet);
    return result;
}

void AVFileReader::noteSoundStreamEnd(const AVPacket *packet)
{
    if (m_soundStreamEnded || !m_audioContext)
        return;
    // A file is read in the order of its packets' decode times: once a picture is read that is
    // decoded after the sound's end, the sound's last packet came before it.
    if (packet->stream_index == m_audioIndex) {
        const qint64 at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        m_soundStreamEnded = at != AV_NOPTS_VALUE && at + packet->duration >= m_soundEnd;
    } else if (isPicturePacket(packet) && m_soundEnd != std::numeric_limits<qint64>::max()) {
        const qint64 at = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        m_soundStreamEnded = at != AV_NOPTS_VALUE
            && av_rescale_q(at, m_input->streams[m_videoIndex]->time_base, m_input->streams[m_audioIndex]->time_base)
                > m_soundEnd;
    }
}

void AVFileReader::decode(AVPacket *packet, std::vector<std::unique_ptr<RawVideoFrame>> &pictures,
                          std::vector<std::unique_ptr<PcmChunk>> &chunks)
{
    decodeVideo(packet, pictures);
    decodeAudio(packet, chunks);
    av_packet_free(&packet);
}

void AVFileReader::decodeSound(AVPacket *packet, std::vector<std::unique_ptr<PcmChunk>> &chunks)
{
    decodeAudio(packet, chunks);
    av_packet_free(&packet);
}

void AVFileReader::decodePictures(AVPacket *packet, std::vector<std::unique_ptr<RawVideoFrame>> &pictures)
{
    decodeVideo(packet, pictures);
    av_packet_free(&packet);
}

bool AVFileReader::isPicturePacket(const AVPacket *packet) const
{
    return packet && m_videoIndex >= 0 && packet->stream_index == m_videoIndex;
}

double AVFileReader::pictureMs(const AVPacket *packet) const
{
    const qint64 at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (at == AV_NOPTS_VALUE || m_videoTimeBaseDen == 0)
        return std::nan("");
    return double(at - m_videoStart) * m_videoTimeBaseNum / m_videoTimeBaseDen * 1000.0;
}

bool AVFileReader::isKeyPacket(const AVPacket *packet)
{
    return packet && (packet->flags & AV_PKT_FLAG_KEY) != 0;
}

int AVFileReader::packetBytes(const AVPacket *packet)
{
    return packet ? packet->size : 0;
}

void AVFileReader::freePacket(AVPacket *packet)
{
    av_packet_free(&packet);
}

void AVFileReader::skipUnreferencedPictures(bool on)
{
    if (m_videoContext)
        m_videoContext->skip_frame = on ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

void AVFileReader::restartPictures()
{
    if (m_videoContext)
        avcodec_flush_buffers(m_videoContext);
}

void AVFileReader::decodeVideo(AVPacket *packet, std::vector<std::unique_ptr<RawVideoFrame>> &pictures)
{
    if (!m_videoContext || m_videoEof.load())
        return;
    if (packet ? packet->stream_index != m_videoIndex : !m_readEof.load())
        return;
    AVFrame *target = m_hardwareOn ? m_transferFrame : m_videoFrame;
    // Every packet reaches the decoder, and the decoder gives every picture it holds: when it
    // refuses input until its output is taken, the output is taken first. At the end of the input
    // it is drained once.
    const auto receiveAll = [&]() {
        for (;;) {
            const int r = avcodec_receive_frame(m_videoContext, target);
            if (r == 0) {
                convertPicture(target, pictures);
                continue;
            }
            if (r == AVERROR_EOF) {
                qDebug() << (packet ? "videoDecodeEof 1" : "videoDecodeEof 2");
                m_videoEof = true;
            }
            return r;
        }
    };
    if (packet) {
        int sent = avcodec_send_packet(m_videoContext, packet);
        if (sent == AVERROR(EAGAIN)) {
            receiveAll();
            sent = avcodec_send_packet(m_videoContext, packet);
        }
        if (sent == AVERROR_EOF)
            qDebug() << "decode eof";
        receiveAll();
        return;
    }
    if (!m_videoFlushSent) {
        m_videoFlushSent = true;
        avcodec_send_packet(m_videoContext, nullptr);
    }
    if (receiveAll() != AVERROR_EOF && !m_videoEof.load()) {
        qDebug() << "videoDecodeEof 2";
        m_videoEof = true;
    }
}

bool AVFileReader::convertPicture(AVFrame *decoded, std::vector<std::unique_ptr<RawVideoFrame>> &pictures)
{
    AVFrame *source = decoded;
    if (m_hardwareOn && decoded->format == m_hardwarePixelFormat) {
        if (m_videoFrame->width != decoded->width || m_videoFrame->height != decoded->height) {
            if (m_videoFrame->data[0])
                qDebug() << "hw av_frame_unref";
            av_frame_unref(m_videoFrame);
        }
        if (av_hwframe_transfer_data(m_videoFrame, decoded, 0) < 0 || av_frame_copy_props(m_videoFrame, decoded) < 0)
            return false;
        source = m_videoFrame;
    }
    if (m_outputWidth <= 0 || m_outputHeight <= 0 || source->width <= 0 || source->height <= 0)
        return false;
    if (!m_outputFrame) {
        m_outputFrame = av_frame_alloc();
        m_outputFrame->format = m_parameters.pixelFormat;
        m_outputFrame->width = m_outputWidth;
        m_outputFrame->height = m_outputHeight;
        if (av_frame_get_buffer(m_outputFrame, 1) < 0) {
            av_frame_free(&m_outputFrame);
            return false;
        }
    }
    if (!m_scaler || m_scalerFormat != source->format || m_scalerWidth != source->width
        || m_scalerHeight != source->height) {
        qDebug() << "convert reinit" << m_scalerFormat << source->format << source->colorspace;
        sws_freeContext(m_scaler);
        m_scaler = sws_getContext(source->width, source->height, AVPixelFormat(source->format), m_outputWidth,
                                  m_outputHeight, AVPixelFormat(m_parameters.pixelFormat), SWS_BICUBIC, nullptr,
                                  nullptr, nullptr);
        m_scalerFormat = source->format;
        m_scalerWidth = source->width;
        m_scalerHeight = source->height;
        if (!m_scaler)
            return false;
    }
    if (sws_scale(m_scaler, source->data, source->linesize, 0, source->height, m_outputFrame->data,
                  m_outputFrame->linesize)
        <= 0)
        return false;
    const AVRational tick = m_videoContext->time_base.num > 0 ? m_videoContext->time_base
                                                              : AVRational{m_videoTimeBaseNum, m_videoTimeBaseDen};
    stamp(m_videoTime, source->best_effort_timestamp, source->pkt_duration, 0, 0, tick.num, tick.den);
    if (m_parameters.pixelFormat != AV_PIX_FMT_YUV420P)
        return true;
    const int w = m_outputWidth;
    const int h = m_outputHeight;
    auto picture = std::make_unique<RawVideoFrame>(w * h * 3 / 2);
    if (!picture->data)
        return false;
    unsigned char *out = picture->data;
    for (int y = 0; y < h; ++y, out += w)
        std::memcpy(out, m_outputFrame->data[0] + y * m_outputFrame->linesize[0], size_t(w));
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < h / 2; ++y, out += w / 2)
            std::memcpy(out, m_outputFrame->data[plane] + y * m_outputFrame->linesize[plane], size_t(w / 2));
    picture->pts = m_videoTime.pts;
    picture->duration = m_videoTime.lastDuration;
    picture->width = w;
    picture->height = h;
    pictures.push_back(std::move(picture));
    return true;
}

void AVFileReader::decodeAudio(AVPacket *packet, std::vector<std::unique_ptr<PcmChunk>> &chunks)
{
    if (!m_audioContext || m_audioEof.load())
        return;
    if (packet ? packet->stream_index != m_audioIndex : !m_readEof.load())
        return;
    const auto receiveAll = [&]() {
        for (;;) {
            const int r = avcodec_receive_frame(m_audioContext, m_audioFrame);
            if (r == 0) {
                convertAudio(chunks);
                continue;
            }
            if (r == AVERROR_EOF) {
                qDebug() << (packet ? "audioDecodeEof 1" : "audioDecodeEof 2");
                m_audioEof = true;
            }
            return r;
        }
    };
    if (packet) {
        int sent = avcodec_send_packet(m_audioContext, packet);
        if (sent == AVERROR(EAGAIN)) {
            receiveAll();
            sent = avcodec_send_packet(m_audioContext, packet);
        }
        if (sent == AVERROR_EOF)
            qDebug() << "decode eof";
        receiveAll();
        return;
    }
    if (!m_audioFlushSent) {
        m_audioFlushSent = true;
        avcodec_send_packet(m_audioContext, nullptr);
    }
    if (receiveAll() != AVERROR_EOF && !m_audioEof.load()) {
        qDebug() << "audioDecodeEof 2";
        m_audioEof = true;
    }
}

void AVFileReader::convertAudio(std::vector<std::unique_ptr<PcmChunk>> &chunks)
{
    const int inRate = m_audioContext->sample_rate;
    if (inRate <= 0)
        return;
    const int n = int(av_rescale_rnd(swr_get_delay(m_resampler, inRate) + m_audioFrame->nb_samples,
                                     m_parameters.sampleRate, inRate, AV_ROUND_UP));
    if (n > m_resampleCapacity) {
        av_freep(&m_resampleBuffer);
        if (av_samples_alloc(&m_resampleBuffer, nullptr, m_parameters.channels, n,
                             AVSampleFormat(m_parameters.sampleFormat), 1)
            < 0) {
            m_resampleCapacity = 0;
            return;
        }
        m_resampleCapacity = n;
    }
    uint8_t *out[] = {m_resampleBuffer};
    const int m = swr_convert(m_resampler, out, m_resampleCapacity,
                              const_cast<const uint8_t **>(m_audioFrame->extended_data), m_audioFrame->nb_samples);
    if (m <= 0)
        return;
    const int bytes =
        av_samples_get_buffer_size(nullptr, m_parameters.channels, m, AVSampleFormat(m_parameters.sampleFormat), 1);
    const AVRational tick = m_audioContext->time_base;
    stamp(m_audioTime, m_audioFrame->best_effort_timestamp, m_audioFrame->pkt_duration, m, m_parameters.sampleRate,
          tick.num, tick.den);
    auto chunk = std::make_unique<PcmChunk>(bytes);
    if (!chunk->data)
        return;
    std::memcpy(chunk->data, m_resampleBuffer, size_t(bytes));
    chunk->samples = m;
    chunk->pts = m_audioTime.pts;
    chunk->duration = m_audioTime.lastDuration;
    chunks.push_back(std::move(chunk));
}

double AVFileReader::stamp(TimeRecord &record, qint64 bestEffort, qint64 packetDuration, int samples, int rate,
                           int tickNum, int tickDen)
{
    const double timeBase = record.timeBaseDen != 0 ? double(record.timeBaseNum) / record.timeBaseDen : 0.0;
    const double previous = record.pts;
    const double pts = bestEffort != AV_NOPTS_VALUE ? double(bestEffort - record.startTime) * timeBase * 1000.0
                                                    : record.nextPts;
    double duration;
    if (samples >= 1 && rate > 0)
        duration = std::trunc(double(samples) * 1000.0 / rate);
    else if (packetDuration != 0)
        duration = std::trunc(double(packetDuration) * timeBase * 1000.0);
    else if (qint64(previous) != 0)
        duration = std::trunc(pts - previous);
    else if (record.lastDuration != 0)
        duration = record.lastDuration;
    else
        duration = tickDen != 0 ? std::trunc(double(tickNum) * 1000.0 / tickDen) : 0.0;
    record.pts = pts;
    record.lastDuration = duration;
    record.nextPts = pts + duration;
    return pts;
}

bool AVFileReader::seek(qint64 ms)
{
    if (!m_input)
        return false;
    guardNow();
    bool ok = false;
    const auto seekStream = [&](int index) {
        const AVStream *s = m_input->streams[index];
        const qint64 start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        const qint64 ts = start + av_rescale_q(ms, AVRational{1, 1000}, s->time_base);
        const int result = av_seek_frame(m_input, index, ts, AVSEEK_FLAG_BACKWARD);
        qDebug() << "Seek ts" << ts << result;
        return result >= 0;
    };
    if (m_videoIndex >= 0)
        ok = seekStream(m_videoIndex);
    if (m_audioIndex >= 0 && (m_videoIndex < 0 || !ok))
        ok = seekStream(m_audioIndex);
    if (m_videoContext && !openVideoDecoder())
        ok = false;
    if (m_audioContext && !openAudioDecoder())
        ok = false;
    if (m_resampler) {
        // Samples held back for the old position must not open the new one.
        swr_close(m_resampler);
        swr_init(m_resampler);
    }
    m_readEof = m_videoEof = m_audioEof = false;
    m_soundStreamEnded = false;
    return ok;
}

void AVFileReader::close()
{
    qDebug() << "AVFile end";
    m_guardActive = false;
    av_frame_free(&m_transferFrame);
    av_buffer_unref(&m_hardwareDevice);
    m_hardwareOn = false;
    m_hardwarePixelFormat = -1;
    if (m_resampler)
        qDebug() << "av swr_free";
    swr_free(&m_resampler);
    av_freep(&m_resampleBuffer);
    m_resampleCapacity = 0;
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    m_scalerFormat = -1;
    m_scalerWidth = m_scalerHeight = 0;
    av_frame_free(&m_outputFrame);
    av_frame_free(&m_videoFrame);
    av_frame_free(&m_audioFrame);
    avcodec_free_context(&m_audioContext);
    avcodec_free_context(&m_videoContext);
    avformat_close_input(&m_input);
    m_audioIndex = m_videoIndex = -1;
    m_readEof = m_videoEof = m_audioEof = false;
    m_soundStreamEnded = false;
    qDebug() << "av   end";
}

int AVFileReader::audioFrameSize() const
{
    if (!m_audioContext)
        return 0;
    const int size = m_audioContext->frame_size;
    return size >= 1 && size <= 8192 ? size : 1024;
}

int AVFileReader::videoFrameRate() const
{
    if (!m_videoContext)
        return 0;
    const AVRational r = m_videoContext->framerate;
    if (r.den == 0)
        return 25;
    const int rate = r.num / r.den;
    return rate >= 1 && rate <= 100 ? rate : 25;
}
