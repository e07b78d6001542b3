#pragma once

#include <QString>
#include <QVector>

// One picture mode a camera offers.
struct CameraMode
{
    int width = 0;
    int height = 0;
    double minFrameRate = 0;
    double maxFrameRate = 0;
};

// A camera of the system: what the user sees, and what the capture library opens (its input
// format and the device's address for that format).
struct CameraDeviceInfo
{
    QString name;
    QString inputFormat;
    QString device;
    int position = 0; // 0 unspecified, 1 back, 2 front
    QVector<CameraMode> modes;
};

namespace CameraDevices {
// The video capture devices of the system (video4linux: /dev/video*), in device order; a node
// that is not a capture device, or offers no mode, is left out. The folder is a parameter so that
// a test can point it at an empty one.
QVector<CameraDeviceInfo> systemCameras(const QString &deviceFolder = QStringLiteral("/dev"));
} // namespace CameraDevices
