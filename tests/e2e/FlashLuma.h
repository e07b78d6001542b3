#pragma once

#include <QByteArray>

// The live video's film flashes white at each tone; both ends of the live-video drivers spot the
// flash by the mean of a sparse grid of a picture's luma plane. -1 for a picture too short for its
// size.
inline int sparseLumaMean(int width, int height, const QByteArray &data)
{
    if (width <= 0 || height <= 0 || data.size() < width * height)
        return -1;
    const auto *luma = reinterpret_cast<const uchar *>(data.constData());
    qint64 total = 0;
    int count = 0;
    for (int y = 0; y < height; y += 8) {
        for (int x = 0; x < width; x += 8) {
            total += luma[y * width + x];
            ++count;
        }
    }
    return count > 0 ? int(total / count) : -1;
}
