#pragma once

#include "media/codec/RawVideoFrame.h"
#include "media/rtp/MediaFrame.h"

#include <memory>

// A decoded picture with the access unit it came from; whoever takes it owns both.
struct DecodedFrame
{
    std::unique_ptr<RawVideoFrame> picture;
    std::unique_ptr<MediaFrame> unit;
};
