#include "ShellFixture.h"

#include "core/ConfigHelper.h"
#include "core/EventGlobal.h"
#include "core/StorageGlobal.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Warnings from the shell's own QML files; the pages that later work provides are expected to be
// missing and are not counted.
QStringList shellQmlWarnings;
QtMessageHandler previousHandler = nullptr;

void recordShellWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool ours = message.contains(QLatin1String("qrc:/Boot/")) || message.contains(QLatin1String("qrc:/App/"))
                      || message.contains(QLatin1String("qrc:/DrawExt/"));
    if (type != QtDebugMsg && type != QtInfoMsg && ours)
        shellQmlWarnings << message;
    previousHandler(type, context, message);
}

// Items by name along the visual tree, which is where Repeater and Loader put theirs.
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> *found)
{
    if (item->objectName() == name)
        found->append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, name, found);
}

QList<QQuickItem *> findAll(QWindow *window, const char *name)
{
    QList<QQuickItem *> found;
    if (auto *quick = qobject_cast<QQuickWindow *>(window))
        collect(quick->contentItem(), QLatin1String(name), &found);
    return found;
}

QObject *find(QWindow *window, const char *name)
{
    const QList<QQuickItem *> found = findAll(window, name);
    return found.isEmpty() ? nullptr : found.first();
}

int noticeEntries(QWindow *window)
{
    return findAll(window, "noticeEntry").size();
}

QList<QWindow *> viewers()
{
    QList<QWindow *> found;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *w : windows) {
        if (w->objectName() == QLatin1String("imageScanWin"))
            found << w;
    }
    return found;
}

} // namespace

class tst_ShellQml : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void launchNumberFromSettings_data();
    void launchNumberFromSettings();
    void launcherAndConsoleWindows();
    void closingTheLastMainWindowClosesFloatingWindows();
    void consolePagesLoadOnDemand();
    void consoleCloseNeedsTwoClicks();
    void consoleJumpsToReceivedFiles();
    void noticesReachTheirWindowAndFold();
    void noticeWithoutTimeoutUses3000();
    void argumentSettersAlwaysEmit();
    void imageViewerPathNameAndPlacement_data();
    void imageViewerPathNameAndPlacement();
    void imageViewerIsSingleAndClosesWithRegistry();

private:
    QTemporaryDir m_home;
    std::unique_ptr<ShellFixture> m_shell;
    QString m_picture;
};

void tst_ShellQml::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    QVERIFY(StorageGlobal::instance().initRoot(QStringLiteral("ShellTestData"), false));
    QVERIFY(ConfigHelper::processSettingsFile().startsWith(m_home.path()));
    m_picture = m_home.filePath(QStringLiteral("picture.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(m_picture));
    previousHandler = qInstallMessageHandler(recordShellWarnings);
}

void tst_ShellQml::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

void tst_ShellQml::init()
{
    shellQmlWarnings.clear();
    qmlClearTypeRegistrations();
    m_shell = std::make_unique<ShellFixture>();
}

void tst_ShellQml::cleanup()
{
    m_shell.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(shellQmlWarnings.isEmpty(), qPrintable(shellQmlWarnings.join(QLatin1Char('\n'))));
}

void tst_ShellQml::launchNumberFromSettings_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("5 stays") << "5" << 5;
    QTest::newRow("12 -> 8") << "12" << 8;
    QTest::newRow("0 -> 1") << "0" << 1;
    QTest::newRow("-3 -> 1") << "-3" << 1;
    QTest::newRow("no number -> 1") << "abc" << 1;
    QTest::newRow("missing -> 1") << "" << 1;
}

void tst_ShellQml::launchNumberFromSettings()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    QVERIFY(ConfigHelper::of<ConfigHelper::NavigationInfoTypes>()->write(
        ConfigHelper::NavigationInfoTypes::LaunchNumber, stored, true));
    MenuToolPart part{QString(), QString()};
    QSignalSpy changed(&part, &MenuToolPart::launchNumberChanged);
    QCOMPARE(part.launchNumber(), expected);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(part.launchNumber(), expected);
    QCOMPARE(changed.count(), 1);
    part.setLaunchNumber(3);
    QCOMPARE(part.launchNumber(), 3);
    QCOMPARE(ConfigHelper::of<ConfigHelper::NavigationInfoTypes>()->read(
                 ConfigHelper::NavigationInfoTypes::LaunchNumber), stored);
}

void tst_ShellQml::launcherAndConsoleWindows()
{
    MenuToolPart &tool = *m_shell->menuTool;
    QSignalSpy bootChanged(&tool, &MenuToolPart::bootWindowChanged);
    tool.toBoot();
    FramelessWindow *boot = tool.bootWindowObject();
    QVERIFY(boot);
    QVERIFY(QTest::qWaitForWindowExposed(boot));
    QCOMPARE(boot->size(), QSize(355, 666));
    QCOMPARE(boot->title(), QStringLiteral("Vorkesta"));
    QCOMPARE(boot->headerHeight(), 30);
    QVERIFY(!boot->resizable());
    QCOMPARE(tool.bootWindow().value<QObject *>(), boot);
    QCOMPARE(bootChanged.count(), 1);
    tool.toBoot();
    QCOMPARE(tool.bootWindowObject(), boot);
    QCOMPARE(bootChanged.count(), 1);

    // Tabs: the page of bootMenuNumber is the one shown.
    tool.setBootMenuNumber(3);
    QTRY_VERIFY(find(boot, "bootPage3")->property("visible").toBool());
    QVERIFY(!find(boot, "bootPage1")->property("visible").toBool());

    tool.toConsole();
    FramelessWindow *console = tool.consoleWindowObject();
    QVERIFY(console);
    QVERIFY(QTest::qWaitForWindowExposed(console));
    QCOMPARE(console->size(), QSize(1280, 720));
    QCOMPARE(console->minimumSize(), QSize(1280, 720));
    QCOMPARE(console->headerHeight(), 30);
    QVERIFY(console->resizable());
    QCOMPARE(m_shell->menuConsole->fileReceiveNumber(), 8);
}

void tst_ShellQml::closingTheLastMainWindowClosesFloatingWindows()
{
    int closes = 0;
    int owner = 0;
    EventGlobal::instance().addCloseCallback(&owner, [&] { ++closes; });
    MenuToolPart &tool = *m_shell->menuTool;
    tool.toBoot();
    tool.toConsole();
    QVERIFY(QTest::qWaitForWindowExposed(tool.consoleWindowObject()));
    QSignalSpy bootChanged(&tool, &MenuToolPart::bootWindowChanged);

    tool.bootWindowObject()->close();
    QVERIFY(!tool.bootWindowObject());
    QCOMPARE(bootChanged.count(), 1);
    QVERIFY(tool.bootWindow().isValid());
    QVERIFY(!tool.bootWindow().value<QObject *>());
    QCOMPARE(closes, 0);

    tool.consoleWindowObject()->close();
    QVERIFY(!tool.consoleWindowObject());
    QCOMPARE(closes, 1);
    EventGlobal::instance().removeCloseCallback(&owner);

    // A closed window is built again from its file on the next call.
    tool.toBoot();
    QVERIFY(tool.bootWindowObject());
}

void tst_ShellQml::consolePagesLoadOnDemand()
{
    MenuConsolePart &nav = *m_shell->menuConsole;
    nav.setNavNumber(1);
    m_shell->menuTool->toConsole();
    QWindow *console = m_shell->menuTool->consoleWindowObject();
    QVERIFY(QTest::qWaitForWindowExposed(console));
    auto source = [&](const char *page) { return find(console, page)->property("source").toUrl().toString(); };

    QCOMPARE(source("consolePage1"), QStringLiteral("qrc:///Whiteboard/Page/Whiteboard_Page.qml"));
    QCOMPARE(source("consolePage4"), QStringLiteral("qrc:///CentralControl/Page/SeatHost_Page.qml"));
    QVERIFY(source("consolePage6").isEmpty());

    nav.setNavNumber(6);
    QCOMPARE(source("consolePage6"), QStringLiteral("qrc:///Record/Page/Record_Page.qml"));
    QVERIFY(find(console, "consolePage6")->property("visible").toBool());
    QVERIFY(!find(console, "consolePage1")->property("visible").toBool());
    nav.setNavNumber(5);
    // Records leave when hidden; the whiteboard and the collection page stay.
    QVERIFY(source("consolePage6").isEmpty());
    QVERIFY(!source("consolePage1").isEmpty());
    nav.setNavNumber(7);
    QCOMPARE(source("consolePage5"), QStringLiteral("qrc:///CentralControl/Page/FileCollection_Page.qml"));
    nav.setNavNumber(2);
    QVERIFY(source("consolePage7").isEmpty());

    auto *navColumn = qobject_cast<QQuickItem *>(find(console, "consoleNav"));
    QCOMPARE(navColumn->x(), 0.0);
    nav.setNavRight(true);
    QCOMPARE(navColumn->x(), console->width() - 60.0);
}

void tst_ShellQml::consoleCloseNeedsTwoClicks()
{
    m_shell->menuTool->toConsole();
    QWindow *console = m_shell->menuTool->consoleWindowObject();
    QVERIFY(QTest::qWaitForWindowExposed(console));
    QSignalSpy notified(m_shell->noticeConsole.get(), &Notice_Floating::notify);
    QMetaObject::invokeMethod(console, "requestClose");
    QCOMPARE(notified.count(), 1);
    QCOMPARE(notified.at(0), (QVariantList{QStringLiteral("提醒"), QStringLiteral("点击两次退出"), 3, 3000}));
    QVERIFY(m_shell->menuTool->consoleWindowObject());
    QMetaObject::invokeMethod(console, "requestClose");
    QVERIFY(!m_shell->menuTool->consoleWindowObject());
}

void tst_ShellQml::consoleJumpsToReceivedFiles()
{
    MenuConsolePart &nav = *m_shell->menuConsole;
    QSignalSpy changed(&nav, &MenuConsolePart::navNumberChanged);
    nav.initMenu(8);
    nav.setNavNumber(3);
    nav.jumpFileReceive();
    QCOMPARE(nav.navNumber(), 8);
    QCOMPARE(changed.count(), 2);
    nav.jumpFileReceive();
    QCOMPARE(changed.count(), 2);
}

void tst_ShellQml::noticesReachTheirWindowAndFold()
{
    m_shell->menuTool->toBoot();
    m_shell->menuTool->toConsole();
    QWindow *boot = m_shell->menuTool->bootWindowObject();
    QWindow *console = m_shell->menuTool->consoleWindowObject();
    QVERIFY(QTest::qWaitForWindowExposed(console));
    m_shell->noticeBoot->notice(QStringLiteral("完成"), QStringLiteral("已保存"), 1, 60000);
    m_shell->noticeConsole->notice(QStringLiteral("错误"), QStringLiteral("失败"), 4, 50);
    m_shell->noticeConsole->notice(QStringLiteral("提示"), QStringLiteral("消息"), 3, 60000);
    QTRY_COMPARE(noticeEntries(boot), 1);
    QCOMPARE(noticeEntries(console), 2);
    // The short one folds away (500 ms) and is removed; the others stay.
    QTRY_COMPARE_WITH_TIMEOUT(noticeEntries(console), 1, 5000);
    QCOMPARE(noticeEntries(boot), 1);
}

void tst_ShellQml::noticeWithoutTimeoutUses3000()
{
    QSignalSpy notified(m_shell->noticeBoot.get(), &Notice_Floating::notify);
    m_shell->noticeBoot->notice(QStringLiteral("t"), QStringLiteral("x"), 2);
    QCOMPARE(notified.at(0), (QVariantList{QStringLiteral("t"), QStringLiteral("x"), 2, 3000}));
    QCOMPARE(Notice_Floating::qmlTypeIds().size(), 2);
    QCOMPARE(m_shell->engine->singletonInstance<QObject *>(Notice_Floating::qmlTypeIds().first()),
             m_shell->noticeBoot.get());
    QCOMPARE(m_shell->engine->singletonInstance<QObject *>(Notice_Floating::qmlTypeIds().last()),
             m_shell->noticeConsole.get());
}

void tst_ShellQml::argumentSettersAlwaysEmit()
{
    MenuArgPart &args = *m_shell->menuArg;
    QSignalSpy logining(&args, &MenuArgPart::loginingChanged);
    QSignalSpy team(&args, &MenuArgPart::editTeamIdChanged);
    args.setLogining(false);
    args.setLogining(false);
    args.setEditTeamId(9);
    args.setEditTeamId(9);
    QCOMPARE(logining.count(), 2);
    QCOMPARE(team.count(), 2);
    QCOMPARE(args.editTeamId(), 9);
    QVERIFY(!args.ftpHost());
}

void tst_ShellQml::imageViewerPathNameAndPlacement_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("isLeft");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("storedPath");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("drive address, top-left at point") << "file:///C:/a/b.png" << "png" << "" << 0 << QPoint(100, 200)
                                                      << "C:/a/b.png" << "b.png.png" << QPoint(100, 200);
    QTest::newRow("capital prefix kept") << "FILE:///C:/a/b.png" << "" << "" << 0 << QPoint(0, 0)
                                         << "FILE:///C:/a/b.png" << "b.png" << QPoint(0, 0);
    QTest::newRow("top-right at point") << "/pics/q.jpg" << "" << "问题" << 1 << QPoint(900, 10)
                                        << "/pics/q.jpg" << "问题" << QPoint(100, 10);
    QTest::newRow("unix address keeps its root") << "file:///pics/q.jpg" << "" << "" << 0 << QPoint(5, 6)
                                                 << "/pics/q.jpg" << "q.jpg" << QPoint(5, 6);
}

void tst_ShellQml::imageViewerPathNameAndPlacement()
{
    QFETCH(QString, path);
    QFETCH(QString, ext);
    QFETCH(QString, name);
    QFETCH(int, isLeft);
    QFETCH(QPoint, point);
    QFETCH(QString, storedPath);
    QFETCH(QString, storedName);
    QFETCH(QPoint, position);
    ImageScan_Floating &scan = *m_shell->imageScan;
    m_shell->engine->singletonInstance<QObject *>(ImageScan_Floating::qmlTypeId);
    QCOMPARE(scan.showImageWindow(path, ext, name, isLeft, point.x(), point.y()), 1);
    QCOMPARE(scan.imagePath(), storedPath);
    QCOMPARE(scan.imageName(), storedName);
    QVERIFY(scan.window());
    QCOMPARE(scan.window()->size(), QSize(800, 600));
    QCOMPARE(scan.window()->position(), position);
    QCOMPARE(scan.window()->title(), QStringLiteral("图片查看器"));
}

void tst_ShellQml::imageViewerIsSingleAndClosesWithRegistry()
{
    ImageScan_Floating &scan = *m_shell->imageScan;
    m_shell->engine->singletonInstance<QObject *>(ImageScan_Floating::qmlTypeId);
    const int before = EventGlobal::instance().closeCallbackCount();
    QCOMPARE(scan.showImageWindow(m_picture, QString(), QString(), -1, 0, 0), 1);
    QVERIFY(QTest::qWaitForWindowExposed(scan.window()));
    auto *picture = qobject_cast<ImagePaintedItem *>(find(scan.window(), "imagePainted"));
    QVERIFY(picture);
    QCOMPARE(picture->imageWidth(), 64);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(scan.window()->position(), QPoint((screen.width() - 800) / 2, (screen.height() - 600) / 2));

    QCOMPARE(scan.showImageWindow(m_picture, QString(), QString(), -1, 0, 0), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(viewers().size(), 1);
    QCOMPARE(scan.number(), 2);
    QCOMPARE(EventGlobal::instance().closeCallbackCount(), before + 1);

    EventGlobal::instance().raiseCloseCallbacks();
    QVERIFY(!scan.window());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(viewers().size(), 0);
    QCOMPARE(EventGlobal::instance().closeCallbackCount(), before);
}

QTEST_MAIN(tst_ShellQml)
#include "tst_ShellQml.moc"
