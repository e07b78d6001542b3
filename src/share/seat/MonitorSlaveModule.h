#pragma once

#include "share/seat/IMonitorSlave.h"
#include "media/rtp/FrameRateController.h"
#include "net/base/BoundedLog.h"
#include "share/stream/DesktopSource.h"
#include "share/stream/VideoSendStream.h"

#include <QObject>
#include <QString>

class SeatLinkWorker;

// The seat's desktop streamed to the teacher while the central watches this seat: command 21 with
// state 0 opens the primary monitor (at most 1920 x 1080) and starts the encoder, store and
// retransmission server of the stream, whose port goes to the central in command 121; command 122
// names the stream id and the central's port, and the capture thread and sender start. While the
// teacher shares this desktop with other seats the stream goes to the multicast group of the
// stream instead of the central; a later 21 with state 0 and the same run number switches between
// the two. Everything the central sends is checked: a payload size no stream uses, a bitrate
// factor that is no positive number or a group outside 224.0.0.0/4 is logged and not followed.
// GUI thread, but for the capture loop's thread.
class MonitorSlaveModule : public QObject, public IMonitorSlave
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    // Where a stream shared with other seats goes: its group on the program's media port.
    static constexpr quint16 GroupPort = 26789;
    // The largest bitrate factor followed; the central sends 1.5 or 2.
    static constexpr float MaxBitrateFactor = 8.0f;

    explicit MonitorSlaveModule(SeatLinkWorker *link, QObject *parent = nullptr);
    ~MonitorSlaveModule() override;

    bool started() const override { return m_started; }
    // Tests hand in a capturer over their own screen and a clock they step. Only while stopped.
    void setCapturerFactory(DesktopSource::CapturerFactory factory) { m_source.setCapturerFactory(std::move(factory)); }
    void setCaptureClock(DesktopCaptureLoop::Clock clock) { m_source.setCaptureClock(std::move(clock)); }
    // The group's port; tests give each their own. Only while stopped.
    void setGroupPort(quint16 port) { m_groupPort = port; }

    void reset(const QString &localAddress) override;
    void start(MonitorStateCommand *state) override;
    void launch(MonitorResponseCommand *response, const QString &centralAddress) override;
    void refreshKeyFrame(quint32 number) override;
    void stop() override;

    // The running stream, for reports and tests.
    quint32 runNumber() const { return m_runNumber; }
    bool isLaunched() const { return m_launched; }
    bool multicast() const { return m_multicast; }
    QString groupText() const { return m_groupText; }
    QString localAddress() const { return m_localAddress; }
    quint16 nackPort() const { return m_nackPort; }
    VideoSendStream &stream() { return m_stream; }
    DesktopCaptureLoop *captureLoop() const { return m_source.loop(); }
    // Commands of the central refused since construction.
    int refusedCount() const { return m_refused; }

signals:
    void startedChanged();

public slots:
    void onLaunched(int runNumber, ushort port);

private:
    void refuse(const char *kind, const QString &detail);
    // Points the sender at the group (when the stream has a usable one) or at the central.
    void selectDestination();

    SeatLinkWorker *m_link;
    BoundedLog m_log;
    int m_refused = 0;

    QString m_localAddress;
    quint16 m_groupPort = GroupPort;
    bool m_started = false;
    bool m_launched = false;
    bool m_multicast = false;
    quint32 m_runNumber = 0;
    quint16 m_payloadSize = 0;
    quint32 m_groupAddress = 0;
    QString m_groupText;
    quint32 m_streamId = 0;
    quint16 m_nackPort = 0;

    FrameRateController m_rate;
    DesktopSource m_source;
    VideoSendStream m_stream;
};
