#include "app/AppQmlTypes.h"
#include "ShareCentralRig.h"
#include "ShareSender.h"
#include "ShellFixture.h"
#include "ClassState.h"

#include "QuickItems.h"

#include "core/Notice_Floating.h"
#include "core/QmlSingleton.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/WireConst.h"
#include "share/seat/SharePresentModule.h"

#include <QAbstractVideoSurface>
#include <QApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

#include <memory>

#include <dlfcn.h>

// The share as the teacher and the student reach it on a real X server: the console's "同屏"
// button, offered while a class runs and no other activity holds it, and the seat's full-screen
// view of the shared screen.
class tst_SharePages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;
    std::unique_ptr<ShareCentralRig> m_rig;
    ClassState m_session;

private slots:
    void initTestCase()
    {
        m_shell = std::make_unique<ShellFixture>();
        m_rig = std::make_unique<ShareCentralRig>(2);
        registerAppQmlTypes();
        registerQmlSingleton("SeatDispatchService", &m_session.map);
        registerQmlSingleton("SeatHostWorker", &m_rig->seatHost);
        registerQmlSingleton("ShareDesktopModule", &m_rig->share);
    }
    void cleanupTestCase()
    {
        m_rig.reset();
        m_shell.reset();
    }

    // Offered only while a class runs and no other activity does; a click shares, another stops.
    void consoleShareButton()
    {
        QStringList warnings;
        auto view = showPage(QStringLiteral("qrc:///CentralControl/Page/ConsolePanel_Page.qml"), QSize(760, 640),
                             &warnings);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QQuickItem *button = findItem(view->rootObject(), QStringLiteral("shareDesktopButton"));
        QVERIFY(button);
        QVERIFY2(liesInside(view.get(), button), "the button fits the window");
        QVERIFY(!button->isEnabled());

        QVERIFY(m_rig->startSession());
        m_session.setStarted(true);
        QTRY_VERIFY(button->isEnabled());
        m_rig->seatHost.beginVorelind(WireConst::KindVote);
        QTRY_VERIFY(!button->isEnabled());
        m_rig->seatHost.endVorelind();
        QTRY_VERIFY(button->isEnabled());

        // A desktop that cannot be captured: the click tells the teacher, the class stays as it was.
        QSignalSpy told(m_shell->noticeConsole.get(), &Notice_Floating::notify);
        m_rig->share.setNotice(m_shell->noticeConsole.get());
        m_rig->screen.unavailable = true;
        clickCentre(view.get(), button);
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.first().at(2).toInt(), int(Notice_Floating::Error));
        QVERIFY(!m_rig->share.started());
        QVERIFY(!button->property("highlighted").toBool());
        QCOMPARE(button->property("text").toString(), QStringLiteral("同屏"));
        QVERIFY(button->isEnabled());
        m_rig->screen.unavailable = false;

        clickCentre(view.get(), button);
        QTRY_VERIFY(m_rig->share.started());
        QVERIFY(button->isEnabled()); // the running share can be stopped
        QVERIFY(button->property("highlighted").toBool());
        QCOMPARE(button->property("text").toString(), QStringLiteral("停止同屏"));
        QVERIFY2(liesInside(view.get(), button), "the longer text fits the window");
        clickCentre(view.get(), button);
        QTRY_VERIFY(!m_rig->share.started());
        QCOMPARE(button->property("text").toString(), QStringLiteral("同屏"));
        QCOMPARE(m_rig->seatHost.vorelindKind(), 0);

        m_session.setStarted(false);
        m_rig->seatHost.stop();
        QTRY_VERIFY(!button->isEnabled());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void greyedShareSaysWhatHoldsIt_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a vote") << int(WireConst::KindVote) << QStringLiteral("正在投票");
        QTest::newRow("a watched seat") << int(WireConst::KindDesktopMonitor) << QStringLiteral("正在监控学生屏幕");
        QTest::newRow("the distribution view") << int(WireConst::KindFileDistribute)
                                               << QStringLiteral("文件下发页面已打开");
        QTest::newRow("the shared camera") << int(WireConst::KindScreenShare) << QStringLiteral("正在向学生共享画面");
    }

    // In the launcher's console tab (at the size the launcher gives it), the greyed "同屏" tells the
    // pointer above it what holds it: no class, then the running activity; the offered button
    // tells nothing.
    void greyedShareSaysWhatHoldsIt()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        QStringList warnings;
        auto view = showPage(QStringLiteral("qrc:///CentralControl/Page/ConsolePanel_Page.qml"), QSize(355, 572),
                             &warnings);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QQuickItem *hold = findItem(view->rootObject(), QStringLiteral("shareDesktopHold"));
        QQuickItem *button = findItem(view->rootObject(), QStringLiteral("shareDesktopButton"));
        QVERIFY(hold && button);
        QVERIFY2(liesInside(view.get(), button), "the button fits the launcher");
        const auto tipShows = [&](const QString &text) { return hoverShows(view.get(), button, text); };

        QVERIFY(!button->isEnabled());
        QCOMPARE(hold->property("reason").toString(), QStringLiteral("未上课"));
        QTRY_VERIFY(tipShows(QStringLiteral("未上课")));

        QVERIFY(m_rig->startSession());
        m_session.setStarted(true);
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(hold->property("reason").toString(), QString());
        QTRY_VERIFY(!tipShows(QStringLiteral("未上课")));

        m_rig->seatHost.beginVorelind(kind);
        QTRY_VERIFY(!button->isEnabled());
        QCOMPARE(hold->property("reason").toString(), reason);
        QTRY_VERIFY(tipShows(reason));
        // The tip stays inside the launcher's narrow window.
        QQuickItem *tip = popupShowing(view.get(), reason);
        QVERIFY(tip);
        QVERIFY2(liesInside(view.get(), tip), "the tip fits the launcher");

        m_rig->seatHost.endVorelind();
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(hold->property("reason").toString(), QString());
        QTRY_VERIFY(!tipShows(reason));

        m_session.setStarted(false);
        m_rig->seatHost.stop();
        QTRY_VERIFY(!button->isEnabled());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The seat's view covers the screen, shows the pictures of the stream, and gives way to the
    // black screen.
    void seatViewShowsTheSharedScreen()
    {
        constexpr quint16 port = 27433;
        TransUdper udper(true);
        udper.setWatchAdapters(false);
        udper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), port, 0, false);
        QTRY_VERIFY(udper.boundPort() != 0);
        SeatLinkWorker link((1u << 16) | 6u, 0);
        SharePresentModule module(&link, &udper);

        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:///Coop/CoopTop/ScreenShare_View.qml")));
        std::unique_ptr<QObject> created(component.create());
        auto *window = qobject_cast<QQuickWindow *>(created.get());
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(!window->isVisible());

        module.start(4, 0x5AA, 1022, (231u << 24) | (7u << 16) | (8u << 8) | 9u, 1,
                     ISharePresent::Sender::Central);
        QTRY_VERIFY(udper.joinedGroups().contains(QStringLiteral("231.7.8.9")));
        window->setProperty("presenter", QVariant::fromValue(static_cast<QObject *>(&module)));
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->visibility(), QWindow::FullScreen);
        QTRY_COMPARE(window->geometry(), window->screen()->geometry());

        ShareSender sender(150, 220);
        QVERIFY(sender.start(0x5AA, QStringLiteral("231.7.8.9"), port));
        QObject *render = window->findChild<QObject *>(QStringLiteral("shareRender"));
        QVERIFY(render);
        QTRY_VERIFY_WITH_TIMEOUT(render->property("isRendered").toBool(), 15000);
        QTRY_VERIFY(module.stream().presentedCount() >= 10);
        // The shared picture fills the middle of the screen: a light grey, not the black around it.
        const QImage shot = window->grabWindow();
        const QRgb middle = shot.pixel(shot.width() / 2, shot.height() / 2);
        QVERIFY2(qGray(middle) > 110, qPrintable(QString::number(qGray(middle))));

        window->setProperty("covered", true);
        QTRY_VERIFY(!window->isVisible());
        window->setProperty("covered", false);
        QTRY_VERIFY(window->isVisible());
        module.stop();
    }
};

int main(int argc, char **argv)
{
    // The seat's view draws through a VideoOutput, which needs the OpenGL scene graph of the X server.
    qunsetenv("QT_QUICK_BACKEND");
    // GL libraries that Qt's plugins load stay loaded to the end, so that what they keep at exit is
    // reported under their names (and suppressed) rather than under an unknown module.
    for (const char *name : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(name, RTLD_NOW | RTLD_NODELETE);
    QApplication app(argc, argv);
    tst_SharePages test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_SharePages.moc"
