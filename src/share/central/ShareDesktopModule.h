#pragma once

#include "classroom/central/session/ISessionStream.h"
#include "media/codec/RawVideoFrame.h"
#include "media/rtp/FrameRateController.h"
#include "net/base/RingQueue.h"
#include "share/stream/DesktopCaptureLoop.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DesktopCapturer;
class FtpHostWorker;
class MemberPart;
class Notice_Floating;
class ScreenShareHelper;
class SeatHostWorker;

// The teacher's desktop shared with every seat of the class (the console's "同屏"): an activity of
// its own (kind 6) while it runs, during which the seats' uploads to the file host wait. The
// primary monitor is captured at most 1920 x 1080 whenever the frame rate controller asks for a
// picture and something changed, and sent through the share helper. GUI thread.
class ShareDesktopModule : public QObject, public ISessionStream
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    static constexpr int RawRingSlots = 5;
    static constexpr int MaxWidth = 1920;
    static constexpr int MaxHeight = 1080;

    // Makes the capturer of a share; tests hand in one over their own screen.
    using CapturerFactory = std::function<std::unique_ptr<DesktopCapturer>()>;

    ShareDesktopModule(SeatHostWorker *seatHost, FtpHostWorker *files, MemberPart *roster, QObject *parent = nullptr);
    ~ShareDesktopModule() override;

    bool started() const { return m_started; }
    // Where a failure to capture the desktop is told (the console's notice window).
    void setNotice(Notice_Floating *notice) { m_notice = notice; }
    void setCapturerFactory(CapturerFactory factory) { m_capturerFactory = std::move(factory); }
    // The capture loop's clock; tests step it. Only while stopped.
    void setCaptureClock(DesktopCaptureLoop::Clock clock) { m_captureClock = std::move(clock); }

    // Nothing happens while sharing, without a class session or while another activity runs.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop() override;
    void setMulticastIp(const QString &address) override { m_localAddress = address; }
    QString localAddress() const { return m_localAddress; }

    // The running share, for reports and tests; null while stopped.
    ScreenShareHelper *helper() const { return m_helper.get(); }
    DesktopCaptureLoop *captureLoop() const { return m_capture.get(); }
    DesktopCapturer *capturer() const { return m_capturer.get(); }
    FrameRateController &rateController() { return m_rate; }

signals:
    void startedChanged();

private:
    void fail(const QString &text);

    SeatHostWorker *m_seatHost;
    FtpHostWorker *m_files;
    MemberPart *m_roster;
    Notice_Floating *m_notice = nullptr;
    CapturerFactory m_capturerFactory;
    DesktopCaptureLoop::Clock m_captureClock;
    QString m_localAddress;
    bool m_started = false;
    FrameRateController m_rate;
    std::unique_ptr<RingQueue<RawVideoFrame>> m_rawRing;
    std::unique_ptr<DesktopCapturer> m_capturer;
    std::unique_ptr<DesktopCaptureLoop> m_capture;
    std::unique_ptr<ScreenShareHelper> m_helper;
};
