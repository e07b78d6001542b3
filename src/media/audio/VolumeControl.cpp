#include "media/audio/VolumeControl.h"

#include <algorithm>
#include <cmath>

VolumeControl::VolumeControl(QObject *parent) : QObject(parent) {}

void VolumeControl::setVolume(double db)
{
    if (!std::isfinite(db))
        return;
    const double held = std::clamp(db, minVolume(), maxVolume());
    m_volume = held;
    m_gain = std::pow(10.0, held / 20.0);
    emit volumeChanged();
}

void VolumeControl::setMute(bool on)
{
    m_mute = on;
    emit muteChanged();
}

void VolumeControl::setFormat(bool isFloat, int channels)
{
    m_meter.setFormat(isFloat, channels);
    m_level = AudioLevelMeter::Floor;
    m_maxLevel = AudioLevelMeter::Floor;
    emit levelChanged();
    emit maxLevelChanged();
}

void VolumeControl::process(unsigned char *buffer, int bytes)
{
    if (!buffer)
        return;
    if (bytes != m_meter.byteCount())
        m_meter.setByteCount(bytes);
    double level = m_level.load();
    double maxLevel = m_maxLevel.load();
    m_meter.process(buffer, m_mute.load(), m_gain.load(), level, maxLevel);
    m_level = level;
    m_maxLevel = maxLevel;
    emit levelChanged();
    emit maxLevelChanged();
}
