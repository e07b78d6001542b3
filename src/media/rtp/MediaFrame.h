#pragma once

#include <QtGlobal>

// One assembled video frame (Annex-B byte stream), passed from the video store to a player.
class MediaFrame
{
public:
    // Allocates the block with malloc when size is positive.
    explicit MediaFrame(int size = 0);
    ~MediaFrame();

    MediaFrame(const MediaFrame &) = delete;
    MediaFrame &operator=(const MediaFrame &) = delete;

    // Releases the block the way it was allocated and clears the pointer.
    void freeData();

    bool mallocated = true; // false: the block came from new[]
    int frameKind = 0;      // 1 key frame, 3 other
    qint64 time = 0;
    qint64 time2 = 0;
    quint16 frameNumber = 0;
    unsigned char *data = nullptr;
    int size = 0;
};
