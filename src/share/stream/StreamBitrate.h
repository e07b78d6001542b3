#pragma once

#include "core/ConfigHelper.h"

// The bitrate of a picture stream from the bitrate settings page's choice for its feature.
namespace StreamBitrate {

constexpr float HighFactor = 2.0f;
constexpr float NormalFactor = 1.5f;

// The feature's key of the settings group BitrateInfoTypes: the value 1 chooses the high factor,
// anything else (an absent key included) the normal one.
float factorOf(ConfigHelper::BitrateInfoTypes key);
float factorFromText(const QString &value);
// kbit/s: ceil(width x height / 1024 x factor).
int kbits(int width, int height, float factor);

} // namespace StreamBitrate
