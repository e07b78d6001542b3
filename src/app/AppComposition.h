#pragma once

#include <memory>

class ApplyModule;
class CameraMasterModule;
class DnsCaster;
class DnsDiscovery;
class FileCollectionModule;
class FileDistributeHelper;
class FileDistributeModule;
class FileReceiveHelper;
class FtpHostWorker;
class ImageScan_Floating;
class MemberPart;
class MenuArgPart;
class MenuConsolePart;
class MenuToolPart;
class MonitorMasterModule;
class MonitorSlaveModule;
class CameraSlaveModule;
class NetHostPart;
class Notice_Floating;
class PowerControl;
class QQmlApplicationEngine;
class PostilModule;
class QHotkeyFilter;
class RcmdModule;
class ResponderModule;
class ResponderResponseModule;
class ScreenShotModule;
class SeatAgentService;
class SeatDispatchService;
class SeatDnsModule;
class SeatHostWorker;
class SeatLinkWorker;
class SeatLoginPart;
class ShareCameraModule;
class ShareDesktopModule;
class SharePresentModule;
class SignInModule;
class SignInResponseModule;
class TransUdper;
class TrueOrFalseModule;
class TrueOrFalseResponseModule;
class VideoLiveModule;
class VideoLivePresentModule;
class VideoSyncPart;
class VideoSyncPresentModule;
class VoteModule;
class VoteResponseModule;

// The program's services, built once in start-up order, wired to each other and torn down in a
// fixed order. The program and the multi-host test drivers run this same composition; a driver
// leaves the QML engine and the windows out (withQml false) and drives the services through the
// calls the pages make.
class AppComposition
{
public:
    struct Options
    {
        // The engine, its image providers, the QML registration and the launcher window.
        bool withQml = true;
        // The global hot keys of the snip-and-paste tool (main's filter; may stay null).
        QHotkeyFilter *hotkeys = nullptr;
        // A logout's or a shutdown's SIGTERM quits the application's event loop, as the user's
        // quit does, instead of killing the process: the owner then ends as after its quit.
        bool quitOnTermination = false;
    };

    explicit AppComposition(const Options &options);
    ~AppComposition();
    AppComposition(const AppComposition &) = delete;
    AppComposition &operator=(const AppComposition &) = delete;

    // Opens the record store with every record class (closing activity records a crash left
    // open), builds and starts the services, registers them with QML and shows the launcher (with
    // QML). A start that does not serve within a few seconds logs the stage it is in.
    void start();
    // The start is over: the event loop turned and the services that listen from the start listen.
    bool isServing() const;

    QQmlApplicationEngine *engine() const;
    TransUdper *udper() const;
    SeatHostWorker *seatHost() const;
    FtpHostWorker *ftpHost() const;
    NetHostPart *netHost() const;
    MemberPart *memberPart() const;
    SeatDispatchService *dispatchService() const;
    MenuArgPart *menuArg() const;
    MenuToolPart *menuTool() const;
    MenuConsolePart *menuConsole() const;
    // The console's notices (what the pages tell the teacher).
    Notice_Floating *noticeConsole() const;
    SeatLinkWorker *seatLink() const;
    SeatLoginPart *seatLogin() const;
    SeatDnsModule *seatDns() const;
    SeatAgentService *seatAgent() const;
    DnsCaster *caster() const;
    VoteModule *voteModule() const;
    TrueOrFalseModule *trueOrFalseModule() const;
    ResponderModule *responderModule() const;
    SignInModule *signInModule() const;
    // The central's file distribution activity and its driver; the seat's file receiver.
    FileDistributeModule *fileDistributeModule() const;
    FileDistributeHelper *fileDistributeHelper() const;
    FileReceiveHelper *fileReceiver() const;
    // The screen tools; null without QML.
    ScreenShotModule *screenShot() const;
    PostilModule *postil() const;
    // The seat's request, power and answering modules and its power layer.
    ApplyModule *applyModule() const;
    RcmdModule *rcmdModule() const;
    PowerControl *powerControl() const;
    VoteResponseModule *voteResponseModule() const;
    TrueOrFalseResponseModule *trueOrFalseResponseModule() const;
    ResponderResponseModule *responderResponseModule() const;
    SignInResponseModule *signInResponseModule() const;
    // The screen and camera share on the central and the seat's presenter.
    ShareDesktopModule *shareDesktopModule() const;
    ShareCameraModule *shareCameraModule() const;
    SharePresentModule *sharePresentModule() const;
    // Desktop monitoring: the central's watch and the seat's sender.
    MonitorMasterModule *monitorMasterModule() const;
    MonitorSlaveModule *monitorSlaveModule() const;
    CameraMasterModule *cameraMasterModule() const;
    CameraSlaveModule *cameraSlaveModule() const;
    // The live video on the central and the seat's player of it.
    VideoLiveModule *videoLiveModule() const;
    VideoLivePresentModule *videoLivePresentModule() const;
    // The synchronised video on the central and on the seat.
    VideoSyncPart *videoSyncPart() const;
    VideoSyncPresentModule *videoSyncPresentModule() const;

private:
    struct Services;
    void openStore();
    void buildCentral();
    void buildSeat();
    void startDiscovery();
    void checkRoutes();
    void buildScreenTools();
    void registerQmlTypes();
    void awaitServing();
    void onConsoleWindowChanged();
    void teardown();

    Options m_options;
    std::unique_ptr<Services> m_s;
};
