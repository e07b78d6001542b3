#include "media/camera/NativeCameraPresenter.h"

#include "media/camera/NativeCameraReader.h"
#include "media/capture/PixelConverter.h"
#include "media/codec/RawVideoFrame.h"
#include "media/device/CameraDevice_Model.h"
#include "media/device/CameraDevice_Provider.h"

#include <QDebug>

#include <algorithm>
#include <chrono>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {

// The reading thread sleeps until the next picture is due or the view took the one waiting (the
// output ring's signal, which stop notifies too): this bound is only a safety net.
constexpr std::chrono::milliseconds NextPictureBound{1000};

} // namespace

NativeCameraPresenter::NativeCameraPresenter(QObject *parent) : QThread(parent)
{
}

NativeCameraPresenter::~NativeCameraPresenter()
{
    stop();
    unbinding();
    qDeleteAll(m_cameras);
}

QVariantList NativeCameraPresenter::cameras() const
{
    QVariantList list;
    for (CameraDevice_Model *model : m_cameras)
        list.append(QVariant::fromValue(static_cast<QObject *>(model)));
    return list;
}

void NativeCameraPresenter::setCameraIndex(int index)
{
    m_cameraIndex = index;
    emit cameraIndexChanged();
}

void NativeCameraPresenter::setRotationTypeIndex(int index)
{
    m_rotationTypeIndex = index;
    emit rotationTypeIndexChanged();
}

bool NativeCameraPresenter::start(bool align)
{
    if (m_started.load() || m_cameraIndex < 0 || m_cameraIndex >= m_cameras.size())
        return false;
    const CameraDevice_Model *model = m_cameras[m_cameraIndex];
    int width = model->width();
    int height = model->height();
    if (align) {
        width &= ~3;
        height &= ~1;
    }
    const int frameSize = PixelConverter::pictureSize(width, height, AV_PIX_FMT_YUV420P);
    auto reader = std::make_unique<NativeCameraReader>();
    if (frameSize == 0
        || !reader->open(model->device(), model->width(), model->height(), model->maxFrameRate(), width, height,
                         AV_PIX_FMT_YUV420P, model->inputFormat())) {
        qWarning() << "camera does not open:" << model->name();
        emit cameraFailed(model->name());
        return false;
    }
    m_videoWidth = width;
    m_videoHeight = height;
    m_frameSize = frameSize;
    m_frameRate = std::max(1, int(model->maxFrameRate()));
    m_clock.restart();
    m_reader = std::move(reader);
    m_output.clear();
    m_started = true;
    emit videoWidthChanged();
    emit videoHeightChanged();
    emit startedChanged();
    QThread::start(QThread::InheritPriority);
    return true;
}

void NativeCameraPresenter::stop()
{
    const bool was = m_started.exchange(false);
    m_output.signal()->notify();
    wait();
    m_runsEnded.load(std::memory_order_acquire);
    m_reader.reset();
    m_output.clear();
    if (was)
        emit startedChanged();
}

std::unique_ptr<RawVideoFrame> NativeCameraPresenter::takeFrame()
{
    return std::unique_ptr<RawVideoFrame>(m_output.pop());
}

void NativeCameraPresenter::run()
{
    qint64 base = 0;
    qint64 n = 0;
    bool first = true;
    for (;;) {
        // Read before the flag: a stop or a take in between still ends the wait below.
        const std::uint64_t seen = m_output.signal()->generation();
        if (!m_started.load())
            break;
        const qint64 now = m_clock.elapsed();
        const qint64 due = first ? 0 : base + n * 1000 / m_frameRate;
        // Until the next picture is due, or the view has taken the one waiting.
        if (!m_output.hasRoom()) {
            m_output.signal()->waitFor(seen, NextPictureBound);
            continue;
        }
        if (now < due) {
            m_output.signal()->waitFor(seen, std::chrono::milliseconds(std::min<qint64>(due - now, NextPictureBound.count())));
            continue;
        }
        auto frame = std::make_unique<RawVideoFrame>(m_frameSize);
        frame->width = m_videoWidth;
        frame->height = m_videoHeight;
        frame->pts = double(now);
        if (!frame->data || !m_reader->readFrame(frame->data)) {
            // The camera gave nothing: it is asked again a picture's time later.
            m_output.signal()->waitFor(seen, std::chrono::milliseconds(1000 / m_frameRate));
            continue;
        }
        if (m_output.push(frame.get())) {
            frame.release();
            emit presented();
        }
        const qint64 after = m_clock.elapsed();
        if (first || after - due > 10) {
            base = after;
            n = 1;
        } else {
            ++n;
        }
        first = false;
    }
    m_runsEnded.fetch_add(1, std::memory_order_release);
}

void NativeCameraPresenter::focus(int x, int y, int width, int height)
{
    qDebug() << "focus" << x << y << width << height;
    if (width < 0 || height < 0)
        qDebug() << "focus notice";
    x = std::clamp(x, 0, std::max(0, m_videoWidth));
    y = std::clamp(y, 0, std::max(0, m_videoHeight));
    width = std::clamp(width, 0, m_videoWidth - x);
    height = std::clamp(height, 0, m_videoHeight - y);
    qDebug() << "focus area" << x << y << width << height;
}

void NativeCameraPresenter::binding(CameraDevice_Provider *_device_Provider)
{
    if (!_device_Provider)
        return;
    if (m_provider && m_provider != _device_Provider)
        m_provider->unbindWatcher(this);
    m_provider = _device_Provider;
    m_provider->bindWatcher(this);
}

void NativeCameraPresenter::unbinding()
{
    if (m_provider)
        m_provider->unbindWatcher(this);
    m_provider = nullptr;
}

void NativeCameraPresenter::onCameraListChanged(const QList<CameraDevice_Model *> &cameras)
{
    qDeleteAll(m_cameras);
    m_cameras.clear();
    for (const CameraDevice_Model *model : cameras) {
        auto *copy = new CameraDevice_Model;
        model->copyTo(copy);
        m_cameras.append(copy);
    }
    emit camerasChanged();
}
