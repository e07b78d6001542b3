#include "media/device/CameraDevice_Model.h"

void CameraDevice_Model::copyTo(CameraDevice_Model *other) const
{
    if (!other || other == this)
        return;
    other->setName(m_name);
    other->setWidth(m_width);
    other->setHeight(m_height);
    other->setMinFrameRate(m_minFrameRate);
    other->setMaxFrameRate(m_maxFrameRate);
    other->setPosition(m_position);
    other->setInputFormat(m_inputFormat);
    other->setDevice(m_device);
}
