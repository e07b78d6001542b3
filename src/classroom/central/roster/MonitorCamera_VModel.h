#pragma once

#include "core/PropertyMacro.h"

#include <QList>
#include <QObject>
#include <QVariantList>

class CameraDevice_VModel;

// A seat tile's camera part: the seat's reported camera list and where its camera query stands.
// The watching and streaming side is added with camera monitoring.
class MonitorCamera_VModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList cameras READ cameras NOTIFY camerasChanged)
    KESTRANEL_PROPERTY(int, cameraIndex, setCameraIndex)
    KESTRANEL_PROPERTY(int, cameraMonitorIndex, setCameraMonitorIndex)
    KESTRANEL_PROPERTY(int, cameraQueryNumber, setCameraQueryNumber)
    KESTRANEL_PROPERTY(bool, cameraQueryCompleted, setCameraQueryCompleted)
public:
    explicit MonitorCamera_VModel(QObject *parent = nullptr);
    ~MonitorCamera_VModel() override;

    QVariantList cameras() const;
    const QList<CameraDevice_VModel *> &cameraList() const { return m_cameras; }
    // Deletes the rows; the caller emits camerasChanged.
    void clearCameras();
    // Takes the row.
    void appendCamera(CameraDevice_VModel *camera);

signals:
    void camerasChanged();

private:
    QList<CameraDevice_VModel *> m_cameras;
};
