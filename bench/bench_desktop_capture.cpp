// bench-libs: media
// Desktop capture per frame on the X server in DISPLAY: the shared-memory grab with the pointer
// blended in, then scaling and conversion to I420 (DesktopCapturer::capture), against a plain memcpy
// of one screen-sized BGRA frame as the base.
//   usage: scripts/xvfb-display.sh -s 1920x1080x24 build/test/bench/bench_desktop_capture [frames, default 200]
#include "media/capture/DesktopCapturer.h"
#include "platform/IScreenGrabber.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

template <typename F>
double perFrameMs(int frames, F &&step)
{
    step(); // warm the caches and the scaler
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        step();
    return double(timer.nsecsElapsed()) / 1e6 / frames;
}

} // namespace

int main(int argc, char **argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::unique_ptr<IScreenGrabber> grabber = createScreenGrabber();
    if (!grabber->open()) {
        std::fprintf(stderr, "no X display to capture (run under scripts/xvfb-display.sh)\n");
        return 1;
    }
    const int w = grabber->monitor().width();
    const int h = grabber->monitor().height();

    std::vector<unsigned char> source(size_t(w) * size_t(h) * 4, 77);
    std::vector<unsigned char> copy(source.size());
    const double memcpyMs = perFrameMs(frames, [&] {
        std::memcpy(copy.data(), source.data(), source.size());
        source[size_t(copy[0]) % source.size()] ^= 1; // keep the copy from being optimised away
    });

    const double grabMs = perFrameMs(frames, [&] {
        int stride = 0;
        if (!grabber->grab(&stride))
            std::abort();
    });
    grabber->close();

    DesktopCapturer capturer;
    if (!capturer.open(1920, 1080, true))
        return 1;
    std::vector<unsigned char> frame(size_t(capturer.width()) * size_t(capturer.height()) * 3 / 2);
    const double captureMs = perFrameMs(frames, [&] {
        if (!capturer.capture(frame.data()))
            std::abort();
    });

    std::printf("screen %dx%d -> %dx%d I420, %d frames\n", w, h, capturer.width(), capturer.height(), frames);
    std::printf("%-38s %10s %10s\n", "step", "ms/frame", "x memcpy");
    std::printf("%-38s %10.3f %10.1f\n", "memcpy of the BGRA frame (base)", memcpyMs, 1.0);
    std::printf("%-38s %10.3f %10.1f\n", "grab with pointer (MIT-SHM, XFixes)", grabMs, grabMs / memcpyMs);
    std::printf("%-38s %10.3f %10.1f\n", "grab + scale + convert (capture)", captureMs, captureMs / memcpyMs);
    std::printf("%-38s %10.1f\n", "frames a second (capture)", 1000.0 / captureMs);
    return 0;
}
