#pragma once

#include "net/link/CommandRoutes.h"
#include "net/link/ISeatDispatch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

class BasicCommand;
class BasicStringCommand;
class CameraReportCommand;
class CentralSeat_VModel;
class CentralTeamDBModel;
class FileCollectionModule;
class FileDistributeHelper;
class ILinkLogPage;
class ISessionActivity;
class LogGlobal;
class LoginCmdEvent;
class MemberPart;
class MenuArgPart;
class NetHostPart;
class SeatHostWorker;

// The central class session: starts and stops it for one team on the chosen network card, and
// while it runs drains every seat's inbound ring in its tick in the GUI thread, keeping the seat
// tiles up to date and handing answers, requests and reports to the activities that own them
// through its table of command routes (net/link/CommandRoutes.h). The tick runs each 20 ms while
// a distribution or an activity needs it (ISessionActivity::needsTicks); otherwise it sleeps
// until the link queues a seat's command or the link's activity kind changes. The activities join
// it through one small interface (ISessionActivity); the session names none of them.
class SeatDispatchService : public QObject, public ISeatDispatch
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
public:
    static int qmlTypeId;
    static constexpr int TickMs = 20;

    // None of the parts is owned; all outlive the service.
    SeatDispatchService(FileDistributeHelper *distributionSender, MemberPart *roster, NetHostPart *netHost,
                        MenuArgPart *menuArg, SeatHostWorker *seatHost, FileCollectionModule *collection,
                        QObject *parent = nullptr);
    ~SeatDispatchService() override;

    // An activity joins the session: its routes are registered at once; from then on every
    // session's start, tick and end reach it, in the order the activities were added (a session's
    // end stops them in that order). Added before the first session; it outlives the service.
    void addActivity(ISessionActivity &activity);

    // The session writer and host clock (the process's by default).
    void setLog(LogGlobal *log) { m_log = log; }

    bool started() const { return m_started; }
    SeatHostWorker *seatHost() const { return m_seatHost; }

    // Starts a session with the team's seat tiles (in row, then column order); the roster takes
    // the tiles when it starts. Refused, with nothing changed, while a session or a seat login
    // holds the instance or without a chosen network card.
    bool start(const QList<CentralSeat_VModel *> &seats, CentralTeamDBModel *team, const QString &announcementKey);
    Q_INVOKABLE void stop();
    // The link-log observer (null clears it). An observer that is a QObject is watched: once it
    // is destroyed the service stops calling it, whether or not it was cleared first.
    void setLinkLogPage(ILinkLogPage *page);
    // The observer the service would call now; null when none is set or it was destroyed.
    ILinkLogPage *linkLogPage() const { return linkLog(); }

    // What the tile keeps of a name a seat asks for: trimmed, at most this many characters.
    static constexpr int RequestedNameLimit = 20;
    static QString requestedName(const QString &text);

    // The routes of what the seats send, one per code, called in the tick with the seat's tile.
    // Modules built outside classroom register theirs here; see net/link/CommandRoutes.h. The
    // link passes on a seat's command of every code this table routes (SeatHostWorker::routes).
    CommandRoutes<CentralSeat_VModel *> &routes() { return m_routes; }

    // Ticks run since construction.
    quint64 tickCount() const { return m_ticks; }
    // Whether the tick runs on its period now; false while it sleeps (or no session runs).
    bool ticking() const { return m_timer.isActive(); }
    // The file host's folder the seats' screen reports are uploaded to.
    QString screenFolder() const;

    void dispatch() override;
    void instruct() override;
    void commandQueued() override;
    const RoutedCodes &tickRoutes() const override { return m_routes; }

public slots:
    void onDispathTick();

signals:
    void startedChanged();
    void immediateInstructed();

private:
    void registerRoutes();
    // After a tick, at the start and when the link's activity kind changes: keeps the period while
    // something needs it, else lets the tick sleep until a command is queued.
    void settle();
    bool needsPeriod() const;
    bool commandWaiting() const;
    // Frees the tiles kept past a stop once the link worker's thread has ended.
    void freeRetiredSeats();
    void onLogin(CentralSeat_VModel *tile, LoginCmdEvent *login);
    void onOffline(CentralSeat_VModel *tile, BasicCommand *command);
    void onHandsUp(CentralSeat_VModel *tile, BasicCommand *command);
    void onHandsDown(CentralSeat_VModel *tile);
    void onNameEdit(CentralSeat_VModel *tile, BasicStringCommand *command);
    void onNameEditCancel(CentralSeat_VModel *tile);
    void onScreenReport(CentralSeat_VModel *tile, BasicStringCommand *command);
    void onCameraReport(CentralSeat_VModel *tile, CameraReportCommand *report);
    qint64 hostClock() const;
    // The observer while it may be called, else null.
    ILinkLogPage *linkLog() const;

    // Set by any thread, cleared by the tick (GUI thread).
    std::atomic<bool> m_instructPending{false};
    // Set by the GUI thread while the tick sleeps; read by the link threads after each push.
    std::atomic<bool> m_asleep{false};
    FileDistributeHelper *m_distributionSender;
    MemberPart *m_roster;
    SeatHostWorker *m_seatHost;
    FileCollectionModule *m_collection;
    std::vector<ISessionActivity *> m_activities;
    QTimer m_timer;
    CommandRoutes<CentralSeat_VModel *> m_routes;
    ILinkLogPage *m_linkLog = nullptr;
    // Set when the observer is a QObject; it clears itself when that object is destroyed.
    QPointer<QObject> m_linkLogObject;
    bool m_linkLogWatched = false;
    NetHostPart *m_netHost;
    MenuArgPart *m_menuArg;
    LogGlobal *m_log;
    bool m_started = false;
    // The tiles of a session whose link worker did not end within its stop bound: a connection
    // thread may still reach their boxes, so they live until that worker's thread has ended.
    std::vector<std::unique_ptr<CentralSeat_VModel>> m_retiredSeats;
    quint64 m_ticks = 0;
    int m_refusedScreenReports = 0;
};
