#include "media/device/AudioDevice_Model.h"

void AudioDevice_Model::copyTo(AudioDevice_Model *other) const
{
    if (!other || other == this)
        return;
    other->setDeviceIndex(m_deviceIndex);
    other->setName(m_name);
    other->setMaxChannelCount(m_maxChannelCount);
    other->setDefaultSampleRate(m_defaultSampleRate);
}
