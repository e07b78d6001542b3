#include "media/camera/CameraPhoto.h"

#include "media/camera/VideoRotator.h"
#include "media/capture/PixelConverter.h"

#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

QImage cameraFrameToImage(const unsigned char *src, unsigned char *dst, int width, int height, int rotationType,
                          int pixelFormat)
{
    if (!src || !dst)
        return QImage();
    // The turned picture needs a buffer of its own: converting from dst into dst would overwrite the
    // YUV planes while they are still being read.
    std::vector<unsigned char> turned;
    if (rotationType != 0) {
        VideoRotator rotator;
        if (!rotator.open(width, height, pixelFormat, rotationType))
            return QImage();
        turned.resize(size_t(PixelConverter::pictureSize(width, height, pixelFormat)));
        if (!rotator.rotate(src, turned.data()))
            return QImage();
        width = rotator.outputWidth();
        height = rotator.outputHeight();
        src = turned.data();
    }
    PixelConverter converter;
    if (!converter.open(width, height, width, height, pixelFormat, AV_PIX_FMT_RGB24))
        return QImage();
    converter.convert(src, dst);
    return QImage(dst, width, height, width * 3, QImage::Format_RGB888);
}
