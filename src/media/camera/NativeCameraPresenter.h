#pragma once

#include "media/device/CameraDevice_Provider.h"
#include "media/device/ICameraDeviceWatcher.h"
#include "net/base/RingQueue.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QVariantList>

#include <atomic>
#include <memory>

class CameraDevice_Model;
class CameraDevice_Provider;
class NativeCameraReader;
class RawVideoFrame;

// Opens one camera of the provider's list, reads it at its frame rate on its own thread and hands
// every picture on as a packed I420 RawVideoFrame, as the camera sees it (never mirrored: a page
// held under a document camera reads left to right wherever it is shown or sent); `presented` says
// one is waiting, takeFrame takes it. One frame waits at most; a slow taker makes the reader wait.
class NativeCameraPresenter : public QThread, public ICameraDeviceWatcher
{
    Q_OBJECT
    Q_PROPERTY(QVariantList cameras READ cameras NOTIFY camerasChanged)
    Q_PROPERTY(int cameraIndex READ cameraIndex WRITE setCameraIndex NOTIFY cameraIndexChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(int rotationTypeIndex READ rotationTypeIndex WRITE setRotationTypeIndex NOTIFY
                   rotationTypeIndexChanged)
    Q_PROPERTY(QList<int> rotationTypes READ rotationTypes CONSTANT)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY videoWidthChanged)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY videoHeightChanged)
    Q_PROPERTY(int debugCameraRotaion READ debugCameraRotaion NOTIFY debugCameraRotaionChanged)
    Q_PROPERTY(int debugScreenRotaion READ debugScreenRotaion NOTIFY debugScreenRotaionChanged)
    Q_PROPERTY(int debugRotaion READ debugRotaion NOTIFY debugRotaionChanged)
public:
    explicit NativeCameraPresenter(QObject *parent = nullptr);
    ~NativeCameraPresenter() override;

    QVariantList cameras() const;
    int cameraCount() const { return m_cameras.size(); }
    int cameraIndex() const { return m_cameraIndex; }
    void setCameraIndex(int index);
    bool started() const { return m_started.load(); }
    int rotationTypeIndex() const { return m_rotationTypeIndex; }
    void setRotationTypeIndex(int index);
    QList<int> rotationTypes() const { return {0, 1, 2, 3, 4, 5}; }
    int videoWidth() const { return m_videoWidth; }
    int videoHeight() const { return m_videoHeight; }
    int frameRate() const { return m_frameRate; }
    int debugCameraRotaion() const { return 0; }
    int debugScreenRotaion() const { return 0; }
    int debugRotaion() const { return 0; }

    // Opens camera cameraIndex; with align the picture is cut to a width of a multiple of 4 and an
    // even height. Nothing happens when already started or the index is outside the list. A camera
    // that does not open leaves the presenter stopped: false, and cameraFailed names it.
    bool start(bool align);
    // Ends reading, releases the reader and drops a waiting frame.
    void stop();
    // The waiting frame, or null.
    std::unique_ptr<RawVideoFrame> takeFrame();

    // Focus on a rectangle of the picture; the cameras of this system take no focus requests, so the
    // clamped rectangle is only logged.
    Q_INVOKABLE void focus(int x, int y, int width, int height);
    Q_INVOKABLE void applyFocus() {}
    Q_INVOKABLE void binding(CameraDevice_Provider *_device_Provider);
    Q_INVOKABLE void unbinding();

    void onCameraListChanged(const QList<CameraDevice_Model *> &cameras) override;

signals:
    void camerasChanged();
    void cameraIndexChanged();
    void startedChanged();
    void rotationTypeIndexChanged();
    void videoWidthChanged();
    void videoHeightChanged();
    void debugCameraRotaionChanged();
    void debugScreenRotaionChanged();
    void debugRotaionChanged();
    void presented();
    void cameraFailed(const QString &name);

protected:
    void run() override;

private:
    QList<CameraDevice_Model *> m_cameras; // owned copies
    int m_cameraIndex = 0;
    int m_rotationTypeIndex = 0;
    std::atomic<bool> m_started{false};
    // Counted up (release) as the reading thread ends and read (acquire) once stop waited for it:
    // the reader goes back to the GUI thread, also for a checker that cannot see Qt's
    // own locks.
    std::atomic<int> m_runsEnded{0};
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    int m_frameRate = 1;
    int m_frameSize = 0;
    // Owned by the reading thread while started, by the GUI thread otherwise.
    std::unique_ptr<NativeCameraReader> m_reader;
    QElapsedTimer m_clock;
    RingQueue<RawVideoFrame> m_output{2};
    QPointer<CameraDevice_Provider> m_provider;
};
