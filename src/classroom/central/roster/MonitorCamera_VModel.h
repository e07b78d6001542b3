#pragma once

#include "classroom/central/roster/StreamTile_VModel.h"

#include <QList>
#include <QRect>
#include <QVariantList>

class CameraDevice_VModel;

// A seat tile's camera tile: the watched camera stream's state (StreamTile_VModel), the seat's
// reported camera list and where its camera query stands, the camera the teacher chose and the
// one being streamed, and the focus area the teacher last pressed on the picture.
class MonitorCamera_VModel : public StreamTile_VModel
{
    Q_OBJECT
    Q_PROPERTY(QVariantList cameras READ cameras NOTIFY camerasChanged)
    KESTRANEL_PROPERTY(bool, focusable, setFocusable)
    KESTRANEL_PROPERTY(int, cameraIndex, setCameraIndex)
    Q_PROPERTY(QString cameraMonitorName READ cameraMonitorName NOTIFY cameraMonitorNameChanged)
    Q_PROPERTY(int cameraMonitorIndex READ cameraMonitorIndex NOTIFY cameraMonitorIndexChanged)
    Q_PROPERTY(int cameraMonitorPosition READ cameraMonitorPosition NOTIFY cameraMonitorPositionChanged)
    KESTRANEL_PROPERTY(bool, cameraQueryCompleted, setCameraQueryCompleted)
    KESTRANEL_PROPERTY(int, cameraQueryNumber, setCameraQueryNumber)
    Q_PROPERTY(int focusX READ focusX NOTIFY focusXChanged)
    Q_PROPERTY(int focusY READ focusY NOTIFY focusYChanged)
    Q_PROPERTY(int focusWidth READ focusWidth NOTIFY focusWidthChanged)
    Q_PROPERTY(int focusHeight READ focusHeight NOTIFY focusHeightChanged)
public:
    explicit MonitorCamera_VModel(QObject *parent = nullptr);
    ~MonitorCamera_VModel() override;

    QVariantList cameras() const;
    const QList<CameraDevice_VModel *> &cameraList() const { return m_cameras; }
    // Deletes the rows; the caller emits camerasChanged.
    void clearCameras();
    // Takes the row.
    void appendCamera(CameraDevice_VModel *camera);

    QString cameraMonitorName() const { return m_cameraMonitorName; }
    int cameraMonitorIndex() const { return m_cameraMonitorIndex; }
    int cameraMonitorPosition() const { return m_cameraMonitorPosition; }
    // The stream id (0 none), the camera being streamed (-1 none) and the side it faces; every
    // row's display name marks the streamed one.
    void setMonitor(quint32 streamId, int index, int position);
    // Kept for the roster's tests and reports; the same as setMonitor with the position kept.
    void setCameraMonitorIndex(int index) { setMonitor(streamId(), index, m_cameraMonitorPosition); }

    int focusX() const { return m_focus.x(); }
    int focusY() const { return m_focus.y(); }
    int focusWidth() const { return m_focus.width(); }
    int focusHeight() const { return m_focus.height(); }
    // The teacher's press (x, y) on a view of viewWidth x viewHeight showing the picture: the focus
    // area in camera pixels. Nothing before a picture was shown.
    void updateFocus(double x, double y, double viewWidth, double viewHeight);

signals:
    void camerasChanged();
    void cameraMonitorNameChanged();
    void cameraMonitorIndexChanged();
    void cameraMonitorPositionChanged();
    void focusXChanged();
    void focusYChanged();
    void focusWidthChanged();
    void focusHeightChanged();
    // The seat opened a camera for a new stream: the window clears the old picture.
    void cameraOpened();

private:
    QList<CameraDevice_VModel *> m_cameras;
    QString m_cameraMonitorName;
    int m_cameraMonitorIndex = -1;
    int m_cameraMonitorPosition = 0;
    QRect m_focus;
};
