#include "media/capture/PixelConverter.h"

#include <cstdio>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

PixelConverter::~PixelConverter()
{
    close();
}

bool PixelConverter::isSupportedFormat(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_RGB24:
    case AV_PIX_FMT_BGR24:
    case AV_PIX_FMT_NV12:
    case AV_PIX_FMT_NV21:
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_BGRA:
        return true;
    default:
        return false;
    }
}

bool PixelConverter::isYuvFormat(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_NV21;
}

bool PixelConverter::usesBt709(int width, int height)
{
    return width >= 1280 || height > 576;
}

int PixelConverter::pictureSize(int width, int height, int format)
{
    if (!isSupportedFormat(format) || width <= 0 || height <= 0)
        return 0;
    const int size = av_image_get_buffer_size(AVPixelFormat(format), width, height, 1);
    return size > 0 ? size : 0;
}

bool PixelConverter::open(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int srcFormat, int dstFormat)
{
    close();
    if (!isSupportedFormat(srcFormat)) {
        std::fprintf(stderr, "nonsupport src format\n");
        return false;
    }
    if (!isSupportedFormat(dstFormat)) {
        std::fprintf(stderr, "nonsupport dst format\n");
        return false;
    }
    if (pictureSize(srcWidth, srcHeight, srcFormat) == 0 || pictureSize(dstWidth, dstHeight, dstFormat) == 0)
        return false;
    m_context = sws_getContext(srcWidth, srcHeight, AVPixelFormat(srcFormat), dstWidth, dstHeight,
                               AVPixelFormat(dstFormat), SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_context) {
        std::fprintf(stderr, "Could not allocate the scaler\n");
        return false;
    }
    // The matrix follows the YUV side; a conversion between two YUV pictures keeps the values.
    const bool bt709 = isYuvFormat(dstFormat) ? usesBt709(dstWidth, dstHeight) : usesBt709(srcWidth, srcHeight);
    const int *table = sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    const int srcRange = isYuvFormat(srcFormat) ? 0 : 1;
    const int dstRange = isYuvFormat(dstFormat) ? 0 : 1;
    sws_setColorspaceDetails(m_context, table, srcRange, table, dstRange, 0, 1 << 16, 1 << 16);
    m_srcWidth = srcWidth;
    m_srcHeight = srcHeight;
    m_srcFormat = srcFormat;
    m_dstWidth = dstWidth;
    m_dstHeight = dstHeight;
    m_dstFormat = dstFormat;
    return true;
}

void PixelConverter::convert(const unsigned char *src, unsigned char *dst)
{
    if (!m_context || !src || !dst)
        return;
    uint8_t *planes[4] = {};
    int strides[4] = {};
    av_image_fill_arrays(planes, strides, src, AVPixelFormat(m_srcFormat), m_srcWidth, m_srcHeight, 1);
    scale(planes, strides, dst);
}

void PixelConverter::convertRows(const unsigned char *src, int stride, unsigned char *dst)
{
    if (!m_context || !src || !dst)
        return;
    const unsigned char *planes[4] = {src, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    scale(planes, strides, dst);
}

void PixelConverter::scale(const unsigned char *const srcPlanes[4], const int srcStrides[4], unsigned char *dst)
{
    uint8_t *planes[4] = {};
    int strides[4] = {};
    av_image_fill_arrays(planes, strides, dst, AVPixelFormat(m_dstFormat), m_dstWidth, m_dstHeight, 1);
    sws_scale(m_context, srcPlanes, srcStrides, 0, m_srcHeight, planes, strides);
}

void PixelConverter::close()
{
    sws_freeContext(m_context);
    m_context = nullptr;
    m_srcFormat = m_dstFormat = -1;
    m_srcWidth = m_srcHeight = m_dstWidth = m_dstHeight = 0;
}
