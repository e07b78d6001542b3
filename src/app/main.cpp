#include "app/DbCollectionInfo.h"
#include "core/AdminLimit.h"
#include "core/AppConst.h"
#include "core/CoopLimit.h"
#include "core/StorageGlobal.h"
#include "history/DbCollectionLog.h"
#include "history/HistoryQmlTypes.h"
#include "history/LogGlobal.h"
#include "platform/CrashDump.h"

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QUrl>

#include <memory>

namespace {

void registerQmlTypes()
{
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

    auto engine = std::make_unique<QQmlApplicationEngine>();

    registerQmlTypes();
    engine->load(QUrl(QStringLiteral("qrc:///Boot/Win/BootWin.qml")));
    if (engine->rootObjects().isEmpty())
        qWarning() << "launcher window failed to load";

    const int result = app.exec();

    engine.reset();
    return result;
}
