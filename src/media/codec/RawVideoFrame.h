#pragma once

#include <QtGlobal>

// One packed I420 picture on its way to or from a codec: the Y plane (width x height bytes), then U,
// then V (each (width / 2) x (height / 2)), rows without gaps. A record belongs to the ring that holds
// it, then to the consumer that popped it.
class RawVideoFrame
{
public:
    // Allocates size bytes with malloc when size > 0.
    explicit RawVideoFrame(int size = 0);
    virtual ~RawVideoFrame();

    RawVideoFrame(const RawVideoFrame &) = delete;
    RawVideoFrame &operator=(const RawVideoFrame &) = delete;

    // Copies the bytes (reallocating with malloc when the sizes differ), pts, duration, width and
    // height; frameNumber and the two flags stay.
    void copyFrom(const RawVideoFrame &other);

    // Bytes a packed I420 picture of this size needs; 0 for a size that is not positive and even.
    static int i420Size(int width, int height);

    unsigned char *data = nullptr;
    int size = 0;
    quint16 frameNumber = 0;
    double pts = 0;      // ms
    double duration = 0; // ms; only a file reader fills it
    int width = 0;
    int height = 0;
    quint8 mallocStorage = 0; // 1: data is freed with free, 0: with delete[]
    quint8 keyFrameWanted = 0; // 1: start a key frame with this picture

private:
    void freeData();
};
