#pragma once

#include <QtGlobal>

struct SwsContext;

// Scaling and pixel-format conversion of packed pictures (planes one after the other, rows without
// gaps) with libswscale, bicubic. Formats are FFmpeg's: 0 I420, 2 RGB24, 3 BGR24, 23 NV12, 24 NV21,
// 25 ARGB, 26 RGBA, 27 ABGR, 28 BGRA.
//
// The YUV side is always studio range (16-235 / 16-240) with the matrix every decoder assumes for
// an untagged stream of that size: BT.709 when the YUV picture is at least 1280 wide or more than 576
// high, BT.601 otherwise.
class PixelConverter
{
public:
    PixelConverter() = default;
    ~PixelConverter();
    PixelConverter(const PixelConverter &) = delete;
    PixelConverter &operator=(const PixelConverter &) = delete;

    // False (with a message) for a format outside the list or a size the scaler refuses.
    bool open(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int srcFormat, int dstFormat);
    // src holds one packed source picture, dst receives one packed destination picture.
    void convert(const unsigned char *src, unsigned char *dst);
    // The same from a single-plane source whose rows are stride bytes apart (a screen grab).
    void convertRows(const unsigned char *src, int stride, unsigned char *dst);
    void close();
    bool isOpen() const { return m_context != nullptr; }

    static bool isSupportedFormat(int format);
    static bool isYuvFormat(int format);
    // The matrix rule for a YUV picture of this size.
    static bool usesBt709(int width, int height);
    // Bytes of one packed picture; 0 for an unsupported format or size.
    static int pictureSize(int width, int height, int format);

private:
    void scale(const unsigned char *const srcPlanes[4], const int srcStrides[4], unsigned char *dst);

    SwsContext *m_context = nullptr;
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_srcFormat = -1;
    int m_dstWidth = 0;
    int m_dstHeight = 0;
    int m_dstFormat = -1;
};
