#include "media/rtp/MediaFrame.h"

#include <cstdlib>

MediaFrame::MediaFrame(int blockSize)
{
    if (blockSize > 0) {
        data = static_cast<unsigned char *>(std::malloc(size_t(blockSize)));
        size = data ? blockSize : 0;
    }
}

MediaFrame::~MediaFrame()
{
    freeData();
}

void MediaFrame::freeData()
{
    if (mallocated)
        std::free(data);
    else
        delete[] data;
    data = nullptr;
    size = 0;
}
