#pragma once

#include "net/link/CommandRoutes.h"
#include "net/link/ISeatAgent.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class BasicCommand;
class BasicInt64Command;
class BasicIntCommand;
class CoopNameCommand;
class FileReceiveHelper;
class FileReceiveModule;
class FileUploadModule;
class ISeatActivity;
class LogGlobal;
class LoginResultCmdEvent;
class MenuArgPart;
class ReportPowerHelper;
class ReportScreenHelper;
class SeatDnsModule;
class SeatLinkWorker;
class SeatLoginPart;

// The seat role's session: starts and ends the login to a central and, every 10 ms, hands each
// item the link queued to the activity that owns it, through its table of command routes
// (net/link/CommandRoutes.h). The activities join it through one small interface (ISeatActivity);
// the session names none of them. Its own are the login, the reports, the black screen, the exit
// switch, the seat names, the file host and the uploads it allows.
class SeatAgentService : public QObject, public ISeatAgent
{
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool allowExit READ allowExit NOTIFY allowExitChanged)
    Q_PROPERTY(bool blackScreen READ blackScreen NOTIFY blackScreenChanged)
    // The teacher watches this seat's desktop (the home page's "监控中").
    Q_PROPERTY(bool monitored READ monitored NOTIFY monitoredChanged)
public:
    static constexpr int DispatchIntervalMs = 10;

    // None of the parts is owned; all outlive the service. The received-files list and its
    // receiver answer the link's questions before it connects (ready, fileReceivePort).
    SeatAgentService(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver, SeatLoginPart *loginPart,
                     MenuArgPart *argPart, FileUploadModule *uploadModule, SeatDnsModule *dnsModule,
                     FileReceiveModule *receiveModule, QObject *parent = nullptr);
    ~SeatAgentService() override;

    // The session writer; the process's own unless a test hands in another.
    void setLogGlobal(LogGlobal *log) { m_log = log; }

    bool isRunning() const { return m_isRunning; }
    bool allowExit() const { return m_allowExit; }
    bool monitored() const { return m_monitored; }
    bool blackScreen() const { return m_black.on; }

    ReportScreenHelper *screenReporter() const { return m_screenReporter.get(); }
    ReportPowerHelper *powerReporter() const { return m_powerReporter.get(); }
    bool isDispatching() const { return m_dispatchTimer.isActive(); }

    void setBlackScreen();
    void clearBlackScreen();

    // An activity joins the session: its routes are registered at once; from then on every
    // login's start, confirmation and end reach it, in the order the activities were added. Added
    // before the first login; it outlives the service.
    void addActivity(ISeatActivity &activity);

    // The routes of the commands from the central, one per code. Modules built outside classroom
    // register theirs here before the session begins; see net/link/CommandRoutes.h.
    CommandRoutes<> &routes() { return m_routes; }
    // What a module does when the central finishes an activity of its kind (code 70), given the
    // activity number; a later registration of a kind replaces the earlier one.
    void onActivityFinished(int kind, std::function<void(quint32 number)> handler);
    // What the session lends its activities. The screen and power reports pause while the seat
    // presents or sends a picture stream.
    void pauseReports();
    void resumeReports();
    // The teacher watches this seat's desktop (set by the desktop monitor's activity).
    void setMonitored(bool monitored);
    // The central's command 4 has come since the last login.
    bool loginConfirmed() const;
    SeatLinkWorker &link() const { return *m_linkWorker; }

    int refreshSeatKey() override;
    quint16 fileReceivePort() override;
    bool ready() override;
    const RoutedCodes &tickRoutes() const override { return m_routes; }
    // The codes the table routes that the link never hands to the tick (it serves them itself):
    // a registration that is never reached. Empty in a sound program; checked at start-up.
    std::vector<quint32> unreachableRoutes() const;

    Q_INVOKABLE void configClientWindow(QVariant var);
    Q_INVOKABLE void begin(int row, int column, bool anySeat);
    Q_INVOKABLE void end();

signals:
    void isRunningChanged();
    void allowExitChanged();
    void monitoredChanged();
    void blackScreenChanged();
    // The login ended (logged out, or the link lost): the session stopped its activities.
    void activitiesEnded();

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
    void registerRoutes();
    void onLoginEvent(const LoginResultCmdEvent &event);
    void tearDownActivities();
    // The commands that reach several activities.
    void onLoginConfirmed(BasicInt64Command *clock);
    void onVorelindFinish(BasicIntCommand *command);
    void onFilePort(BasicIntCommand *command);
    void onCoopName(CoopNameCommand *coop);
    void post(BasicCommand *command);

    bool m_isRunning = false;
    bool m_allowExit = false;
    bool m_monitored = false;
    SeatLinkWorker *m_linkWorker;
    SeatLoginPart *m_loginPart;
    std::unique_ptr<ReportScreenHelper> m_screenReporter;
    std::unique_ptr<ReportPowerHelper> m_powerReporter;
    FileReceiveHelper *m_fileReceiver;
    MenuArgPart *m_argPart;
    FileUploadModule *m_uploadModule;
    SeatDnsModule *m_dnsModule;
    FileReceiveModule *m_receiveModule;
    std::vector<ISeatActivity *> m_activities;
    QTimer m_dispatchTimer;
    CommandRoutes<> m_routes;
    std::map<int, std::function<void(quint32 number)>> m_activityFinishes;
    BlackScreenHolder m_black;
    LogGlobal *m_log = nullptr;
    QMetaObject::Connection m_linkFinished;
};
