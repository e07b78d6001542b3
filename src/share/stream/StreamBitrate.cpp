#include "share/stream/StreamBitrate.h"

#include <cmath>

namespace StreamBitrate {

float factorFromText(const QString &value)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    return ok && number == 1 ? HighFactor : NormalFactor;
}

float factorOf(ConfigHelper::BitrateInfoTypes key)
{
    return factorFromText(ConfigHelper::of<ConfigHelper::BitrateInfoTypes>()->read(key));
}

int kbits(int width, int height, float factor)
{
    if (width <= 0 || height <= 0)
        return 0;
    return int(std::ceil(double(width) * double(height) / 1024.0 * double(factor)));
}

} // namespace StreamBitrate
