#include "media/codec/PcmChunk.h"

#include <cstdlib>

PcmChunk::PcmChunk(int size)
{
    if (size > 0) {
        data = static_cast<unsigned char *>(std::malloc(size_t(size)));
        if (data) {
            this->size = size;
            mallocStorage = 1;
        }
    }
}

PcmChunk::~PcmChunk()
{
    if (mallocStorage) {
        std::free(data);
        std::free(tempoData);
    } else {
        delete[] data;
        delete[] tempoData;
    }
}
