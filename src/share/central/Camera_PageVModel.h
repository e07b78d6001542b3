#pragma once

#include "media/camera/NativeCameraPresenter.h"
#include "media/codec/RawVideoFrame.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class Notice_Floating;
class ShareCameraModule;

// The console's camera page ("视像展台"): a live preview of one of the teacher PC's cameras, photos
// of it into the camera-photo folder, that folder opened on the desktop, and the camera shared
// with every seat through ShareCameraModule. A camera that does not open leaves the page idle and
// says so; a photo that cannot be saved returns no name and says so. GUI thread, but for the
// camera's reading thread.
class Camera_PageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(NativeCameraPresenter *nativeCamera READ nativeCamera CONSTANT)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(bool sharing READ sharing NOTIFY sharingChanged)
public:
    explicit Camera_PageVModel(QObject *parent = nullptr);
    ~Camera_PageVModel() override;

    NativeCameraPresenter *nativeCamera() { return &m_presenter; }
    bool started() const { return m_started; }
    bool sharing() const;

    // Takes the share module and the console's notice window of the page's engine.
    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void cameraSelected();
    // Starts the preview, or ends the sharing while the preview goes on.
    Q_INVOKABLE void preview();
    // Starts the preview if needed and shares the camera with every seat.
    Q_INVOKABLE void visualPresenter();
    Q_INVOKABLE void stop();
    // The photo's file name, empty when there is no picture or it could not be saved.
    Q_INVOKABLE QString takePhoto();
    Q_INVOKABLE void openPhotoFolder();
    // The preview goes from here straight to a YUV420_Render, never through script.
    Q_INVOKABLE void attachRender(QObject *render);

    // Tests and the composition hand these in instead of the engine's singletons.
    void setShareModule(ShareCameraModule *share);
    void setNotice(Notice_Floating *notice) { m_notice = notice; }
    // What opens a folder on the desktop (the system's file manager by default).
    void setOpener(std::function<bool(const QUrl &)> opener) { m_opener = std::move(opener); }
    QString lastPhotoName() const { return m_lastPhotoName; }

signals:
    void startedChanged();
    void sharingChanged();
    // data wraps the preview picture's buffer, valid until the next receiveFrame or the stop.
    void receiveFrame(int width, int height, const QByteArray &data);

public slots:
    void onPresented();

private:
    bool startPreview();
    void tell(const QString &title, const QString &text, int type);

    NativeCameraPresenter m_presenter;
    std::unique_ptr<RawVideoFrame> m_keptFrame;
    QByteArray m_imageBuffer;
    QString m_lastPhotoName;
    QPointer<ShareCameraModule> m_share;
    QMetaObject::Connection m_shareStarted;
    Notice_Floating *m_notice = nullptr;
    QMetaObject::Connection m_render;
    std::function<bool(const QUrl &)> m_opener;
    bool m_started = false;
};
