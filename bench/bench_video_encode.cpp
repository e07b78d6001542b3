// bench-libs: media
// Encode + packetise + parity per video frame on one core, at the sizes the streams use, on
// screen-like and camera-like pictures. x264 alone on the same pictures is the base: the table shows
// both rates and what the stream's own work (packetising and parity) costs against x264's.
//   usage: bench_video_encode [frames per measurement, default 100]
#include "media/codec/RawVideoFrame.h"
#include "media/codec/X264Encoder.h"
#include "media/rtp/H264Packer.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpFrameWriter.h"

#include <QElapsedTimer>

#include <sched.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int Distinct = 25; // pictures made per case, then repeated

using Picture = std::vector<unsigned char>;

// A desktop: flat background, rows of "text" strokes, a window that scrolls by a line a frame and a
// pointer that moves.
std::vector<Picture> screenLike(int w, int h)
{
    std::vector<Picture> out;
    std::mt19937 random(3);
    Picture base(size_t(w * h), 235);
    for (int y = 40; y + 12 < h; y += 18)
        for (int x = 30; x < w - 30; x += 7)
            if (random() % 5)
                for (int dy = 0; dy < 10; ++dy)
                    base[size_t((y + dy) * w + x + int(random() % 3))] = 30;
    for (int f = 0; f < Distinct; ++f) {
        Picture p(size_t(w * h * 3 / 2), 128);
        std::memcpy(p.data(), base.data(), base.size());
        const int top = h / 4;
        const int scroll = (f * 18) % (h / 2);
        for (int y = top; y < top + h / 2; ++y)
            std::memcpy(&p[size_t(y * w + w / 3)], &base[size_t(((y + scroll) % h) * w)], size_t(w / 2));
        const int px = (f * 37) % (w - 20);
        const int py = (f * 23) % (h - 20);
        for (int y = py; y < py + 16; ++y)
            for (int x = px; x < px + 10; ++x)
                p[size_t(y * w + x)] = 0;
        out.push_back(std::move(p));
    }
    return out;
}

// A camera: smooth shading that pans, a moving bright blob and sensor noise on every pixel.
std::vector<Picture> cameraLike(int w, int h)
{
    std::vector<Picture> out;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 3);
    for (int f = 0; f < Distinct; ++f) {
        Picture p(size_t(w * h * 3 / 2));
        const double cx = w * (0.3 + 0.01 * f);
        const double cy = h * 0.5;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double shade = 90 + 60 * std::sin((x + 4 * f) * 0.01) * std::cos(y * 0.013);
                const double d = std::hypot(x - cx, y - cy) / (h * 0.2);
                const double v = shade + 80 * std::exp(-d * d) + noise(random);
                p[size_t(y * w + x)] = (unsigned char)std::clamp(v, 0.0, 255.0);
            }
        for (int i = w * h; i < w * h * 3 / 2; ++i)
            p[size_t(i)] = (unsigned char)(128 + ((i / 7 + f) % 9) - 4);
        out.push_back(std::move(p));
    }
    return out;
}

struct Figures
{
    double x264Ms = 0;   // x264 in the stream's encoder
    double ownMs = 0;    // packetising and parity
    double packets = 0;  // data + parity per frame
};

bool openEncoder(X264Encoder &encoder, int w, int h)
{
    const int bitrate = int(std::ceil(double(w) * h / 1024 * 2.0));
    return encoder.open(w, h, 25, 1000, int(1.2 * bitrate), bitrate, true, X264_RC_ABR, 0);
}

// x264 alone, through its own API on a picture it allocated: the base.
double x264Alone(const std::vector<Picture> &pictures, int w, int h, int frames)
{
    x264_param_t p;
    x264_param_default_preset(&p, "ultrafast", "zerolatency");
    p.i_log_level = X264_LOG_ERROR;
    p.i_csp = X264_CSP_I420;
    p.i_width = w;
    p.i_height = h;
    p.i_fps_num = 25;
    p.i_fps_den = 1;
    p.i_timebase_num = 1;
    p.i_timebase_den = 1000;
    p.i_keyint_max = 1000;
    p.i_bframe = 0;
    p.rc.i_rc_method = X264_RC_ABR;
    p.rc.i_bitrate = int(std::ceil(double(w) * h / 1024 * 2.0));
    p.rc.i_vbv_max_bitrate = int(1.2 * p.rc.i_bitrate);
    p.rc.f_rate_tolerance = 2.0f;
    p.b_annexb = 1;
    p.b_repeat_headers = 1;
    x264_param_apply_profile(&p, "main");
    x264_t *x = x264_encoder_open(&p);
    x264_picture_t in;
    x264_picture_t out;
    x264_picture_alloc(&in, X264_CSP_I420, w, h);
    QElapsedTimer timer;
    qint64 ns = 0;
    for (int f = 0; f < frames; ++f) {
        const Picture &pic = pictures[size_t(f % Distinct)];
        std::memcpy(in.img.plane[0], pic.data(), size_t(w * h));
        std::memcpy(in.img.plane[1], pic.data() + w * h, size_t(w * h / 4));
        std::memcpy(in.img.plane[2], pic.data() + w * h * 5 / 4, size_t(w * h / 4));
        in.i_pts = f * 40;
        x264_nal_t *nals = nullptr;
        int count = 0;
        timer.start();
        x264_encoder_encode(x, &nals, &count, &in, &out);
        ns += timer.nsecsElapsed();
    }
    x264_picture_clean(&in);
    x264_encoder_close(x);
    return double(ns) / 1e6 / frames;
}

Figures pipeline(const std::vector<Picture> &pictures, int w, int h, int frames)
{
    Figures fig;
    X264Encoder encoder;
    if (!openEncoder(encoder, w, h))
        return fig;
    RtpFrameWriter writer(0x42, RtpConst::PayloadSize, 0);
    QElapsedTimer timer;
    qint64 x264Ns = 0;
    qint64 ownNs = 0;
    qint64 packets = 0;
    const int size = RawVideoFrame::i420Size(w, h);
    for (int f = 0; f < frames; ++f) {
        const Picture &pic = pictures[size_t(f % Distinct)];
        timer.start();
        const int count = encoder.encode(pic.data(), size, f * 40);
        x264Ns += timer.nsecsElapsed();
        if (count <= 0)
            continue;
        timer.start();
        const x264_picture_t &out = encoder.outputPicture();
        H264FrameInfo info;
        info.frameKind = out.i_type;
        info.time = out.i_pts;
        info.time2 = out.i_dts;
        H264Packer::Packets list = writer.writeFrame(
            H264Packer::packNals(info, encoder.nals(), count, RtpConst::PayloadSize, true), out.i_type);
        ownNs += timer.nsecsElapsed();
        packets += qint64(list.size());
    }
    fig.x264Ms = double(x264Ns) / 1e6 / frames;
    fig.ownMs = double(ownNs) / 1e6 / frames;
    fig.packets = double(packets) / frames;
    return fig;
}

} // namespace

int main(int argc, char **argv)
{
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100;
    // One core: x264 sizes its thread pool from the affinity mask.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);

    std::printf("%-10s %-7s %12s %14s %10s %10s %9s %8s\n", "size", "content", "x264 fps", "pipeline fps",
                "x264 ms", "own ms", "pkts/frm", "own/x264");
    const int sizes[][2] = {{1920, 1080}, {1280, 720}, {640, 480}};
    for (const auto &s : sizes) {
        for (int content = 0; content < 2; ++content) {
            const auto pictures = content == 0 ? screenLike(s[0], s[1]) : cameraLike(s[0], s[1]);
            const double alone = x264Alone(pictures, s[0], s[1], frames);
            const Figures fig = pipeline(pictures, s[0], s[1], frames);
            std::printf("%4dx%-5d %-7s %12.1f %14.1f %10.2f %10.3f %9.1f %7.2f%%\n", s[0], s[1],
                        content == 0 ? "screen" : "camera", 1000.0 / alone, 1000.0 / (fig.x264Ms + fig.ownMs),
                        fig.x264Ms, fig.ownMs, fig.packets, 100.0 * fig.ownMs / alone);
        }
    }
    return 0;
}
