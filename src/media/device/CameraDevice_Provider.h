#pragma once

#include "media/device/DeviceListProvider.h"
#include "platform/CameraDevices.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

class CameraDevice_Model;
class ICameraDeviceWatcher;

// The cameras, listed on the provider's own thread, each with the mode it is opened in: the
// system's capture devices, then the test pictures that the setting [Camera] TestSources names
// ("name=lavfi graph" entries separated by "|", e.g. "Test camera=testsrc=size=640x480:rate=15";
// a name ending in "@front" or "@back" gives the camera that position, "Rear@back=testsrc").
// A camera without a mode of positive frame rates is left out.
class CameraDevice_Provider : public DeviceListProvider
{
    Q_OBJECT
public:
    struct TestSource
    {
        QString name;
        QString graph;
        int position = 0; // 0 unspecified, 1 back, 2 front
    };

    explicit CameraDevice_Provider(QObject *parent = nullptr);
    ~CameraDevice_Provider() override;

    QList<CameraDevice_Model *> published() const { return m_published; }

    // Tells the watcher the current list on every call; binding twice keeps one binding.
    void bindWatcher(ICameraDeviceWatcher *watcher);
    void unbindWatcher(ICameraDeviceWatcher *watcher);

    // The mode a camera is opened in: the highest top frame rate, and among modes of that same
    // range the one larger in both width and height. A mode with a rate not above 0 is never taken;
    // an invalid result (maxFrameRate 0) when there is none.
    static CameraMode chooseMode(const QVector<CameraMode> &modes);
    static QVector<TestSource> parseTestSources(const QString &setting);

protected:
    void prepareRefresh() override;
    void enumerate() override;
    void dropWorking() override;
    void publishWorking() override;
    void notifyWatchers() override;

private:
    void addCamera(const CameraDeviceInfo &info);

    QVector<TestSource> m_testSources; // read on the GUI thread before each refresh
    QList<CameraDevice_Model *> m_published;
    QList<CameraDevice_Model *> m_working; // the enumeration thread's while running
    QSet<ICameraDeviceWatcher *> m_watchers;
};
