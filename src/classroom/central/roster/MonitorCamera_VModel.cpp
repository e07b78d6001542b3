#include "classroom/central/roster/MonitorCamera_VModel.h"

#include "classroom/central/roster/CameraDevice_VModel.h"

MonitorCamera_VModel::MonitorCamera_VModel(QObject *parent) : QObject(parent)
{
    m_cameraMonitorIndex = -1;
}

MonitorCamera_VModel::~MonitorCamera_VModel()
{
    clearCameras();
}

QVariantList MonitorCamera_VModel::cameras() const
{
    QVariantList list;
    for (CameraDevice_VModel *camera : m_cameras)
        list << QVariant::fromValue(camera);
    return list;
}

void MonitorCamera_VModel::clearCameras()
{
    qDeleteAll(m_cameras);
    m_cameras.clear();
}

void MonitorCamera_VModel::appendCamera(CameraDevice_VModel *camera)
{
    camera->setParent(this);
    m_cameras.append(camera);
}
