#pragma once

#include <QByteArray>
#include <QVector>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

// A chain of FFmpeg filters run over packed I420 or NV12 pictures of one size and format: the
// buffer source, the filters in order, a sink that keeps the format. The rotators build on it.
class PictureFilterGraph
{
public:
    struct Filter
    {
        QByteArray name;
        QByteArray arguments; // empty: the filter's defaults
    };

    PictureFilterGraph() = default;
    ~PictureFilterGraph();
    PictureFilterGraph(const PictureFilterGraph &) = delete;
    PictureFilterGraph &operator=(const PictureFilterGraph &) = delete;

    // False (with FFmpeg's reason printed) for an empty chain, a format other than I420 or NV12, or a
    // graph that does not configure.
    bool open(int width, int height, int pixelFormat, const QVector<Filter> &chain);
    // src and dst may be the same buffer; dst holds outputWidth x outputHeight of the format.
    bool run(const unsigned char *src, unsigned char *dst);
    void close();

    bool isOpen() const { return m_graph != nullptr; }
    int outputWidth() const { return m_outputWidth; }
    int outputHeight() const { return m_outputHeight; }

private:
    AVFilterGraph *m_graph = nullptr;
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
    AVFrame *m_input = nullptr;
    AVFrame *m_filtered = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_format = -1;
    int m_outputWidth = 0;
    int m_outputHeight = 0;
    qint64 m_pts = 0;
};
