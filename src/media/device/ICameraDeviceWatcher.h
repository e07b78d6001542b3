#pragma once

#include <QList>

class CameraDevice_Model;

// Told on the GUI thread when the camera list was refreshed. The models stay the provider's and go
// at its next refresh: a watcher copies what it keeps.
class ICameraDeviceWatcher
{
public:
    virtual void onCameraListChanged(const QList<CameraDevice_Model *> &cameras) = 0;

protected:
    ~ICameraDeviceWatcher() = default;
};
