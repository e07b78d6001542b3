#include "share/seat/CameraSlaveModule.h"

#include "core/CameraFocusArea.h"
#include "core/Notice_Floating.h"
#include "media/device/CameraDevice_Model.h"
#include "media/render/YUV420_Render.h"
#include "net/link/AdmissionPool.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/WireConst.h"
#include "share/stream/CameraPictures.h"
#include "share/stream/StreamBitrate.h"
#include "share/stream/StreamStart.h"

#include <QDebug>


using StreamStart::isGroup;

CameraSlaveModule::CameraSlaveModule(SeatLinkWorker *link, QObject *parent) : QObject(parent), m_link(link)
{
    connect(&m_stream, &VideoSendStream::launched, this, &CameraSlaveModule::onLaunched);
    connect(&m_presenter, &NativeCameraPresenter::presented, this, &CameraSlaveModule::onPresented,
            Qt::QueuedConnection);
}

CameraSlaveModule::~CameraSlaveModule()
{
    stop();
    disconnect(m_enumeration);
    m_devices.endRefresh(true);
    qDeleteAll(m_cameras);
}

QVariantList CameraSlaveModule::cameras() const
{
    QVariantList list;
    for (CameraDevice_Model *camera : m_cameras)
        list << QVariant::fromValue(static_cast<QObject *>(camera));
    return list;
}

void CameraSlaveModule::reset(const QString &localAddress)
{
    qDebug() << "CameraSlaveModule reset" << localAddress;
    m_localAddress = localAddress;
    m_pendingQuery = 0;
}

void CameraSlaveModule::post(BasicCommand *command)
{
    if (!command->write() || !m_link || !m_link->outbox().post(command))
        delete command;
}

void CameraSlaveModule::refuse(const char *kind, const QString &detail)
{
    ++m_refused;
    m_log.write(kind, QStringLiteral("central"), detail);
}

void CameraSlaveModule::queryCameras(quint32 number)
{
    if (int(number) <= 0)
        return;
    m_reportWanted = false;
    auto *pending = new BasicCommand;
    pending->head.type = WireConst::CameraPending;
    pending->head.number = quint32(m_pendingQuery);
    post(pending);
    const bool enumerate = m_pendingQuery > 0 || m_cameras.isEmpty();
    m_pendingQuery = int(number);
    if (enumerate && !m_devices.running()) {
        // Connected after the provider's own handler, so the list is published when it runs.
        disconnect(m_enumeration);
        m_enumeration = connect(&m_devices, &QThread::finished, this, &CameraSlaveModule::onCameraQueryFinished);
        m_devices.beginRefresh();
    }
}

void CameraSlaveModule::reportCameras()
{
    if (m_devices.running())
        m_reportWanted = true;
    else
        sendCameraReport();
}

void CameraSlaveModule::sendCameraReport()
{
    auto *report = new CameraReportCommand;
    report->head.type = WireConst::CameraReport;
    report->head.number = quint32(m_pendingQuery);
    for (CameraDevice_Model *camera : qAsConst(m_cameras)) {
        report->names.emplace_back(camera->name());
        report->positions.push_back(quint8(camera->position()));
    }
    post(report);
}

void CameraSlaveModule::onCameraQueryFinished()
{
    disconnect(m_enumeration);
    qDeleteAll(m_cameras);
    m_cameras.clear();
    for (const CameraDevice_Model *model : m_devices.published()) {
        auto *copy = new CameraDevice_Model;
        model->copyTo(copy);
        m_cameras.append(copy);
    }
    emit camerasChanged();
    if (m_pendingQuery > 0 && m_reportWanted) {
        m_reportWanted = false;
        sendCameraReport();
    }
    if (!m_started && m_monitorIndex >= 0 && m_runNumber != 0)
        startStreaming();
}

void CameraSlaveModule::changeState(CameraStateCommand *state)
{
    if (!state)
        return;
    if (state->state < 0) {
        stop();
        return;
    }
    // State 0 (present another seat's camera) is the shared-stream presenter's.
    if (state->state == 0)
        return;
    const quint32 number = state->head.number;
    qDebug() << "CameraSlaveModule ChangeState" << number;
    if (m_started && (state->state - 1 != m_monitorIndex || number != m_runNumber))
        stop();

    if (m_started) {
        // The same run and camera: only where the stream goes changes.
        if (state->groupAddress == 0) {
            m_multicast = false;
        } else if (!isGroup(state->groupAddress)) {
            refuse("camera: a destination that is no multicast group", StreamStart::addressText(state->groupAddress));
            return;
        } else {
            if (!m_launched) {
                m_groupAddress = state->groupAddress;
                m_groupText = StreamStart::addressText(m_groupAddress);
            }
            m_multicast = true;
        }
        m_stream.selectTarget(m_multicast && isGroup(m_groupAddress));
        return;
    }

    if (const char *fault = StreamStart::fault(state->port, state->bitrateFactor, state->groupAddress)) {
        refuse(fault, QStringLiteral("%1 %2 %3")
                          .arg(state->port)
                          .arg(double(state->bitrateFactor))
                          .arg(StreamStart::addressText(state->groupAddress)));
        return;
    }
    qDebug() << "CameraSlaveModule start" << number;
    setMonitorIndex(state->state - 1);
    m_runNumber = number;
    m_payloadSize = state->port;
    m_groupAddress = state->groupAddress;
    m_factor = state->bitrateFactor;
    m_multicast = state->groupAddress != 0;
    m_groupText = m_multicast ? StreamStart::addressText(m_groupAddress) : QString();
    if (!m_cameras.isEmpty()) {
        startStreaming();
    } else if (!m_devices.running()) {
        // No list is known yet: it starts when the enumeration ends.
        disconnect(m_enumeration);
        m_enumeration = connect(&m_devices, &QThread::finished, this, &CameraSlaveModule::onCameraQueryFinished);
        m_devices.beginRefresh();
    }
}

void CameraSlaveModule::startStreaming()
{
    if (m_started)
        return;
    m_presenter.onCameraListChanged(m_cameras);
    if (m_monitorIndex >= m_cameras.size())
        setMonitorIndex(m_cameras.size() - 1);
    if (m_monitorIndex < 0) {
        failStreaming(QString());
        return;
    }
    CameraDevice_Model *camera = m_cameras[m_monitorIndex];
    m_presenter.setCameraIndex(m_monitorIndex);
    setMonitorPosition(camera->position());
    if (!m_presenter.start(true)) {
        failStreaming(camera->name());
        return;
    }

    VideoSendStream::Config config;
    config.rawRing = &m_rawRing;
    config.rate = &m_rate;
    config.width = m_presenter.videoWidth();
    config.height = m_presenter.videoHeight();
    config.bitrate = StreamBitrate::kbits(config.width, config.height, m_factor);
    config.payloadSize = m_payloadSize;
    config.bindAddress = m_localAddress;
    config.runNumber = int(m_runNumber);
    config.preferred = AdmissionPool::only(m_link ? m_link->remoteIp() : QString());
    if (!m_stream.prepare(config)) {
        m_presenter.stop();
        failStreaming(camera->name());
        return;
    }
    qDebug() << "CameraSlaveModule Launch" << config.width << config.height << config.bitrate;
    m_launched = false;
    m_streamId = 0;
    m_nackPort = 0;
    m_started = true;
    emit startedChanged();
}

void CameraSlaveModule::failStreaming(const QString &name)
{
    qWarning() << "CameraSlaveModule: the camera does not open, the teacher's watch is not served" << name;
    setMonitorIndex(-1);
    setMonitorPosition(0);
    m_runNumber = 0;
    if (m_notice) {
        const QString text = name.isEmpty() ? QStringLiteral("没有可用的摄像头")
                                            : QStringLiteral("摄像头打开失败: %1").arg(name);
        m_notice->notice(QStringLiteral("警告"), text, Notice_Floating::Error, 3000);
    }
}

void CameraSlaveModule::onLaunched(int runNumber, ushort port)
{
    if (!m_started || quint32(runNumber) != m_runNumber)
        return;
    m_nackPort = port;
    qDebug() << "CameraSlaveModule::onLaunched" << m_runNumber;
    auto *request = new CameraRequestCommand;
    request->head.type = WireConst::CameraRequest;
    request->head.number = m_runNumber;
    request->port = port;
    request->cameraIndex = quint8(m_monitorIndex + 1);
    request->cameraPosition = quint8(m_monitorPosition);
    post(request);
}

void CameraSlaveModule::launch(CameraResponseCommand *response, const QString &centralAddress)
{
    if (!response)
        return;
    qDebug() << "CameraSlaveModule  recv Launch" << response->streamId << response->head.number;
    if (!m_started || response->head.number != m_runNumber || m_launched)
        return;
    if (response->streamId == 0) {
        refuse("camera: a stream id of 0", QString());
        return;
    }
    if (response->groupAddress != m_groupAddress) {
        if (isGroup(response->groupAddress)) {
            m_groupAddress = response->groupAddress;
            m_groupText = StreamStart::addressText(m_groupAddress);
        } else if (response->groupAddress != 0) {
            refuse("camera: a destination that is no multicast group", StreamStart::addressText(response->groupAddress));
        }
    }
    m_frameClock.restart();
    m_streamId = response->streamId;
    const bool group = isGroup(m_groupAddress);
    m_stream.launch(m_streamId, group ? m_groupText : centralAddress, group ? m_groupPort : response->port,
                    centralAddress, response->port, m_multicast && group);
    m_launched = true;
}

void CameraSlaveModule::onPresented()
{
    takeCameraPictures(
        m_presenter, m_keptFrame, [this](int w, int h, const QByteArray &bytes) { emit receiveFrame(w, h, bytes); },
        [this](const RawVideoFrame &picture) {
            if (!m_started || !m_launched || !m_rawRing.hasRoom())
                return;
            auto copy = std::make_unique<RawVideoFrame>();
            copy->copyFrom(picture);
            copy->pts = double(m_frameClock.elapsed() % 4294967295LL);
            if (copy->data && m_rawRing.push(copy.get())) {
                copy.release();
                m_stream.signal()->notify();
            }
        });
}

void CameraSlaveModule::attachRender(QObject *render)
{
    disconnect(m_render);
    if (auto *target = qobject_cast<YUV420_Render *>(render))
        m_render = connect(this, &CameraSlaveModule::receiveFrame, target, &YUV420_Render::render);
}

void CameraSlaveModule::refreshKeyFrame(quint32)
{
    if (m_started && m_launched)
        m_stream.requestKeyFrame();
}

void CameraSlaveModule::stop()
{
    if (!m_started) {
        // A start that waits for the camera list is dropped too.
        m_runNumber = 0;
        if (m_monitorIndex != -1)
            setMonitorIndex(-1);
        return;
    }
    qDebug() << "CameraSlaveModule stop a";
    m_started = false;
    emit startedChanged();
    setMonitorIndex(-1);
    m_presenter.stop();
    qDebug() << "CameraSlaveModule stop b";
    // The stream's encoder reads the ring: it stops before the ring is emptied.
    m_launched = false;
    m_stream.stop();
    qDebug() << "CameraSlaveModule stop c";
    m_rawRing.clear();
    m_keptFrame.reset();
    if (m_focusState != NoFocus)
        setFocusState(NoFocus);
    m_runNumber = 0;
    m_streamId = 0;
    m_nackPort = 0;
    qDebug() << "CameraSlaveModule stop end";
}

void CameraSlaveModule::setMonitorIndex(int index)
{
    m_monitorIndex = index;
    emit monitorIndexChanged();
}

void CameraSlaveModule::setMonitorPosition(int position)
{
    m_monitorPosition = position;
    emit monitorPostionChanged();
}

void CameraSlaveModule::setFocusState(int state)
{
    m_focusState = state;
    emit focusStateChanged();
}

void CameraSlaveModule::setFocus(const QRect &area, int state)
{
    m_focus = area;
    emit focusXChanged();
    emit focusYChanged();
    emit focusWidthChanged();
    emit focusHeightChanged();
    setFocusState(state);
    applyFocusToCamera();
}

void CameraSlaveModule::applyFocus(CameraFocusCommand *focus)
{
    if (!focus)
        return;
    // The central's values come from the network: an area beyond any picture is not followed.
    constexpr quint32 Limit = 1u << 16;
    if (focus->x >= Limit || focus->y >= Limit || focus->width >= Limit || focus->height >= Limit) {
        refuse("camera: a focus area beyond any picture", QString());
        return;
    }
    setFocus(QRect(int(focus->x), int(focus->y), int(focus->width), int(focus->height)), CentralFocus);
}

void CameraSlaveModule::clearFocus()
{
    if (m_focusState == CentralFocus)
        setFocusState(NoFocus);
}

void CameraSlaveModule::focusBegin(double x, double y, double width, double height)
{
    if (!m_keptFrame)
        return;
    const QRect area = CameraFocusArea::fromView(x, y, width, height, m_keptFrame->width, m_keptFrame->height);
    if (area.isNull())
        return;
    setFocus(area, SeatFocus);
}

void CameraSlaveModule::focusEnd()
{
    if (m_focusState == SeatFocus)
        setFocusState(NoFocus);
}

void CameraSlaveModule::applyFocusToCamera()
{
    // The pictures are the camera's own, never mirrored (not even a front camera's): only a turn
    // lies between the shown area and the camera's.
    m_cameraFocus = CameraFocusArea::toCamera(m_focus, m_presenter.videoWidth(), m_presenter.videoHeight(),
                                              m_presenter.debugRotaion(), false);
    m_presenter.focus(m_cameraFocus.x(), m_cameraFocus.y(), m_cameraFocus.width(), m_cameraFocus.height());
}
