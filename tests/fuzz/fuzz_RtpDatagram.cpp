// fuzz-libs: media
// Received datagrams: the video and audio packet readers, and assembly of what they accept.
#include "media/rtp/H264Convert.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 70000)
        return 0;
    const int length = int(size);
    H264_Rtp_Data::payloadTypeOf(data, length);

    for (int payloadSize : {RtpConst::PayloadSize, 6, 62}) {
        H264_Rtp_Data video;
        if (!video.parse(data, length, payloadSize))
            continue;
        if (video.bufferSize < RtpConst::VideoHeaderSize || video.padding < 0 || video.wireLength() != length)
            abort();
        if (std::memcmp(video.buffer, data, size) != 0)
            abort();
        H264_Rtp_Data *list[] = {&video};
        MediaFrame frame;
        if (!video.isParity() && H264Convert().assemble(list, 1, &frame) && frame.size <= 0)
            abort();
    }

    Speex_Rtp_Data audio;
    if (audio.parse(data, length)) {
        if (audio.bufferSize != RtpConst::AudioHeaderSize + audio.extension.length1 + audio.extension.length2)
            abort();
        Speex_Rtp_Data again;
        audio.writePacket();
        if (!again.parse(audio.buffer, audio.bufferSize))
            abort();
    }
    return 0;
}
