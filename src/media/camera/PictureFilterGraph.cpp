#include "media/camera/PictureFilterGraph.h"

#include <cstdio>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

PictureFilterGraph::~PictureFilterGraph()
{
    close();
}

bool PictureFilterGraph::open(int width, int height, int pixelFormat, const QVector<Filter> &chain)
{
    close();
    if (chain.isEmpty() || width <= 0 || height <= 0
        || (pixelFormat != AV_PIX_FMT_YUV420P && pixelFormat != AV_PIX_FMT_NV12))
        return false;
    m_graph = avfilter_graph_alloc();
    if (!m_graph)
        return false;
    m_graph->nb_threads = 1;
    char args[160];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/90000:pixel_aspect=1/1", width, height,
                  pixelFormat);
    if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in", args, nullptr, m_graph) < 0) {
        std::fprintf(stderr, "Fail to create filter bufferSrc\n");
        close();
        return false;
    }
    AVFilterContext *previous = m_source;
    for (int i = 0; i < chain.size(); ++i) {
        const Filter &f = chain[i];
        AVFilterContext *context = nullptr;
        const QByteArray instance = f.name + QByteArray::number(i);
        if (avfilter_graph_create_filter(&context, avfilter_get_by_name(f.name.constData()), instance.constData(),
                                         f.arguments.isEmpty() ? nullptr : f.arguments.constData(), nullptr,
                                         m_graph) < 0) {
            std::fprintf(stderr, "Fail to create %s filter\n", f.name.constData());
            close();
            return false;
        }
        if (avfilter_link(previous, 0, context, 0) < 0) {
            std::fprintf(stderr, "Fail to link src filter and split filter\n");
            close();
            return false;
        }
        previous = context;
    }
    if (avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, m_graph)
        < 0) {
        std::fprintf(stderr, "Fail to create filter sink filter\n");
        close();
        return false;
    }
    const enum AVPixelFormat formats[] = {AVPixelFormat(pixelFormat), AV_PIX_FMT_NONE};
    if (av_opt_set_int_list(m_sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0
        || avfilter_link(previous, 0, m_sink, 0) < 0) {
        std::fprintf(stderr, "Fail to link src filter and split filter\n");
        close();
        return false;
    }
    if (avfilter_graph_config(m_graph, nullptr) < 0) {
        std::fprintf(stderr, "Fail in filter graph\n");
        close();
        return false;
    }
    m_width = width;
    m_height = height;
    m_format = pixelFormat;
    m_outputWidth = av_buffersink_get_w(m_sink);
    m_outputHeight = av_buffersink_get_h(m_sink);
    m_input = av_frame_alloc();
    m_filtered = av_frame_alloc();
    if (!m_input || !m_filtered) {
        close();
        return false;
    }
    m_input->width = width;
    m_input->height = height;
    m_input->format = pixelFormat;
    if (av_frame_get_buffer(m_input, 0) < 0) {
        close();
        return false;
    }
    return true;
}

bool PictureFilterGraph::run(const unsigned char *src, unsigned char *dst)
{
    if (!m_graph || !src || !dst)
        return false;
    if (av_frame_make_writable(m_input) < 0)
        return false;
    const uint8_t *planes[4] = {};
    int strides[4] = {};
    av_image_fill_arrays(const_cast<uint8_t **>(planes), strides, src, AVPixelFormat(m_format), m_width, m_height, 1);
    av_image_copy(m_input->data, m_input->linesize, planes, strides, AVPixelFormat(m_format), m_width, m_height);
    m_input->pts = m_pts++;
    if (av_buffersrc_add_frame_flags(m_source, m_input, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
        std::fprintf(stderr, "Error while add frame.\n");
        return false;
    }
    if (av_buffersink_get_frame(m_sink, m_filtered) < 0)
        return false;
    const int size = av_image_get_buffer_size(AVPixelFormat(m_format), m_outputWidth, m_outputHeight, 1);
    const int copied = av_image_copy_to_buffer(dst, size, m_filtered->data, m_filtered->linesize,
                                               AVPixelFormat(m_format), m_outputWidth, m_outputHeight, 1);
    av_frame_unref(m_filtered);
    return copied == size;
}

void PictureFilterGraph::close()
{
    avfilter_graph_free(&m_graph);
    m_source = nullptr;
    m_sink = nullptr;
    av_frame_free(&m_input);
    av_frame_free(&m_filtered);
    m_width = m_height = m_outputWidth = m_outputHeight = 0;
    m_format = -1;
    m_pts = 0;
}
