#pragma once

#include <QtGlobal>

#include <memory>

extern "C" {
#include <stdint.h>
#include <x264.h>
}

// A thin owner of one x264 encoder for packed I420 pictures of one size. The parameters are those
// of every video stream: "ultrafast" preset, "zerolatency" tune, "main" profile requested, Annex-B
// output with SPS and PPS before every key frame. Used by one thread.
class X264Encoder
{
public:
    X264Encoder() = default;
    ~X264Encoder();
    X264Encoder(const X264Encoder &) = delete;
    X264Encoder &operator=(const X264Encoder &) = delete;

    // False, and closed, when a size is odd or not positive, or x264 refuses the parameters.
    bool open(int width, int height, int fps, int keyFrameInterval, int vbvMaxBitrate, int bitrate,
              bool repeatHeaders, int rateControlMethod, int bFrames);
    // Encodes one picture of exactly the opened size (size >= width x height x 3 / 2 bytes) with its
    // presentation time in ms; `keyFrame` makes it an IDR picture (with SPS and PPS before it) on
    // the open encoder. Returns the number of NALs out (0 when x264 holds the picture back), -1 when
    // the picture does not fit or x264 fails; the picture is then dropped.
    int encode(const unsigned char *i420, int size, qint64 pts, bool keyFrame = false);
    void close();

    bool isOpen() const { return m_handle != nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const x264_nal_t *nals() const { return m_nals; }
    const x264_picture_t &outputPicture() const { return m_output; }
    // profile_idc of the sequence header x264 wrote at open (66 baseline, 77 main), 0 when closed.
    int streamProfile() const { return m_profile; }
    // constraint_set flags byte of that header (bit 6: constraint_set1, baseline within main).
    int streamConstraints() const { return m_constraints; }

private:
    x264_t *m_handle = nullptr;
    x264_param_t m_param {};
    x264_picture_t m_input {};
    x264_picture_t m_output {};
    x264_nal_t *m_nals = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_profile = 0;
    int m_constraints = 0;
};
