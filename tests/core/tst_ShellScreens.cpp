#include "ShellFixture.h"

#include "core/StorageGlobal.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <functional>
#include "KestranelTestPaths.h"

// Shows the shell's windows on a real X server and keeps a screenshot of each under
// <build>/screenshots, checking a few pixels that only the intended layout gives.
class tst_ShellScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void launcher();
    void consoleWithNavigationLeftAndRight();
    void consoleMaximisesFromItsButton();
    void noticesOfEachType();
    void imageViewer();

private:
    // Grabs the window until `drawn` accepts the picture (within 10 s) and keeps the last grab:
    // the scene graph and the X server take a few frames, which a fixed wait over- or under-shoots.
    QImage shootWhen(QWindow *window, const QString &name, const std::function<bool(const QImage &)> &drawn);
    static void settle(QWindow *window);

    QTemporaryDir m_home;
    QString m_outDir;
    std::unique_ptr<ShellFixture> m_shell;
};

void tst_ShellScreens::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    StorageGlobal::instance().initRoot(QStringLiteral("ShellScreensData"), false);
    m_outDir = QStringLiteral(KESTRANEL_BINARY_DIR) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(m_outDir));
    m_shell = std::make_unique<ShellFixture>();
    m_shell->engine->singletonInstance<QObject *>(ImageScan_Floating::qmlTypeId);
}

void tst_ShellScreens::cleanupTestCase()
{
    m_shell.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_ShellScreens::settle(QWindow *window)
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

QImage tst_ShellScreens::shootWhen(QWindow *window, const QString &name,
                                   const std::function<bool(const QImage &)> &drawn)
{
    QImage shot;
    QDeadlineTimer deadline(10000);
    do {
        QCoreApplication::processEvents();
        const QRect g = window->geometry();
        shot = QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
        if (drawn(shot))
            break;
        QTest::qWait(20);
    } while (!deadline.hasExpired());
    shot.save(m_outDir + QLatin1Char('/') + name);
    return shot;
}

void tst_ShellScreens::launcher()
{
    m_shell->menuTool->setBootMenuNumber(1);
    m_shell->menuTool->toBoot();
    QWindow *boot = m_shell->menuTool->bootWindowObject();
    QVERIFY(boot);
    settle(boot);
    const QImage shot = shootWhen(boot, QStringLiteral("launcher.png"), [](const QImage &i) {
        return i.size() == QSize(355, 666) && i.pixelColor(5, 5) == QColor("#2080f0")
            && i.pixelColor(177, 640) == QColor("#2080f0");
    });
    QCOMPARE(shot.size(), QSize(355, 666));
    QCOMPARE(shot.pixelColor(5, 5), QColor("#2080f0"));
    QCOMPARE(shot.pixelColor(177, 640), QColor("#2080f0"));
}

void tst_ShellScreens::consoleWithNavigationLeftAndRight()
{
    m_shell->menuConsole->setNavRight(false);
    m_shell->menuConsole->setNavNumber(4);
    m_shell->menuTool->toConsole();
    QWindow *console = m_shell->menuTool->consoleWindowObject();
    QVERIFY(console);
    settle(console);
    QImage shot = shootWhen(console, QStringLiteral("console-nav-left.png"), [](const QImage &i) {
        return i.size() == QSize(1280, 720) && i.pixelColor(4, 700) == QColor("#24324a")
            && i.pixelColor(1275, 400) == QColor("#f4f6fa");
    });
    QCOMPARE(shot.size(), QSize(1280, 720));
    QCOMPARE(shot.pixelColor(4, 700), QColor("#24324a"));
    QCOMPARE(shot.pixelColor(1275, 400), QColor("#f4f6fa"));

    m_shell->menuConsole->setNavRight(true);
    m_shell->menuConsole->setNavNumber(6);
    settle(console);
    shot = shootWhen(console, QStringLiteral("console-nav-right.png"), [](const QImage &i) {
        return i.pixelColor(1275, 400) == QColor("#24324a") && i.pixelColor(4, 400) == QColor("#f4f6fa");
    });
    QCOMPARE(shot.pixelColor(1275, 400), QColor("#24324a"));
    QCOMPARE(shot.pixelColor(4, 400), QColor("#f4f6fa"));
    m_shell->menuConsole->setNavRight(false);
}

// The head's maximise button maximises the console, and then restores it (centred); its icon
// tells which it does next.
void tst_ShellScreens::consoleMaximisesFromItsButton()
{
    m_shell->menuTool->toConsole();
    auto *console = qobject_cast<QQuickWindow *>(m_shell->menuTool->consoleWindowObject());
    QVERIFY(console);
    settle(console);
    QQuickItem *button = console->findChild<QQuickItem *>(QStringLiteral("consoleMax"));
    QVERIFY(button);
    QCOMPARE(button->property("icon").toString(), QStringLiteral("max"));
    const auto click = [&] {
        QTest::mouseClick(console, Qt::LeftButton, Qt::NoModifier,
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    };
    click();
    QTRY_VERIFY(console->windowStates() & Qt::WindowMaximized);
    QTRY_COMPARE(button->property("icon").toString(), QStringLiteral("restore"));
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    click();
    QTRY_VERIFY(!(console->windowStates() & Qt::WindowMaximized));
    QTRY_COMPARE(button->property("icon").toString(), QStringLiteral("max"));
}

void tst_ShellScreens::noticesOfEachType()
{
    m_shell->menuTool->toConsole();
    QWindow *console = m_shell->menuTool->consoleWindowObject();
    settle(console);
    const QImage before = shootWhen(console, QStringLiteral("console-before-notices.png"), [](const QImage &i) {
        return i.size() == QSize(1280, 720) && i.pixelColor(4, 700) == QColor("#24324a");
    });
    const QStringList titles{QStringLiteral("普通"), QStringLiteral("成功"), QStringLiteral("警告"),
                             QStringLiteral("消息"), QStringLiteral("错误")};
    for (int type = 0; type <= 4; ++type)
        m_shell->noticeConsole->notice(titles.at(type), QStringLiteral("类型 %1 的通知").arg(type), type, 60000);
    m_shell->noticeBoot->notice(QStringLiteral("成功"), QStringLiteral("启动面板的通知"), 1, 60000);
    // The notices are drawn over the console: the picture changes, the frame around them stays.
    const QImage notices = shootWhen(console, QStringLiteral("console-notices.png"),
                                     [&before](const QImage &i) { return i.size() == before.size() && i != before; });
    QVERIFY(notices != before);
    QCOMPARE(notices.pixelColor(4, 700), QColor("#24324a"));
    // The launcher's notice lies across the top of its page, in a colour of its own.
    QWindow *boot = m_shell->menuTool->bootWindowObject();
    QVERIFY(boot);
    boot->raise();
    settle(boot);
    auto noticeShown = [](const QImage &i) {
        return i.size() == QSize(355, 666) && i.pixelColor(5, 5) == QColor("#2080f0")
            && i.pixelColor(177, 45) != i.pixelColor(177, 300);
    };
    QVERIFY(noticeShown(shootWhen(boot, QStringLiteral("launcher-notice.png"), noticeShown)));
}

void tst_ShellScreens::imageViewer()
{
    QImage picture(960, 640, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 640);
    sky.setColorAt(0, QColor("#7ec8f0"));
    sky.setColorAt(1, QColor("#fdf3d0"));
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor("#f6b93b"));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(760, 150), 80, 80);
    painter.setBrush(QColor("#3c6e47"));
    painter.drawPolygon(QPolygon({QPoint(0, 640), QPoint(300, 300), QPoint(600, 640)}));
    painter.setBrush(QColor("#4a8c5a"));
    painter.drawPolygon(QPolygon({QPoint(350, 640), QPoint(650, 360), QPoint(960, 640)}));
    painter.setPen(QColor("#1d2b44"));
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(QRect(0, 40, 960, 80), Qt::AlignCenter, QStringLiteral("示例图片 Sample"));
    painter.end();
    const QString path = m_home.filePath(QStringLiteral("sample.png"));
    QVERIFY(picture.save(path));

    ImageScan_Floating &scan = *m_shell->imageScan;
    scan.showImageWindow(QStringLiteral("file://") + path, QString(), QString(), -1, 0, 0);
    QVERIFY(scan.window());
    settle(scan.window());
    const QImage shot = shootWhen(scan.window(), QStringLiteral("image-viewer.png"), [](const QImage &i) {
        const QColor sun = i.pixelColor(1 + int(760 * (798.0 / 960)), 31 + int(150 * (798.0 / 960)));
        return i.size() == QSize(800, 600) && i.pixelColor(0, 300) == QColor("#2080f0")
            && qAbs(sun.red() - 0xf6) < 12 && qAbs(sun.green() - 0xb9) < 12;
    });
    QCOMPARE(shot.size(), QSize(800, 600));
    QCOMPARE(shot.pixelColor(0, 300), QColor("#2080f0"));
    // The picture is fitted into the viewer below its 30-pixel head: the sun sits right of centre.
    const QColor sun = shot.pixelColor(1 + int(760 * (798.0 / 960)), 31 + int(150 * (798.0 / 960)));
    QVERIFY2(qAbs(sun.red() - 0xf6) < 12 && qAbs(sun.green() - 0xb9) < 12, qPrintable(sun.name()));
    scan.closeImageWindow();
}

QTEST_MAIN(tst_ShellScreens)
#include "tst_ShellScreens.moc"
