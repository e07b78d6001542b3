#include "media/codec/RawVideoFrame.h"

#include <cstdlib>
#include <cstring>

RawVideoFrame::RawVideoFrame(int size)
{
    if (size > 0) {
        data = static_cast<unsigned char *>(std::malloc(size_t(size)));
        if (data) {
            this->size = size;
            mallocStorage = 1;
        }
    }
}

RawVideoFrame::~RawVideoFrame()
{
    freeData();
}

void RawVideoFrame::freeData()
{
    if (mallocStorage)
        std::free(data);
    else
        delete[] data;
    data = nullptr;
    size = 0;
}

void RawVideoFrame::copyFrom(const RawVideoFrame &other)
{
    if (&other == this)
        return;
    if (size != other.size || !data) {
        freeData();
        if (other.size > 0) {
            data = static_cast<unsigned char *>(std::malloc(size_t(other.size)));
            mallocStorage = 1;
            size = data ? other.size : 0;
        }
    }
    if (data && other.data && size > 0)
        std::memcpy(data, other.data, size_t(size));
    pts = other.pts;
    duration = other.duration;
    width = other.width;
    height = other.height;
}

int RawVideoFrame::i420Size(int width, int height)
{
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || qint64(width) * height > (qint64(1) << 28))
        return 0;
    return width * height * 3 / 2;
}
