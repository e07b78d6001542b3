#pragma once

#include "net/link/ISeatAgent.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include <memory>

class ApplyModule;
class BasicCommand;
class CameraSlaveModule;
class FileReceiveHelper;
class FileReceiveModule;
class FileUploadModule;
class LogGlobal;
class LoginResultCmdEvent;
class MenuArgPart;
class MenuConsolePart;
class MonitorSlaveModule;
class RcmdModule;
class ReportPowerHelper;
class ReportScreenHelper;
class ResponderResponseModule;
class SeatDnsModule;
class SeatLinkWorker;
class SeatLoginPart;
class SharePresentModule;
class SignInResponseModule;
class TrueOrFalseResponseModule;
class VideoLivePresentModule;
class VideoSyncPresentModule;
class VoteResponseModule;

// The seat role's session: starts and ends the login to a central and, every 10 ms, hands each
// item the link queued to the seat module that owns it.
class SeatAgentService : public QObject, public ISeatAgent
{
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool allowExit READ allowExit NOTIFY allowExitChanged)
    Q_PROPERTY(bool blackScreen READ blackScreen NOTIFY blackScreenChanged)
public:
    static constexpr int DispatchIntervalMs = 10;

    SeatAgentService(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver, SeatLoginPart *loginPart,
                     MenuConsolePart *consolePart, MenuArgPart *argPart, FileUploadModule *uploadModule,
                     SeatDnsModule *dnsModule, FileReceiveModule *receiveModule, SignInResponseModule *signIn,
                     ApplyModule *apply, ResponderResponseModule *responder, VideoSyncPresentModule *videoSync,
                     SharePresentModule *sharePresent, VoteResponseModule *vote,
                     TrueOrFalseResponseModule *trueOrFalse, MonitorSlaveModule *monitorSlave, RcmdModule *rcmd,
                     VideoLivePresentModule *videoLive, CameraSlaveModule *cameraSlave, QObject *parent = nullptr);
    ~SeatAgentService() override;

    // The session writer; the process's own unless a test hands in another.
    void setLogGlobal(LogGlobal *log) { m_log = log; }

    bool isRunning() const { return m_isRunning; }
    bool allowExit() const { return m_allowExit; }
    bool blackScreen() const { return m_black.on; }

    ReportScreenHelper *screenReporter() const { return m_screenReporter.get(); }
    ReportPowerHelper *powerReporter() const { return m_powerReporter.get(); }
    bool isDispatching() const { return m_dispatchTimer.isActive(); }

    void setBlackScreen();
    void clearBlackScreen();

    int refreshSeatKey() override;
    quint16 fileReceivePort() override;
    bool ready() override;

    Q_INVOKABLE void configClientWindow(QVariant var);
    Q_INVOKABLE void begin(int row, int column, bool anySeat);
    Q_INVOKABLE void end();

signals:
    void isRunningChanged();
    void allowExitChanged();
    void blackScreenChanged();

public slots:
    void onLinkFinished();
    void onScreenReported();
    void onPowerReported();
    void onDispathTick();

private:
    struct BlackScreenHolder
    {
        QPointer<QWindow> window;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool on = false;
    };

    LogGlobal &log();
    void setRunning(bool running);
    void setLogining(bool on);
    void handle(BasicCommand *command);
    void onLoginEvent(const LoginResultCmdEvent &event);
    void tearDownActivities();
    void onVorelindFinish(BasicCommand *command);
    void onMonitorState(BasicCommand *command);
    void onCameraState(BasicCommand *command);
    void onCoopName(BasicCommand *command);
    void pauseReports();
    void resumeReports();
    void post(BasicCommand *command);

    bool m_isRunning = false;
    bool m_allowExit = false;
    SeatLinkWorker *m_linkWorker;
    SeatLoginPart *m_loginPart;
    std::unique_ptr<ReportScreenHelper> m_screenReporter;
    std::unique_ptr<ReportPowerHelper> m_powerReporter;
    FileReceiveHelper *m_fileReceiver;
    MenuConsolePart *m_consolePart;
    MenuArgPart *m_argPart;
    FileUploadModule *m_uploadModule;
    SeatDnsModule *m_dnsModule;
    FileReceiveModule *m_receiveModule;
    ResponderResponseModule *m_responder;
    SignInResponseModule *m_signIn;
    ApplyModule *m_apply;
    VideoSyncPresentModule *m_videoSync;
    SharePresentModule *m_sharePresent;
    VoteResponseModule *m_vote;
    TrueOrFalseResponseModule *m_trueOrFalse;
    MonitorSlaveModule *m_monitorSlave;
    RcmdModule *m_rcmd;
    VideoLivePresentModule *m_videoLive;
    CameraSlaveModule *m_cameraSlave;
    QTimer m_dispatchTimer;
    BlackScreenHolder m_black;
    LogGlobal *m_log = nullptr;
    QMetaObject::Connection m_linkFinished;
};
