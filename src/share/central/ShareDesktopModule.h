#pragma once

#include "classroom/central/session/ISessionActivity.h"
#include "media/rtp/FrameRateController.h"
#include "share/stream/DesktopSource.h"

#include <QObject>
#include <QString>

#include <memory>

class FtpHostWorker;
class MemberPart;
class Notice_Floating;
class ScreenShareHelper;
class SeatHostWorker;

// The teacher's desktop shared with every seat of the class (the console's "同屏"): an activity of
// its own (kind 6) while it runs, during which the seats' uploads to the file host wait. The
// primary monitor is captured at most 1920 x 1080 whenever the frame rate controller asks for a
// picture and something changed, and sent through the share helper. GUI thread.
class ShareDesktopModule : public QObject, public ISessionActivity
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(QString heldBy READ heldBy NOTIFY heldByChanged)
public:
    ShareDesktopModule(SeatHostWorker *seatHost, FtpHostWorker *files, MemberPart *roster, QObject *parent = nullptr);
    ~ShareDesktopModule() override;

    bool started() const { return m_started; }
    // The other activity that keeps start() from sharing, as the console's greyed button names
    // it; empty while none runs or while this share runs.
    QString heldBy() const;
    // Where a failure to capture the desktop is told (the console's notice window).
    void setNotice(Notice_Floating *notice) { m_notice = notice; }
    // Tests hand in a capturer over their own screen and a clock they step. Only while stopped.
    void setCapturerFactory(DesktopSource::CapturerFactory factory) { m_source.setCapturerFactory(std::move(factory)); }
    void setCaptureClock(DesktopCaptureLoop::Clock clock) { m_source.setCaptureClock(std::move(clock)); }

    // Nothing happens while sharing, without a class session or while another activity runs.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    void setMulticastIp(const QString &address) { m_localAddress = address; }
    // In the class session: no command of the seats is its; the session's start names the card its
    // stream is sent from, the session's end stops the share.
    void takeRoutes(CommandRoutes<CentralSeat_VModel *> &) override {}
    void sessionBegun(const QString &cardAddress) override { setMulticastIp(cardAddress); }
    void sessionEnded() override { stop(); }
    QString localAddress() const { return m_localAddress; }

    // The running share, for reports and tests; null while stopped.
    ScreenShareHelper *helper() const { return m_helper.get(); }
    DesktopCaptureLoop *captureLoop() const { return m_source.loop(); }
    DesktopCapturer *capturer() const { return m_source.capturer(); }
    FrameRateController &rateController() { return m_rate; }

signals:
    void startedChanged();
    void heldByChanged();

private:
    void fail(const QString &text);

    SeatHostWorker *m_seatHost;
    FtpHostWorker *m_files;
    MemberPart *m_roster;
    Notice_Floating *m_notice = nullptr;
    QString m_localAddress;
    bool m_started = false;
    FrameRateController m_rate;
    DesktopSource m_source;
    std::unique_ptr<ScreenShareHelper> m_helper;
};
