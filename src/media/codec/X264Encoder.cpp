#include "media/codec/X264Encoder.h"

#include "media/codec/RawVideoFrame.h"

#include <QDebug>

X264Encoder::~X264Encoder()
{
    close();
}

bool X264Encoder::open(int width, int height, int fps, int keyFrameInterval, int vbvMaxBitrate, int bitrate,
                       bool repeatHeaders, int rateControlMethod, int bFrames)
{
    close();
    if (RawVideoFrame::i420Size(width, height) == 0 || fps <= 0 || bitrate <= 0) {
        qWarning() << "x264 open refused" << width << height << fps << bitrate;
        return false;
    }
    x264_param_default(&m_param);
    if (x264_param_default_preset(&m_param, "ultrafast", "zerolatency") < 0) {
        qWarning() << "x264 preset refused";
        return false;
    }
    // x264 warns on every open that the maximum rate has no buffer size to act on; the warning adds
    // nothing once known, so only errors are printed.
    m_param.i_log_level = X264_LOG_ERROR;
    m_param.i_csp = X264_CSP_I420;
    m_param.i_width = width;
    m_param.i_height = height;
    m_param.i_fps_num = uint32_t(fps);
    m_param.i_fps_den = 1;
    m_param.i_timebase_num = 1;
    m_param.i_timebase_den = 1000;
    m_param.i_keyint_max = keyFrameInterval;
    m_param.i_bframe = bFrames;
    m_param.i_bframe_pyramid = X264_B_PYRAMID_NONE;
    m_param.rc.i_rc_method = rateControlMethod;
    m_param.rc.i_bitrate = bitrate;
    m_param.rc.i_vbv_max_bitrate = vbvMaxBitrate;
    m_param.rc.f_rate_tolerance = 2.0f;
    m_param.rc.f_rf_constant = 25;
    m_param.rc.f_rf_constant_max = 45;
    m_param.rc.f_vbv_buffer_init = 0;
    m_param.b_annexb = 1;
    m_param.b_repeat_headers = repeatHeaders ? 1 : 0;
    if (x264_param_apply_profile(&m_param, "main") < 0) {
        qWarning() << "x264 profile refused";
        return false;
    }
    m_handle = x264_encoder_open(&m_param);
    if (!m_handle) {
        qWarning() << "x264 open failed" << width << height << bitrate;
        return false;
    }
    m_width = width;
    m_height = height;

    x264_nal_t *headers = nullptr;
    int headerCount = 0;
    if (x264_encoder_headers(m_handle, &headers, &headerCount) < 0) {
        qWarning() << "x264 headers failed";
        close();
        return false;
    }
    for (int i = 0; i < headerCount; ++i) {
        // Annex-B: start code, NAL header byte, then profile_idc and the constraint flags.
        if (headers[i].i_type == NAL_SPS && headers[i].i_payload >= 7) {
            const int at = headers[i].b_long_startcode ? 4 : 3;
            m_profile = headers[i].p_payload[at + 1];
            m_constraints = headers[i].p_payload[at + 2];
        }
    }

    // The input picture borrows the caller's planes for the time of one encode call; x264 copies
    // them into its own frame before it returns.
    x264_picture_init(&m_input);
    m_input.img.i_csp = X264_CSP_I420;
    m_input.img.i_plane = 3;
    m_input.img.i_stride[0] = width;
    m_input.img.i_stride[1] = width / 2;
    m_input.img.i_stride[2] = width / 2;
    x264_picture_init(&m_output);
    return true;
}

int X264Encoder::encode(const unsigned char *i420, int size, qint64 pts, bool keyFrame)
{
    if (!m_handle)
        return -1;
    const int need = RawVideoFrame::i420Size(m_width, m_height);
    if (!i420 || size < need) {
        qWarning() << "x264 picture too small" << size << need;
        return -1;
    }
    auto *y = const_cast<uint8_t *>(i420);
    const int lumaSize = m_width * m_height;
    m_input.img.plane[0] = y;
    m_input.img.plane[1] = y + lumaSize;
    m_input.img.plane[2] = y + lumaSize + lumaSize / 4;
    m_input.i_pts = pts;
    m_input.i_type = keyFrame ? X264_TYPE_IDR : X264_TYPE_AUTO;
    int count = 0;
    const int bytes = x264_encoder_encode(m_handle, &m_nals, &count, &m_input, &m_output);
    m_input.img.plane[0] = m_input.img.plane[1] = m_input.img.plane[2] = nullptr;
    if (bytes < 0) {
        qWarning("Error.\n");
        m_nals = nullptr;
        return -1;
    }
    return bytes == 0 ? 0 : count;
}

void X264Encoder::close()
{
    if (m_handle)
        x264_encoder_close(m_handle);
    m_handle = nullptr;
    m_nals = nullptr;
    m_width = m_height = 0;
    m_profile = m_constraints = 0;
}
