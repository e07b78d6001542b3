#include "app/AppComposition.h"

#include "app/ActivityLists.h"
#include "app/AppQmlTypes.h"
#include "app/DbCollectionInfo.h"
#include "app/DiscoveryPortNotice.h"
#include "app/ProcessGuards.h"
#include "app/SessionPictureActivities.h"
#include "app/StartupWatch.h"
#include "app/WhiteboardActivities.h"
#include "board/whiteboard/Whiteboard_PageVModel.h"
#include "board/tools/PostilModule.h"
#include "board/tools/ScreenShotModule.h"
#include "classroom/central/roster/ScreenReportImages.h"
#include "classroom/central/session/DbCollectionDispatch.h"
#include "classroom/central/session/ISessionActivity.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/NetHostPart.h"
#include "classroom/central/activities/ResponderModule.h"
#include "classroom/central/session/SeatDispatchService.h"
#include "classroom/central/activities/SignInModule.h"
#include "classroom/central/activities/TrueOrFalseModule.h"
#include "classroom/central/activities/VoteModule.h"
#include "classroom/central/collection/FileCollectionModule.h"
#include "files/distribute/central/FileDistributeHelper.h"
#include "classroom/central/distribution/FileDistributeModule.h"
#include "share/central/VideoSyncPart.h"
#include "classroom/seat/ApplyModule.h"
#include "classroom/seat/ISeatActivity.h"
#include "classroom/seat/RcmdModule.h"
#include "classroom/seat/ResponderResponseModule.h"
#include "classroom/seat/SeatAgentService.h"
#include "classroom/seat/SeatDnsModule.h"
#include "classroom/seat/SeatLoginPart.h"
#include "classroom/seat/SignInResponseModule.h"
#include "classroom/seat/TrueOrFalseResponseModule.h"
#include "classroom/seat/VoteResponseModule.h"
#include "files/receive/FileReceiveHelper.h"
#include "classroom/seat/FileReceiveModule.h"
#include "classroom/seat/FileUploadModule.h"
#include "media/audio/AudioSpeaker.h"
#include "media/device/AudioOutputDevice_Provider.h"
#include "media/device/CameraDevice_Provider.h"
#include "media/player/MediaPlayer.h"
#include "share/seat/VideoSyncPresentModule.h"
#include "classroom/seat/reports/ReportPowerHelper.h"
#include "platform/PowerSupplyStatus.h"
#include "cloud/AccountModule.h"
#include "cloud/AppGlobal.h"
#include "core/AppConst.h"
#include "core/ConfigHelper.h"
#include "core/Base64ImageProvider.h"
#include "core/DictImageProvider.h"
#include "core/ExtImageProvider.h"
#include "core/FileIconProvider.h"
#include "core/FramelessWindow.h"
#include "core/ImageScan_Floating.h"
#include "core/MenuArgPart.h"
#include "core/MenuConsolePart.h"
#include "core/MenuToolPart.h"
#include "core/Notice_Floating.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "core/ThemeSingletons.h"
#include "files/link/FtpHostWorker.h"
#include "history/DbCollectionLog.h"
#include "history/LogGlobal.h"
#include "history/OpenRecordCloser.h"
#include "net/discovery/DnsCaster.h"
#include "net/discovery/DnsDiscovery.h"
#include "net/link/SeatHostWorker.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/WireConst.h"
#include "platform/PowerControl.h"
#include "platform/TerminationSignal.h"
#include "platform/WmicQuery.h"
#include "platform/XTestInputInjector.h"
#include "share/central/MonitorMasterModule.h"
#include "share/central/CameraMasterModule.h"
#include "share/central/ShareCameraModule.h"
#include "share/central/ShareDesktopModule.h"
#include "share/seat/CameraSlaveModule.h"
#include "share/seat/MonitorSlaveModule.h"
#include "share/seat/SharePresentModule.h"
#include "share/seat/CameraSlaveRoutes.h"
#include "share/seat/MonitorSlaveRoutes.h"
#include "share/seat/SharePresentRoutes.h"
#include "share/seat/VideoLivePresentRoutes.h"
#include "share/seat/VideoSyncPresentRoutes.h"
#include "share/central/VideoLiveModule.h"
#include "share/seat/VideoLivePresentModule.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <initializer_list>

namespace {

// Bytes one seat may upload in a session: the setting Central/UploadQuota when it is a positive
// number, else the default.
qint64 uploadQuotaSetting()
{
    bool ok = false;
    const qint64 quota =
        ConfigHelper::of<ConfigHelper::CentralInfoTypes>()->read(ConfigHelper::CentralInfoTypes::UploadQuota).toLongLong(&ok);
    return ok && quota > 0 ? quota : UploadQuota::DefaultPerSeat;
}

// The version as the link carries it: major and minor in the high word, patch and build low.
quint32 versionHigh(const AppVersion &v) { return (quint32(v.major) << 16) | v.minor; }
quint32 versionLow(const AppVersion &v) { return (quint32(v.patch) << 16) | v.build; }

// The central's activities, the distribution driver they share and the collection of uploads.
struct CentralModules
{
    CentralModules(SeatHostWorker *seatHost, MemberPart *roster, Notice_Floating *notice, FtpHostWorker *files,
                   TransUdper *udper)
        : distributionSender(seatHost), collection(files), vote(seatHost, roster), videoSync(seatHost),
          distribution(seatHost, files, &distributionSender, roster, &videoSync), responder(seatHost, roster),
          trueOrFalse(seatHost, roster), shareCamera(seatHost, files, roster), videoLive(seatHost, roster),
          shareDesktop(seatHost, files, roster),
          signIn(seatHost, roster),
          monitor(QStringLiteral("qrc:///CentralControl/Vorelindion/MonitorDesktop_View.qml"), seatHost, files, udper,
                  roster),
          camera(QStringLiteral("qrc:///CentralControl/Vorelindion/MonitorCamera_View.qml"), seatHost, files, udper,
                 roster)
    {
        shareDesktop.setNotice(notice);
        // The process's distribution group is drawn once; the compensation service serves the
        // distributed files for the whole life of the process.
        distributionSender.makeMulticastAddress();
        distributionSender.startCompensationHost();
        // The question activities hand their pictures to the seats through the driver.
        vote.setDistribution(&distributionSender, files);
        responder.setDistribution(&distributionSender, files);
        trueOrFalse.setDistribution(&distributionSender, files);
        // A history write that fails is rolled back and the teacher is told on the console.
        vote.runner().setNotice(notice);
        responder.runner().setNotice(notice);
        trueOrFalse.runner().setNotice(notice);
        signIn.runner().setNotice(notice);
    }
    FileDistributeHelper distributionSender;
    VoteModule vote;
    VideoSyncPart videoSync;
    FileDistributeModule distribution;
    ResponderModule responder;
    TrueOrFalseModule trueOrFalse;
    ShareCameraModule shareCamera;
    VideoLiveModule videoLive;
    ShareDesktopModule shareDesktop;
    SignInModule signIn;
    MonitorMasterModule monitor;
    CameraMasterModule camera;
    FileCollectionModule collection;
};

// The seat's answering, request, media and file modules, and the routes of the streaming ones.
struct SeatModules
{
    SeatModules(SeatLinkWorker *link, SeatLoginPart *login, IPowerControl *power, TransUdper *udper)
        : fileReceiver(link, udper, StorageGlobal::instance().receiveContent()->fileReceiveDir(),
                       AppConst::fileMetaDirName()),
          apply(link),
          upload(login, &LogGlobal::instance()),
          camera(link),
          receive(&fileReceiver),
          monitor(link),
          rcmd(power),
          responder(link, &fileReceiver, login),
          signIn(link),
          sharePresent(link, udper),
          trueOrFalse(link, &fileReceiver),
          videoLive(link, udper),
          videoSync(link, &fileReceiver),
          vote(link, &fileReceiver),
          cameraRoutes(camera),
          monitorRoutes(monitor),
          shareRoutes(sharePresent),
          videoLiveRoutes(videoLive),
          videoSyncRoutes(videoSync, fileReceiver)
    {
    }
    FileReceiveHelper fileReceiver;
    ApplyModule apply;
    FileUploadModule upload;
    CameraSlaveModule camera;
    FileReceiveModule receive;
    MonitorSlaveModule monitor;
    RcmdModule rcmd;
    ResponderResponseModule responder;
    SharePresentModule sharePresent;
    SignInResponseModule signIn;
    TrueOrFalseResponseModule trueOrFalse;
    VideoLivePresentModule videoLive;
    VideoSyncPresentModule videoSync;
    VoteResponseModule vote;
    CameraSlaveRoutes cameraRoutes;
    MonitorSlaveRoutes monitorRoutes;
    SharePresentRoutes shareRoutes;
    VideoLivePresentRoutes videoLiveRoutes;
    VideoSyncPresentRoutes videoSyncRoutes;
};

} // namespace

struct AppComposition::Services
{
    std::unique_ptr<WmicQuery> wmic;
    std::unique_ptr<QQmlApplicationEngine> engine;
    ImageScan_Floating *imageScan = nullptr;
    Notice_Floating *noticeBoot = nullptr;
    Notice_Floating *noticeConsole = nullptr;
    TransUdper *udper = nullptr;
    std::unique_ptr<DiscoveryPortNotice> portNotice;
    SeatHostWorker *seatHost = nullptr;
    FtpHostWorker *ftpHost = nullptr;
    CameraDevice_Provider *cameraDevices = nullptr;
    AudioOutputDevice_Provider *audioDevices = nullptr;
    MenuToolPart *menuTool = nullptr;
    MenuConsolePart *menuConsole = nullptr;
    MenuArgPart *menuArg = nullptr;
    NetHostPart *netHost = nullptr;
    MemberPart *memberPart = nullptr;
    std::unique_ptr<CentralModules> central;
    std::unique_ptr<SessionPictureActivities> pictureActivities;
    DictImageProvider *screenshotImages = nullptr; // owned by the engine
    DictImageProvider *postilImages = nullptr;     // owned by the engine
    PostilModule *postil = nullptr;
    ScreenShotModule *screenShot = nullptr;
    std::unique_ptr<WhiteboardActivities> whiteboardActivities;
    AccountModule *account = nullptr;
    SeatDispatchService *dispatch = nullptr;
    std::unique_ptr<PowerControl> power;
    std::unique_ptr<XTestInputInjector> remoteInput;
    SeatLinkWorker *seatLink = nullptr;
    std::unique_ptr<SeatModules> seat;
    SeatLoginPart *seatLogin = nullptr;
    SeatDnsModule *seatDns = nullptr;
    SeatAgentService *seatAgent = nullptr;
    std::unique_ptr<DnsCaster> caster;
    std::unique_ptr<DnsDiscovery> discovery;
    QMetaObject::Connection consoleClosing;
    // From the start until the program serves: its stage, told from a thread of its own.
    std::unique_ptr<StartupWatch> watch;
    // With Options::quitOnTermination: the system's request to end (SIGTERM) quits the event loop.
    // Kept to the end, so that a second request while the services go ends nothing half-way.
    std::unique_ptr<TerminationSignal> termination;
    QTimer servingCheck;
};

AppComposition::AppComposition(const Options &options) : m_options(options), m_s(std::make_unique<Services>())
{
    if (!ProcessGuards::applied())
        qWarning() << "startup: the process guards did not run before main; a library may fork a helper";
}

AppComposition::~AppComposition()
{
    teardown();
}

void AppComposition::start()
{
    Services &s = *m_s;
    s.watch = std::make_unique<StartupWatch>();
    StartupWatch &watch = *s.watch;
    if (m_options.quitOnTermination) {
        // Handled once the event loop turns: the loop ends, and the program goes as from its quit.
        s.termination = std::make_unique<TerminationSignal>();
        QObject::connect(s.termination.get(), &TerminationSignal::requested, QCoreApplication::instance(),
                         &QCoreApplication::quit);
    }
    // How long each stage takes goes to the log: a slow start shows where it spent its time.
    QElapsedTimer stage;
    stage.start();
    watch.enter("store");
    openStore();
    const qint64 storeMs = stage.restart();
    // The device fingerprint is computed in the background from the start.
    watch.enter("fingerprint");
    s.wmic = std::make_unique<WmicQuery>();
    AppGlobal::instance().beginHash(s.wmic.get());
    if (m_options.withQml) {
        watch.enter("engine");
        s.engine = std::make_unique<QQmlApplicationEngine>();
        s.engine->addImageProvider(QStringLiteral("fileIcon"), new FileIconProvider);
        s.engine->addImageProvider(QStringLiteral("base64Image"), new Base64ImageProvider);
        s.screenshotImages = new DictImageProvider;
        s.postilImages = new DictImageProvider;
        s.engine->addImageProvider(QStringLiteral("screenshot"), s.screenshotImages);
        s.engine->addImageProvider(QStringLiteral("postil"), s.postilImages);
        s.engine->addImageProvider(QStringLiteral("png"), new ExtImageProvider(QStringLiteral("png")));
    }
    watch.enter("central services");
    buildCentral();
    watch.enter("screen tools");
    buildScreenTools();
    watch.enter("seat services");
    buildSeat();
    watch.enter("discovery");
    startDiscovery();
    checkRoutes();
    const qint64 servicesMs = stage.restart();
    if (m_options.withQml) {
        watch.enter("qml types");
        registerQmlTypes();
        watch.enter("launcher");
        s.menuTool->toBoot();
    }
    qDebug().noquote() << QStringLiteral("startup: store %1 ms, services %2 ms, launcher %3 ms")
                              .arg(storeMs)
                              .arg(servicesMs)
                              .arg(stage.elapsed());
    awaitServing();
}

void AppComposition::checkRoutes()
{
    const auto listed = [](std::initializer_list<std::vector<quint32>> lists) {
        QStringList codes;
        for (const std::vector<quint32> &list : lists) {
            for (const quint32 code : list)
                codes << QString::number(code);
        }
        return codes.join(QLatin1Char(' '));
    };
    // A command registered where no frame reaches it, or registered a second time on one table
    // (the earlier handler never runs again), would be dropped in silence at every class: such a
    // program does not start.
    const QString unreachable = listed({m_s->seatHost->unreachableRoutes(), m_s->seatAgent->unreachableRoutes()});
    if (!unreachable.isEmpty())
        qFatal("startup: command routes that no frame reaches: %s", qPrintable(unreachable));
    const QString rebound =
        listed({m_s->seatHost->routes().rebound(), m_s->dispatch->routes().rebound(), m_s->seatAgent->routes().rebound()});
    if (!rebound.isEmpty())
        qFatal("startup: command codes registered twice on one table: %s", qPrintable(rebound));
}

void AppComposition::awaitServing()
{
    Services &s = *m_s;
    // The program serves once its event loop turns (the launcher is up and answers) and the
    // services that listen from the start (the file host, the seat's file service) have their ports.
    s.watch->enter("first event-loop turn");
    s.servingCheck.setInterval(50);
    QObject::connect(&s.servingCheck, &QTimer::timeout, [this] {
        Services &s = *m_s;
        s.watch->enter("listeners");
        if (s.ftpHost->port() == 0 || s.seat->fileReceiver.compensationPort() == 0)
            return;
        s.servingCheck.stop();
        s.watch->serving();
    });
    s.servingCheck.start();
}

void AppComposition::openStore()
{
    DbCollectionInfo collectionInfo;
    collectionInfo.createModels();
    DbCollectionLog collectionLog;
    collectionLog.createModels();
    DbCollectionDispatch collectionDispatch;
    collectionDispatch.createModels();
    const QList<BaseDBModel *> prototypes =
        collectionInfo.models() + collectionLog.models() + collectionDispatch.models();
    StorageGlobal::instance().open(AppConst::dataFolderName(), prototypes, false);
    LogGlobal::instance().setDatabase(StorageGlobal::instance().database());
    // Activities that a crash left open are closed before any new one opens.
    OpenRecordCloser(StorageGlobal::instance().database()).closeAll(QDateTime::currentMSecsSinceEpoch());
}

void AppComposition::buildCentral()
{
    Services &s = *m_s;
    s.imageScan = new ImageScan_Floating;
    s.imageScan->setEngine(s.engine.get());
    s.noticeBoot = new Notice_Floating;
    s.noticeConsole = new Notice_Floating;

    const AppVersion version = AppConst::appVersion();
    s.udper = new TransUdper(true);
    s.udper->payloadSize = WireConst::MediaPayloadSize;
    s.portNotice = std::make_unique<DiscoveryPortNotice>(s.udper, s.noticeBoot);
    s.udper->start(AppConst::multicastGroup(), QStringLiteral("0.0.0.0"), AppConst::multicastPort(), 0, true);
    s.seatHost = new SeatHostWorker(versionHigh(version), versionLow(version));
    // The file host listens for the whole life of the process; seat transfers are bound to the
    // session's seats through the control-link server.
    StorageGlobal::CollectContent *folders = StorageGlobal::instance().collectContent();
    s.ftpHost = new FtpHostWorker(QStringLiteral("0.0.0.0"), 0, folders->ftpServerDir(), folders->fileCollectionDir(),
                                  AppConst::seatDirPattern(), s.seatHost);
    s.ftpHost->setUploadQuota(uploadQuotaSetting());
    s.ftpHost->startHost(0);
    // The device lists refresh on their own threads from the start: cameras first, then sound.
    s.cameraDevices = new CameraDevice_Provider;
    s.audioDevices = new AudioOutputDevice_Provider;
    s.cameraDevices->beginRefresh();
    s.audioDevices->beginRefresh();

    s.menuTool = new MenuToolPart(QStringLiteral("qrc:///Boot/Win/BootWin.qml"),
                                  QStringLiteral("qrc:///Boot/Win/ConsoleWin.qml"));
    s.menuTool->setEngine(s.engine.get());
    s.menuConsole = new MenuConsolePart;
    s.menuArg = new MenuArgPart(s.ftpHost);
    FtpHostWorker *files = s.ftpHost;
    s.netHost = new NetHostPart(files, [files] { return files->port(); }, s.seatHost);
    s.memberPart = new MemberPart(s.seatHost);
    // The teacher's upload switch opens and closes the file host's uploads during a class.
    s.memberPart->setUploadBatchSink([files](qint64 batch) { files->configureSeats(batch); });
    s.central = std::make_unique<CentralModules>(s.seatHost, s.memberPart, s.noticeConsole, s.ftpHost, s.udper);
    s.central->monitor.setEngine(s.engine.get());
    s.central->camera.setEngine(s.engine.get());
    // The synchronised video's states carry the session's clock; its sound follows the output list.
    s.central->videoSync.setClocker(&LogGlobal::instance());
    s.central->videoSync.player()->audioSpeaker()->binding(s.audioDevices);
    s.whiteboardActivities = std::make_unique<WhiteboardActivities>(s.seatHost, &s.central->responder, &s.central->vote,
                                                                    &s.central->trueOrFalse, &s.central->distribution);
    Whiteboard_PageVModel::setHostActivities(s.whiteboardActivities.get());

    // The live video's player follows the sound output list.
    s.central->videoLive.player()->audioSpeaker()->binding(s.audioDevices);
    s.account = new AccountModule(s.noticeBoot, &AppGlobal::instance());
    s.account->autoLogin();

    CentralModules &m = *s.central;
    s.dispatch = new SeatDispatchService(&m.distributionSender, s.memberPart, s.netHost, s.menuArg, s.seatHost,
                                         &m.collection);
    for (ISessionActivity *activity : ActivityLists::central(m))
        s.dispatch->addActivity(*activity);
    if (s.engine)
        s.engine->addImageProvider(QStringLiteral("seatscreen"), new ScreenReportImages(s.dispatch->screenFolder()));

    // Closing the console ends both roles' work: the class session and the seat login.
    s.consoleClosing = QObject::connect(s.menuTool, &MenuToolPart::consoleWindowChanged, s.menuTool,
                                        [this] { onConsoleWindowChanged(); });
}

void AppComposition::buildScreenTools()
{
    Services &s = *m_s;
    CentralModules &m = *s.central;
    s.pictureActivities = std::make_unique<SessionPictureActivities>(s.seatHost, &m.distribution, &m.responder,
                                                                     &m.vote, &m.trueOrFalse);
    // The screen tools live in windows of their own; without QML there are none.
    if (!m_options.withQml)
        return;
    s.postil = new PostilModule(QStringLiteral("qrc:///ScreenTool/Win/PostilWin.qml"), s.postilImages);
    s.postil->setEngine(s.engine.get());
    s.postil->setNotice(s.noticeConsole);
    s.postil->setActivities(s.pictureActivities.get());
    s.screenShot = new ScreenShotModule(QStringLiteral("qrc:///ScreenTool/Win/ScreenshotWin.qml"),
                                        QStringLiteral("qrc:///ScreenTool/Win/PasteWin.qml"), s.screenshotImages,
                                        m_options.hotkeys);
    s.screenShot->setEngine(s.engine.get());
    s.screenShot->setNotice(s.noticeConsole);
    s.screenShot->setActivities(s.pictureActivities.get());
    s.screenShot->registerHotkeys();
}

void AppComposition::onConsoleWindowChanged()
{
    Services &s = *m_s;
    if (s.menuTool->consoleWindowObject())
        return;
    s.dispatch->stop();
    s.seatAgent->end();
}

void AppComposition::buildSeat()
{
    Services &s = *m_s;
    const AppVersion version = AppConst::appVersion();
    // Power requests are only recorded unless the settings name the commands to run.
    s.power.reset(PowerControl::fromSettings(StorageGlobal::instance().configFilePath()));
    s.remoteInput = std::make_unique<XTestInputInjector>();
    s.seatLink = new SeatLinkWorker(versionHigh(version), versionLow(version));
    s.seatLink->setInputInjector(s.remoteInput.get());
    s.seatLogin = new SeatLoginPart;
    s.seat = std::make_unique<SeatModules>(s.seatLink, s.seatLogin, s.power.get(), s.udper);
    // The seat link logs in only once this service listens and names its port.
    s.seat->fileReceiver.startCompensationHost();
    s.seatDns = new SeatDnsModule(s.udper, s.seatLogin);
    SeatModules &m = *s.seat;
    // The seat's synchronised-video and live-video players follow the sound output list.
    m.videoSync.player()->audioSpeaker()->binding(s.audioDevices);
    m.videoLive.rtpPlayer()->audioSpeaker()->binding(s.audioDevices);
    s.seatAgent = new SeatAgentService(s.seatLink, &m.fileReceiver, s.seatLogin, s.menuArg, &m.upload, s.seatDns,
                                       &m.receive);
    for (ISeatActivity *activity : ActivityLists::seat(m))
        s.seatAgent->addActivity(*activity);
    m.receive.setConsole(s.menuConsole);
    // The power report reads the supplies the settings name (section "Power", "SupplyFolder").
    s.seatAgent->powerReporter()->setSupplyFolder(
        PowerSupplyStatus::folderFromSettings(StorageGlobal::instance().configFilePath()));
    m.receive.setNotice(s.noticeConsole);
    m.camera.setNotice(s.noticeConsole);
    // The received-files list loads on its own thread; the seat counts as not ready until it has.
    m.receive.initialize();
}

void AppComposition::startDiscovery()
{
    Services &s = *m_s;
    // This instance's identity on the network, for announcing and for not hearing itself.
    const QUuid instance = QUuid::createUuid();
    s.caster = std::make_unique<DnsCaster>(instance, AppConst::appVersion());
    s.caster->setHost(s.netHost, &LogGlobal::instance());
    s.caster->start();
    s.discovery = std::make_unique<DnsDiscovery>(instance, s.udper);
    s.discovery->addObserver(s.seatDns);
    // A change of the active host moves when the seat's list of centrals must age next.
    QObject::connect(s.seatDns, &SeatDnsModule::activeDnsChanged, s.discovery.get(), &DnsDiscovery::onAgingChanged);
    s.discovery->start();
}

void AppComposition::registerQmlTypes()
{
    Services &s = *m_s;
    // The types QML makes, then the process's services as singletons.
    registerAppQmlTypes();
    if (s.screenShot)
        registerQmlSingleton("ScreenShotModule", s.screenShot);
    if (s.postil)
        registerQmlSingleton("PostilModule", s.postil);
    registerQmlSingleton("TransUdper", s.udper);
    registerQmlSingleton("SeatHostWorker", s.seatHost);
    registerQmlSingleton("CameraDevice_Provider", s.cameraDevices);
    registerQmlSingleton("AudioOutputDevice_Provider", s.audioDevices);
    ImageScan_Floating::qmlTypeId = registerQmlSingleton("ImageScan_Floating", s.imageScan);
    Notice_Floating::qmlTypeIds().append(registerQmlSingleton("NoticeBoot_Floating", s.noticeBoot));
    Notice_Floating::qmlTypeIds().append(registerQmlSingleton("NoticeConsole_Floating", s.noticeConsole));
    MenuConsolePart::qmlTypeId = registerQmlSingleton("MenuConsolePart", s.menuConsole);
    NetHostPart::qmlTypeId = registerQmlSingleton("NetHostPart", s.netHost);
    MenuToolPart::qmlTypeId = registerQmlSingleton("MenuToolPart", s.menuTool);
    MenuArgPart::qmlTypeId = registerQmlSingleton("MenuArgPart", s.menuArg);
    MemberPart::qmlTypeId = registerQmlSingleton("MemberPart", s.memberPart);
    SeatDispatchService::qmlTypeId = registerQmlSingleton("SeatDispatchService", s.dispatch);
    AccountModule::qmlTypeId = registerQmlSingleton("AccountModule", s.account);
    CentralModules &c = *s.central;
    registerQmlSingleton("VoteModule", &c.vote);
    registerQmlSingleton("TrueOrFalseModule", &c.trueOrFalse);
    registerQmlSingleton("ResponderModule", &c.responder);
    registerQmlSingleton("SignInModule", &c.signIn);
    registerQmlSingleton("FileDistributeModule", &c.distribution);
    registerQmlSingleton("ShareDesktopModule", &c.shareDesktop);
    registerQmlSingleton("ShareCameraModule", &c.shareCamera);
    registerQmlSingleton("MonitorMasterModule", &c.monitor);
    registerQmlSingleton("CameraMasterModule", &c.camera);
    registerQmlSingleton("VideoLiveModule", &c.videoLive);
    registerQmlSingleton("VideoSyncPart", &c.videoSync);
    registerQmlSingleton("FileCollectionModule", &s.central->collection);
    registerQmlSingleton("SeatLoginPart", s.seatLogin);
    registerQmlSingleton("SeatDnsModule", s.seatDns);
    registerQmlSingleton("SeatAgentService", s.seatAgent);
    SeatModules &m = *s.seat;
    registerQmlSingleton("ApplyModule", &m.apply);
    registerQmlSingleton("RcmdModule", &m.rcmd);
    registerQmlSingleton("VoteResponseModule", &m.vote);
    registerQmlSingleton("TrueOrFalseResponseModule", &m.trueOrFalse);
    registerQmlSingleton("VideoLivePresentModule", &m.videoLive);
    registerQmlSingleton("SharePresentModule", &m.sharePresent);
    registerQmlSingleton("MonitorSlaveModule", &m.monitor);
    registerQmlSingleton("CameraSlaveModule", &m.camera);
    registerQmlSingleton("VideoSyncPresentModule", &m.videoSync);
    registerQmlSingleton("ResponderResponseModule", &m.responder);
    registerQmlSingleton("SignInResponseModule", &m.signIn);
    registerQmlSingleton("FileUploadModule", &m.upload);
    registerQmlSingleton("FileReceiveModule", &m.receive);
    ThemeSingletons::registerTypes();

}

void AppComposition::teardown()
{
    Services &s = *m_s;
    s.servingCheck.stop();
    s.watch.reset();
    if (!s.udper)
        return;
    QObject::disconnect(s.consoleClosing);
    Whiteboard_PageVModel::setHostActivities(nullptr);
    s.whiteboardActivities.reset();
    delete s.menuTool;

    s.account->stop();
    delete s.account;

    // The screen tools close their windows before the engine and the session's modules go.
    if (s.screenShot)
        s.screenShot->closeAllWindows();
    delete s.screenShot;
    s.screenShot = nullptr;
    delete s.postil;
    s.postil = nullptr;
    s.pictureActivities.reset();

    // The class session ends first: its stop clears the navigation's login flag.
    delete s.dispatch;
    s.central.reset();
    delete s.netHost;
    delete s.memberPart;

    // The seat session ends before the navigation parts go: ending it clears their login flag.
    s.seatAgent->end();
    delete s.seatAgent;
    delete s.menuConsole;
    delete s.menuArg;

    s.caster->stop();
    s.caster.reset();
    s.discovery->stop();
    s.discovery->removeObserver(s.seatDns);
    s.discovery.reset();
    delete s.seatDns;
    s.seat->receive.release(true);
    s.seat->fileReceiver.stopCompensationHost();
    s.seat.reset();
    delete s.seatLogin;
    delete s.seatLink;
    s.remoteInput.reset();
    s.power.reset();

    s.portNotice.reset();
    delete s.imageScan;
    delete s.noticeBoot;
    delete s.noticeConsole;

    s.seatHost->stop();
    // The file host asks the control-link server about seats until it stops.
    s.ftpHost->stopHost();
    delete s.ftpHost;
    s.ftpHost = nullptr;
    delete s.seatHost;
    s.udper->stop();
    delete s.udper;
    s.udper = nullptr;
    s.audioDevices->endRefresh(true);
    s.cameraDevices->endRefresh(true);
    delete s.audioDevices;
    delete s.cameraDevices;
    s.audioDevices = nullptr;
    s.cameraDevices = nullptr;

    s.engine.reset();
    AppGlobal::instance().finish();
    s.wmic.reset();
}

bool AppComposition::isServing() const { return m_s->watch && m_s->watch->isServing(); }
QQmlApplicationEngine *AppComposition::engine() const { return m_s->engine.get(); }
TransUdper *AppComposition::udper() const { return m_s->udper; }
SeatHostWorker *AppComposition::seatHost() const { return m_s->seatHost; }
FtpHostWorker *AppComposition::ftpHost() const { return m_s->ftpHost; }
NetHostPart *AppComposition::netHost() const { return m_s->netHost; }
MemberPart *AppComposition::memberPart() const { return m_s->memberPart; }
SeatDispatchService *AppComposition::dispatchService() const { return m_s->dispatch; }
MenuArgPart *AppComposition::menuArg() const { return m_s->menuArg; }
MenuToolPart *AppComposition::menuTool() const { return m_s->menuTool; }
MenuConsolePart *AppComposition::menuConsole() const { return m_s->menuConsole; }
SeatLinkWorker *AppComposition::seatLink() const { return m_s->seatLink; }
SeatLoginPart *AppComposition::seatLogin() const { return m_s->seatLogin; }
SeatDnsModule *AppComposition::seatDns() const { return m_s->seatDns; }
SeatAgentService *AppComposition::seatAgent() const { return m_s->seatAgent; }
DnsCaster *AppComposition::caster() const { return m_s->caster.get(); }
VoteModule *AppComposition::voteModule() const { return &m_s->central->vote; }
TrueOrFalseModule *AppComposition::trueOrFalseModule() const { return &m_s->central->trueOrFalse; }
ResponderModule *AppComposition::responderModule() const { return &m_s->central->responder; }
SignInModule *AppComposition::signInModule() const { return &m_s->central->signIn; }
FileDistributeModule *AppComposition::fileDistributeModule() const { return &m_s->central->distribution; }
FileDistributeHelper *AppComposition::fileDistributeHelper() const { return &m_s->central->distributionSender; }
FileReceiveHelper *AppComposition::fileReceiver() const { return &m_s->seat->fileReceiver; }
ScreenShotModule *AppComposition::screenShot() const { return m_s->screenShot; }
PostilModule *AppComposition::postil() const { return m_s->postil; }
ApplyModule *AppComposition::applyModule() const { return &m_s->seat->apply; }
RcmdModule *AppComposition::rcmdModule() const { return &m_s->seat->rcmd; }
PowerControl *AppComposition::powerControl() const { return m_s->power.get(); }
VoteResponseModule *AppComposition::voteResponseModule() const { return &m_s->seat->vote; }
TrueOrFalseResponseModule *AppComposition::trueOrFalseResponseModule() const { return &m_s->seat->trueOrFalse; }
ResponderResponseModule *AppComposition::responderResponseModule() const { return &m_s->seat->responder; }
SignInResponseModule *AppComposition::signInResponseModule() const { return &m_s->seat->signIn; }
ShareDesktopModule *AppComposition::shareDesktopModule() const { return &m_s->central->shareDesktop; }
ShareCameraModule *AppComposition::shareCameraModule() const { return &m_s->central->shareCamera; }
SharePresentModule *AppComposition::sharePresentModule() const { return &m_s->seat->sharePresent; }
Notice_Floating *AppComposition::noticeConsole() const { return m_s->noticeConsole; }
MonitorMasterModule *AppComposition::monitorMasterModule() const { return &m_s->central->monitor; }
CameraMasterModule *AppComposition::cameraMasterModule() const { return &m_s->central->camera; }
MonitorSlaveModule *AppComposition::monitorSlaveModule() const { return &m_s->seat->monitor; }
CameraSlaveModule *AppComposition::cameraSlaveModule() const { return &m_s->seat->camera; }
VideoLiveModule *AppComposition::videoLiveModule() const { return &m_s->central->videoLive; }
VideoLivePresentModule *AppComposition::videoLivePresentModule() const { return &m_s->seat->videoLive; }
VideoSyncPart *AppComposition::videoSyncPart() const { return &m_s->central->videoSync; }
VideoSyncPresentModule *AppComposition::videoSyncPresentModule() const { return &m_s->seat->videoSync; }
