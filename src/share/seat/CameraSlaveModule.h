#pragma once

#include "share/seat/ICameraSlave.h"
#include "media/camera/NativeCameraPresenter.h"
#include "media/codec/RawVideoFrame.h"
#include "media/device/CameraDevice_Provider.h"
#include "media/rtp/FrameRateController.h"
#include "net/base/BoundedLog.h"
#include "net/base/RingQueue.h"
#include "share/stream/VideoSendStream.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <QString>
#include <QVariantList>

#include <memory>

class BasicCommand;
class CameraDevice_Model;
class Notice_Floating;
class SeatLinkWorker;

// The seat's camera streamed to the teacher while the central watches it. A query (171) lists the
// cameras on the device list's thread and the list goes to the central (175) when the central
// grants this seat its turn (174). A 172 with camera k opens camera k - 1: the seat user sees a
// preview, and the encoder, store and retransmission server of the stream start; the server's port
// goes to the central in 176 with the run number. The 177 of that run names the stream id and the
// central's port, and the pictures flow to the central or, while the teacher shares this camera,
// to the stream's group; a later 172 of the same run and camera only switches between the two,
// one of another run or camera starts anew. A camera that does not open starts nothing, sends no
// 176 and tells the seat user. Both ends can set a focus area on the picture. Everything the
// central sends is checked as the desktop monitor's commands are. GUI thread, but for the camera's
// reading thread and the stream's threads.
class CameraSlaveModule : public QObject, public ICameraSlave
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(QVariantList cameras READ cameras NOTIFY camerasChanged)
    Q_PROPERTY(NativeCameraPresenter *nativeCamera READ nativeCamera CONSTANT)
    Q_PROPERTY(int monitorIndex READ monitorIndex NOTIFY monitorIndexChanged)
    Q_PROPERTY(int monitorPostion READ monitorPostion NOTIFY monitorPostionChanged)
    Q_PROPERTY(int focusX READ focusX NOTIFY focusXChanged)
    Q_PROPERTY(int focusY READ focusY NOTIFY focusYChanged)
    Q_PROPERTY(int focusWidth READ focusWidth NOTIFY focusWidthChanged)
    Q_PROPERTY(int focusHeight READ focusHeight NOTIFY focusHeightChanged)
    Q_PROPERTY(int focusState READ focusState NOTIFY focusStateChanged)
public:
    static constexpr quint16 GroupPort = 26789;
    static constexpr int RawRingSlots = 5;
    enum FocusState { NoFocus = 0, SeatFocus = 1, CentralFocus = 2 };

    explicit CameraSlaveModule(SeatLinkWorker *link, QObject *parent = nullptr);
    ~CameraSlaveModule() override;

    // Where a camera that does not open is told to the seat user.
    void setNotice(Notice_Floating *notice) { m_notice = notice; }
    // The group's port; tests give each their own. Only while stopped.
    void setGroupPort(quint16 port) { m_groupPort = port; }

    bool started() const override { return m_started; }
    QVariantList cameras() const;
    NativeCameraPresenter *nativeCamera() { return &m_presenter; }
    int monitorIndex() const { return m_monitorIndex; }
    int monitorPostion() const { return m_monitorPosition; }
    int focusX() const { return m_focus.x(); }
    int focusY() const { return m_focus.y(); }
    int focusWidth() const { return m_focus.width(); }
    int focusHeight() const { return m_focus.height(); }
    int focusState() const { return m_focusState; }

    void reset(const QString &localAddress) override;
    void queryCameras(quint32 number) override;
    void reportCameras() override;
    void changeState(CameraStateCommand *state) override;
    void launch(CameraResponseCommand *response, const QString &centralAddress) override;
    void applyFocus(CameraFocusCommand *focus) override;
    void clearFocus() override;
    void refreshKeyFrame(quint32 number) override;
    void stop() override;

    // The seat user's press on the preview (the point and the view's size) and its release.
    Q_INVOKABLE void focusBegin(double x, double y, double width, double height);
    Q_INVOKABLE void focusEnd();
    // The preview goes from here straight to a YUV420_Render, never through script.
    Q_INVOKABLE void attachRender(QObject *render);

    // For reports and tests.
    quint32 runNumber() const { return m_runNumber; }
    bool isLaunched() const { return m_launched; }
    bool multicast() const { return m_multicast; }
    QString groupText() const { return m_groupText; }
    int pendingQuery() const { return m_pendingQuery; }
    bool enumerating() const { return m_devices.running(); }
    VideoSendStream &stream() { return m_stream; }
    // The area last handed to the camera, in its own pixels.
    QRect cameraFocus() const { return m_cameraFocus; }
    int refusedCount() const { return m_refused; }

signals:
    void startedChanged();
    void camerasChanged();
    void monitorIndexChanged();
    void monitorPostionChanged();
    void focusXChanged();
    void focusYChanged();
    void focusWidthChanged();
    void focusHeightChanged();
    void focusStateChanged();
    // data wraps the preview picture's buffer, valid until the next receiveFrame or the stop.
    void receiveFrame(int width, int height, const QByteArray &data);

public slots:
    void onCameraQueryFinished();
    void onLaunched(int runNumber, ushort port);
    void onPresented();

private:
    void post(BasicCommand *command);
    void sendCameraReport();
    void startStreaming();
    void failStreaming(const QString &name);
    void refuse(const char *kind, const QString &detail);
    void setMonitorIndex(int index);
    void setMonitorPosition(int position);
    void setFocus(const QRect &area, int state);
    void setFocusState(int state);
    void applyFocusToCamera();

    SeatLinkWorker *m_link;
    Notice_Floating *m_notice = nullptr;
    BoundedLog m_log;
    int m_refused = 0;

    CameraDevice_Provider m_devices;
    QMetaObject::Connection m_enumeration;
    QList<CameraDevice_Model *> m_cameras; // owned copies of the last enumeration
    int m_pendingQuery = 0;
    bool m_reportWanted = false;

    bool m_started = false;
    bool m_launched = false;
    int m_monitorIndex = -1;
    int m_monitorPosition = 0;
    QString m_localAddress;
    quint16 m_groupPort = GroupPort;
    quint32 m_runNumber = 0;
    quint16 m_payloadSize = 0;
    quint32 m_groupAddress = 0;
    float m_factor = 1.0f;
    QString m_groupText;
    bool m_multicast = false;
    quint32 m_streamId = 0;
    quint16 m_nackPort = 0;

    NativeCameraPresenter m_presenter;
    std::unique_ptr<RawVideoFrame> m_keptFrame;
    QMetaObject::Connection m_render;
    QElapsedTimer m_frameClock;
    FrameRateController m_rate;
    RingQueue<RawVideoFrame> m_rawRing{RawRingSlots};
    VideoSendStream m_stream;

    QRect m_focus;
    QRect m_cameraFocus;
    int m_focusState = NoFocus;
};
