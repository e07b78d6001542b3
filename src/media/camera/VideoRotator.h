#pragma once

#include "media/camera/PictureFilterGraph.h"

// Turns or mirrors packed I420 or NV12 pictures. Types: 0 none, 1 a quarter turn clockwise, 2 a half
// turn, 3 a quarter turn anticlockwise, 4 mirror left to right, 5 mirror top to bottom. Turns are
// exact pixel moves (transpose and flips), never resampled.
class VideoRotator
{
public:
    // False for type 0 (nothing to do) and for a graph that cannot be built.
    bool open(int width, int height, int pixelFormat, int rotationType);
    // True at once when no type is set; src and dst may be the same buffer.
    bool rotate(const unsigned char *src, unsigned char *dst);
    void close();

    bool isOpen() const { return m_graph.isOpen(); }
    int rotationType() const { return m_rotationType; }
    // Height x width for types 1 and 3, the input size otherwise.
    int outputWidth() const { return m_outputWidth; }
    int outputHeight() const { return m_outputHeight; }

    // The filters of one type (empty for 0 or an unknown type).
    static QVector<PictureFilterGraph::Filter> filtersFor(int type);

private:
    PictureFilterGraph m_graph;
    int m_rotationType = 0;
    int m_outputWidth = 0;
    int m_outputHeight = 0;
};
