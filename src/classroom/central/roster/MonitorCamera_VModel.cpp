#include "classroom/central/roster/MonitorCamera_VModel.h"

#include "classroom/central/roster/CameraDevice_VModel.h"
#include "core/CameraFocusArea.h"

MonitorCamera_VModel::MonitorCamera_VModel(QObject *parent) : StreamTile_VModel(parent)
{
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

void MonitorCamera_VModel::setMonitor(quint32 streamId, int index, int position)
{
    setStreamId(streamId);
    m_cameraMonitorIndex = index;
    emit cameraMonitorIndexChanged();
    m_cameraMonitorPosition = position;
    emit cameraMonitorPositionChanged();
    for (CameraDevice_VModel *camera : qAsConst(m_cameras))
        camera->updateDisplayName(index);
    m_cameraMonitorName = index >= 0 && index < m_cameras.size() ? m_cameras[index]->displayName() : QString();
    emit cameraMonitorNameChanged();
}

void MonitorCamera_VModel::updateFocus(double x, double y, double viewWidth, double viewHeight)
{
    const QSize frame = frameSize();
    const QRect area = CameraFocusArea::fromView(x, y, viewWidth, viewHeight, frame.width(), frame.height());
    if (area.isNull())
        return;
    m_focus = area;
    emit focusXChanged();
    emit focusYChanged();
    emit focusWidthChanged();
    emit focusHeightChanged();
}
