#pragma once

#include "media/camera/PictureFilterGraph.h"

// A turn (VideoRotator types 1-3) followed by a mirror (4 left to right, 5 top to bottom) of packed
// I420 or NV12 pictures, either left out when 0.
class CameraRotator
{
public:
    // False when both are 0, a type is out of its range, or the graph cannot be built.
    bool open(int width, int height, int pixelFormat, int rotationType, int flipType);
    // True at once when neither is set; src and dst may be the same buffer.
    bool rotate(const unsigned char *src, unsigned char *dst);
    void close();

    bool isOpen() const { return m_graph.isOpen(); }
    int outputWidth() const { return m_outputWidth; }
    int outputHeight() const { return m_outputHeight; }

private:
    PictureFilterGraph m_graph;
    bool m_active = false;
    int m_outputWidth = 0;
    int m_outputHeight = 0;
};
