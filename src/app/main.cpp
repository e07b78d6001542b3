#include "app/DbCollectionInfo.h"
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
#include "history/DbCollectionLog.h"
#include "history/HistoryQmlTypes.h"
#include "history/LogGlobal.h"
#include "platform/CrashDump.h"

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlEngine>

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
};

void registerQmlTypes(const Services &s)
{
    qmlRegisterType<FramelessWindow>("FramelessWindow", 1, 0, "FramelessWindow");
    qmlRegisterType<ImagePaintedItem>("ImagePaintedItem", 1, 0, "ImagePaintedItem");
    qmlRegisterType<PixelPaintedItem>("PixelPaintedItem", 1, 0, "PixelPaintedItem");

    ImageScan_Floating::qmlTypeId = registerQmlSingleton("ImageScan_Floating", s.imageScan);
    Notice_Floating::qmlTypeIds().append(registerQmlSingleton("NoticeBoot_Floating", s.noticeBoot));
    Notice_Floating::qmlTypeIds().append(registerQmlSingleton("NoticeConsole_Floating", s.noticeConsole));
    MenuConsolePart::qmlTypeId = registerQmlSingleton("MenuConsolePart", s.menuConsole);
    MenuToolPart::qmlTypeId = registerQmlSingleton("MenuToolPart", s.menuTool);
    MenuArgPart::qmlTypeId = registerQmlSingleton("MenuArgPart", s.menuArg);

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

    s.menuTool = new MenuToolPart(QStringLiteral("qrc:///Boot/Win/BootWin.qml"),
                                  QStringLiteral("qrc:///Boot/Win/ConsoleWin.qml"));
    s.menuTool->setEngine(engine.get());
    s.menuConsole = new MenuConsolePart;
    s.menuArg = new MenuArgPart(nullptr); // no file host in this build yet

    registerQmlTypes(s);
    s.menuTool->toBoot();

    const int result = app.exec();

    delete s.menuTool;

    delete s.menuConsole;
    delete s.menuArg;

    delete s.imageScan;
    delete s.noticeBoot;
    delete s.noticeConsole;

    engine.reset();
    return result;
}
