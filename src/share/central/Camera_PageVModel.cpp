#include "share/central/Camera_PageVModel.h"

#include "core/Notice_Floating.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "media/camera/CameraPhoto.h"
#include "media/render/YUV420_Render.h"
#include "share/central/ShareCameraModule.h"
#include "share/stream/CameraPictures.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

extern "C" {
#include <libavutil/pixfmt.h>
}

Camera_PageVModel::Camera_PageVModel(QObject *parent)
    : QObject(parent), m_opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    connect(&m_presenter, &NativeCameraPresenter::presented, this, &Camera_PageVModel::onPresented,
            Qt::QueuedConnection);
}

Camera_PageVModel::~Camera_PageVModel()
{
    m_presenter.disconnect(this);
    stop();
    m_presenter.unbinding();
}

bool Camera_PageVModel::sharing() const
{
    return m_share && m_share->started();
}

void Camera_PageVModel::componentLoad()
{
    if (!m_share)
        setShareModule(qmlSingletonOf<ShareCameraModule>(this, "ShareCameraModule"));
    if (!m_notice)
        m_notice = qmlSingletonOf<Notice_Floating>(this, "NoticeConsole_Floating");
}

void Camera_PageVModel::setShareModule(ShareCameraModule *share)
{
    disconnect(m_shareStarted);
    m_share = share;
    if (share)
        m_shareStarted = connect(share, &ShareCameraModule::startedChanged, this, &Camera_PageVModel::sharingChanged);
}

void Camera_PageVModel::tell(const QString &title, const QString &text, int type)
{
    if (m_notice)
        m_notice->notice(title, text, type, 3000);
}

bool Camera_PageVModel::startPreview()
{
    if (m_started)
        return true;
    if (!m_presenter.started() && !m_presenter.start(true)) {
        const QVariantList cameras = m_presenter.cameras();
        tell(QStringLiteral("警告"),
             cameras.isEmpty() ? QStringLiteral("没有可用的摄像头") : QStringLiteral("摄像头打开失败"),
             Notice_Floating::Error);
        return false;
    }
    m_imageBuffer = QByteArray(m_presenter.videoWidth() * m_presenter.videoHeight() * 3, Qt::Uninitialized);
    m_started = true;
    emit startedChanged();
    return true;
}

void Camera_PageVModel::preview()
{
    if (!m_started) {
        startPreview();
        return;
    }
    if (sharing())
        m_share->stop();
}

void Camera_PageVModel::visualPresenter()
{
    if (!startPreview())
        return;
    if (!m_share || sharing())
        return;
    if (!m_share->start(m_presenter.videoWidth(), m_presenter.videoHeight()))
        tell(QStringLiteral("警告"), QStringLiteral("当前无法分享摄像头"), Notice_Floating::Warning);
}

void Camera_PageVModel::cameraSelected()
{
    if (!m_started)
        return;
    const bool wasSharing = sharing();
    stop();
    if (wasSharing)
        visualPresenter();
    else
        preview();
}

void Camera_PageVModel::stop()
{
    if (!m_started)
        return;
    m_started = false;
    emit startedChanged();
    m_presenter.stop();
    if (m_share)
        m_share->stop();
    m_keptFrame.reset();
    m_imageBuffer.clear();
}

void Camera_PageVModel::onPresented()
{
    takeCameraPictures(
        m_presenter, m_keptFrame, [this](int w, int h, const QByteArray &bytes) { emit receiveFrame(w, h, bytes); },
        [this](const RawVideoFrame &picture) {
            if (!sharing())
                return;
            auto copy = std::make_unique<RawVideoFrame>();
            copy->copyFrom(picture);
            // A picture that does not fit the share's ring is not shared.
            m_share->queuePicture(copy);
        });
}

void Camera_PageVModel::attachRender(QObject *render)
{
    disconnect(m_render);
    if (auto *target = qobject_cast<YUV420_Render *>(render))
        m_render = connect(this, &Camera_PageVModel::receiveFrame, target, &YUV420_Render::render);
}

QString Camera_PageVModel::takePhoto()
{
    const RawVideoFrame *frame = m_keptFrame.get();
    if (!frame || m_imageBuffer.isEmpty()
        || m_imageBuffer.size() < frame->width * frame->height * 3) {
        tell(QStringLiteral("警告"), QStringLiteral("拍照失败: 没有画面"), Notice_Floating::Error);
        return QString();
    }
    const QImage image = cameraFrameToImage(frame->data, reinterpret_cast<unsigned char *>(m_imageBuffer.data()),
                                            frame->width, frame->height, m_presenter.rotationTypeIndex(),
                                            AV_PIX_FMT_YUV420P);
    const QString folder = StorageGlobal::instance().collectContent()->cameraPhotoDir();
    QDir dir(folder);
    QString name;
    QString path;
    if (!image.isNull() && (dir.exists() || dir.mkpath(QStringLiteral(".")))) {
        // A name already taken (two photos in one millisecond) waits for the next time.
        do {
            name = QStringLiteral("camera_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss_zzz"))
                   + QStringLiteral(".jpg");
            path = dir.filePath(name);
        } while (QFileInfo::exists(path));
    }
    QImageWriter writer(path, "jpg");
    if (path.isEmpty() || !writer.write(image)) {
        qWarning() << "camera photo not saved" << path << writer.errorString();
        tell(QStringLiteral("警告"), QStringLiteral("拍照失败: 照片无法保存到") + folder, Notice_Floating::Error);
        return QString();
    }
    m_lastPhotoName = name;
    tell(QStringLiteral("成功"), QStringLiteral("拍照成功:") + name, Notice_Floating::Success);
    return name;
}

void Camera_PageVModel::openPhotoFolder()
{
    const QString folder = StorageGlobal::instance().collectContent()->cameraPhotoDir();
    if (!m_lastPhotoName.isEmpty()) {
        // The file manager opens the folder that holds the photo.
        if (QFileInfo::exists(QDir(folder).filePath(m_lastPhotoName)))
            m_opener(QUrl::fromLocalFile(folder));
        return;
    }
    QDir().mkpath(folder);
    m_opener(QUrl::fromLocalFile(folder));
}
