#include "app/DbCollectionInfo.h"
#include "classroom/central/standin/NetHostPart.h"
#include "classroom/seat/ApplyModule.h"
#include "classroom/seat/CoopHome_PageVModel.h"
#include "classroom/seat/CoopTop_PageVModel.h"
#include "classroom/seat/RcmdModule.h"
#include "classroom/seat/ResponderResponseModule.h"
#include "classroom/seat/SeatAgentService.h"
#include "classroom/seat/SignInResponseModule.h"
#include "classroom/seat/TrueOrFalseResponseModule.h"
#include "classroom/seat/VoteResponseModule.h"
#include "classroom/seat/SeatDnsModule.h"
#include "classroom/seat/SeatLoginPart.h"
#include "classroom/seat/standin/CameraSlaveModule.h"
#include "classroom/seat/standin/FileReceiveHelper.h"
#include "classroom/seat/standin/FileReceiveModule.h"
#include "classroom/seat/standin/FileUploadModule.h"
#include "classroom/seat/standin/MonitorSlaveModule.h"
#include "classroom/seat/standin/SharePresentModule.h"
#include "classroom/seat/standin/VideoLivePresentModule.h"
#include "classroom/seat/standin/VideoSyncPresentModule.h"
#include "core/AdminLimit.h"
#include "core/AppConst.h"
#include "core/Base64ImageProvider.h"
#include "core/CoopLimit.h"
#include "core/DictImageProvider.h"
#include "core/ExtImageProvider.h"
#include "core/FileIconProvider.h"
#include "core/FramelessWindow.h"
#include "core/ImagePaintedItem.h"
#include "core/ImageScan_Floating.h"
#include "core/MenuArgPart.h"
#include "core/MenuConsolePart.h"
#include "core/MenuToolPart.h"
#include "core/Notice_Floating.h"
#include "core/PixelPaintedItem.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "core/ThemeSingletons.h"
#include "files/link/FtpHostWorker.h"
#include "history/DbCollectionLog.h"
#include "history/HistoryQmlTypes.h"
#include "history/LogGlobal.h"
#include "net/DnsCaster.h"
#include "net/DnsDiscovery.h"
#include "net/SeatHostWorker.h"
#include "net/SeatLinkWorker.h"
#include "net/TransUdper.h"
#include "net/WireConst.h"
#include "platform/CrashDump.h"
#include "platform/PowerControl.h"
#include "platform/XTestInputInjector.h"

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QUuid>

#include <memory>

namespace {

// Services that QML reaches; main creates them in start-up order and deletes them at teardown.
struct Services
{
    ImageScan_Floating *imageScan = nullptr;
    Notice_Floating *noticeBoot = nullptr;
    Notice_Floating *noticeConsole = nullptr;
    MenuToolPart *menuTool = nullptr;
    MenuConsolePart *menuConsole = nullptr;
    MenuArgPart *menuArg = nullptr;
    TransUdper *udper = nullptr;
    SeatHostWorker *seatHost = nullptr;
    FtpHostWorker *ftpHost = nullptr;
    NetHostPart *netHost = nullptr;
    SeatLinkWorker *seatLink = nullptr;
    SeatLoginPart *seatLogin = nullptr;
    SeatDnsModule *seatDns = nullptr;
    SeatAgentService *seatAgent = nullptr;
};

// The seat's answering, request, media and file modules, held by main; the media and file ones
// are still the small stand-ins of the classes their own subsystems will provide.
struct SeatModules
{
    SeatModules(SeatLinkWorker *link, SeatLoginPart *login, IPowerControl *power)
        : apply(link),
          rcmd(power),
          responder(link, &fileReceiver, login),
          signIn(link),
          trueOrFalse(link, &fileReceiver),
          vote(link, &fileReceiver)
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
};

// The version as the link carries it: major and minor in the high word, patch and build low.
quint32 versionHigh(const AppVersion &v) { return (quint32(v.major) << 16) | v.minor; }
quint32 versionLow(const AppVersion &v) { return (quint32(v.patch) << 16) | v.build; }

void registerQmlTypes(const Services &s, SeatModules &m)
{
    qmlRegisterType<FramelessWindow>("FramelessWindow", 1, 0, "FramelessWindow");
    qmlRegisterType<ImagePaintedItem>("ImagePaintedItem", 1, 0, "ImagePaintedItem");
    qmlRegisterType<PixelPaintedItem>("PixelPaintedItem", 1, 0, "PixelPaintedItem");

    registerQmlSingleton("TransUdper", s.udper);
    registerQmlSingleton("SeatHostWorker", s.seatHost);
    ImageScan_Floating::qmlTypeId = registerQmlSingleton("ImageScan_Floating", s.imageScan);
    Notice_Floating::qmlTypeIds().append(registerQmlSingleton("NoticeBoot_Floating", s.noticeBoot));
    Notice_Floating::qmlTypeIds().append(registerQmlSingleton("NoticeConsole_Floating", s.noticeConsole));
    MenuConsolePart::qmlTypeId = registerQmlSingleton("MenuConsolePart", s.menuConsole);
    MenuToolPart::qmlTypeId = registerQmlSingleton("MenuToolPart", s.menuTool);
    MenuArgPart::qmlTypeId = registerQmlSingleton("MenuArgPart", s.menuArg);
    registerQmlSingleton("SeatLoginPart", s.seatLogin);
    registerQmlSingleton("SeatDnsModule", s.seatDns);
    registerQmlSingleton("SeatAgentService", s.seatAgent);
    registerQmlSingleton("ApplyModule", &m.apply);
    registerQmlSingleton("RcmdModule", &m.rcmd);
    registerQmlSingleton("VoteResponseModule", &m.vote);
    registerQmlSingleton("TrueOrFalseResponseModule", &m.trueOrFalse);
    registerQmlSingleton("ResponderResponseModule", &m.responder);
    registerQmlSingleton("SignInResponseModule", &m.signIn);
    qmlRegisterType<CoopHome_PageVModel>("CoopHome_PageVModel", 1, 0, "CoopHome_PageVModel");
    qmlRegisterType<CoopTop_PageVModel>("CoopTop_PageVModel", 1, 0, "CoopTop_PageVModel");
    ThemeSingletons::registerTypes();

    qmlRegisterType<CoopLimit>("CoopLimit", 1, 0, "CoopLimit");
    qmlRegisterType<AdminLimit>("AdminLimit", 1, 0, "AdminLimit");
    registerHistoryQmlTypes();
}

} // namespace

int main(int argc, char *argv[])
{
    CrashDump::install("project.dmp");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);

    // A QApplication rather than a QGuiApplication: the file icons need Widgets.
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/App/Images/App/app.ico")));
    app.setOrganizationName(AppConst::organizationName());
    app.setApplicationName(AppConst::applicationName());

    DbCollectionInfo collectionInfo;
    collectionInfo.createModels();
    DbCollectionLog collectionLog;
    collectionLog.createModels();
    QList<BaseDBModel *> prototypes = collectionInfo.models() + collectionLog.models();
    StorageGlobal::instance().open(AppConst::dataFolderName(), prototypes, false);
    collectionInfo.clearModels();
    collectionLog.clearModels();
    prototypes.clear();
    LogGlobal::instance().setDatabase(StorageGlobal::instance().database());

    auto *screenshotImages = new DictImageProvider;
    auto *postilImages = new DictImageProvider;
    auto *fileIcons = new FileIconProvider;
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImageProvider(QStringLiteral("fileIcon"), fileIcons);
    engine->addImageProvider(QStringLiteral("base64Image"), new Base64ImageProvider);
    engine->addImageProvider(QStringLiteral("screenshot"), screenshotImages);
    engine->addImageProvider(QStringLiteral("postil"), postilImages);
    engine->addImageProvider(QStringLiteral("png"), new ExtImageProvider(QStringLiteral("png")));

    Services s;
    s.imageScan = new ImageScan_Floating;
    s.imageScan->setEngine(engine.get());
    s.noticeBoot = new Notice_Floating;
    s.noticeConsole = new Notice_Floating;

    const AppVersion version = AppConst::appVersion();
    s.udper = new TransUdper(true);
    s.udper->payloadSize = WireConst::MediaPayloadSize;
    s.udper->start(AppConst::multicastGroup(), QStringLiteral("0.0.0.0"), AppConst::multicastPort(), 0, true);
    s.seatHost = new SeatHostWorker(versionHigh(version), versionLow(version));
    // The file host listens for the whole life of the process; seat transfers are bound to the
    // session's seats through the control-link server.
    StorageGlobal::CollectContent *folders = StorageGlobal::instance().collectContent();
    s.ftpHost = new FtpHostWorker(QStringLiteral("0.0.0.0"), 0, folders->ftpServerDir(), folders->fileCollectionDir(),
                                  AppConst::seatDirPattern(), s.seatHost);
    s.ftpHost->startHost(0);

    s.menuTool = new MenuToolPart(QStringLiteral("qrc:///Boot/Win/BootWin.qml"),
                                  QStringLiteral("qrc:///Boot/Win/ConsoleWin.qml"));
    s.menuTool->setEngine(engine.get());
    s.menuConsole = new MenuConsolePart;
    s.menuArg = new MenuArgPart(s.ftpHost);
    s.netHost = new NetHostPart;

    // Power requests are only recorded unless the settings name the commands to run.
    std::unique_ptr<PowerControl> power(PowerControl::fromSettings(StorageGlobal::instance().configFilePath()));
    XTestInputInjector remoteInput;
    s.seatLink = new SeatLinkWorker(versionHigh(version), versionLow(version));
    s.seatLink->setInputInjector(&remoteInput);
    s.seatLogin = new SeatLoginPart;
    auto seatModules = std::make_unique<SeatModules>(s.seatLink, s.seatLogin, power.get());
    s.seatDns = new SeatDnsModule(s.udper, s.seatLogin);
    SeatModules &m = *seatModules;
    s.seatAgent = new SeatAgentService(s.seatLink, &m.fileReceiver, s.seatLogin, s.menuConsole, s.menuArg, &m.upload,
                                       s.seatDns, &m.receive, &m.signIn, &m.apply, &m.responder, &m.videoSync,
                                       &m.sharePresent, &m.vote, &m.trueOrFalse, &m.monitor, &m.rcmd, &m.videoLive,
                                       &m.camera);

    // This instance's identity on the network, for announcing and for not hearing itself.
    const QUuid instance = QUuid::createUuid();
    auto caster = std::make_unique<DnsCaster>(instance, version);
    caster->setHost(s.netHost, &LogGlobal::instance());
    caster->start();
    auto discovery = std::make_unique<DnsDiscovery>(instance, s.udper);
    discovery->addObserver(s.seatDns);
    discovery->start();

    registerQmlTypes(s, *seatModules);
    s.menuTool->toBoot();

    const int result = app.exec();

    delete s.menuTool;

    // The seat session ends before the navigation parts go: ending it clears their login flag.
    s.seatAgent->end();
    delete s.seatAgent;

    delete s.netHost;
    delete s.menuConsole;
    delete s.menuArg;

    caster->stop();
    caster.reset();
    discovery->stop();
    discovery->removeObserver(s.seatDns);
    discovery.reset();
    delete s.seatDns;
    seatModules.reset();
    delete s.seatLogin;
    delete s.seatLink;

    delete s.imageScan;
    delete s.noticeBoot;
    delete s.noticeConsole;

    s.seatHost->stop();
    s.ftpHost->stopHost();
    delete s.ftpHost;
    delete s.seatHost;
    s.udper->stop();
    delete s.udper;

    engine.reset();
    return result;
}
