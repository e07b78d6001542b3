#include "ShareCentralRig.h"
#include "ShellFixture.h"
#include "SolidPicture.h"

#include "QuickItems.h"

#include "classroom/central/roster/Monitor_VModel.h"
#include "core/Notice_Floating.h"
#include "core/QmlSingleton.h"
#include "media/render/YUV420_Render.h"
#include "net/udp/TransUdper.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"
#include "share/central/MonitorMasterModule.h"

#include <QAbstractVideoSurface>
#include <QApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QStyleHints>
#include <QtTest>

#include <memory>
#include <vector>

#include <dlfcn.h>

namespace {

// What the seat's direct box holds now: the remote input commands the window sent.
struct Input
{
    quint32 code = 0;
    quint32 number = 0;
    bool isLeft = false;
    bool isDown = false;
    float x = 0;
    float y = 0;
    quint32 key = 0;
};

QList<Input> inputOf(CentralSeat_VModel *seat)
{
    QList<Input> out;
    while (BasicCommand *command = seat->direct().take()) {
        std::unique_ptr<BasicCommand> owned(command);
        Input in;
        in.code = command->head.type;
        in.number = command->head.number;
        if (auto *c = dynamic_cast<MonitorMouseClickCommand *>(command)) {
            in.isLeft = c->isLeft;
            in.isDown = c->isDown;
            in.x = c->xRate;
            in.y = c->yRate;
        } else if (auto *m = dynamic_cast<MonitorMouseMoveCommand *>(command)) {
            in.x = m->xRate;
            in.y = m->yRate;
        } else if (auto *k = dynamic_cast<MonitorKeyboardCommand *>(command)) {
            in.key = k->key;
            in.isDown = k->isDown;
        } else {
            continue; // 122 and the like
        }
        out << in;
    }
    return out;
}

QList<Input> only(const QList<Input> &all, quint32 code)
{
    QList<Input> out;
    for (const Input &in : all)
        if (in.code == code)
            out << in;
    return out;
}

} // namespace

// The teacher's monitor windows on a real X server: a watched seat's picture in its window, every
// control inside the window, the seat's name as plain text, the pointer and keys going to the seat
// only while "允许控制" is on, the share dialog and the list of watched seats, and the notice of a
// refused window.
class tst_MonitorPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;
    std::unique_ptr<ShareCentralRig> m_rig;
    std::unique_ptr<TransUdper> m_udper;
    std::unique_ptr<MonitorMasterModule> m_module;

    CentralSeat_VModel *seat(int column) const { return m_rig->roster.seatAt(1, column); }

    // Clicks come at least the double-click interval apart, as a person's would: a press soon after
    // the last one is taken as a double click, which a check box does not toggle on.
    static void click(QQuickWindow *window, QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY(item);
        static QElapsedTimer sinceLast;
        const qint64 apart = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;
        if (sinceLast.isValid() && sinceLast.elapsed() < apart)
            QTest::qWait(int(apart - sinceLast.elapsed()));
        sinceLast.start();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, button, Qt::NoModifier, centre.toPoint());
    }
    // The monitor window of the seat, as the module opened it.
    static QQuickWindow *windowOf(CentralSeat_VModel *seat)
    {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            auto *quick = qobject_cast<QQuickWindow *>(w);
            if (quick && quick->objectName() == QLatin1String("monitorDesktopWindow") && quick->isVisible()
                && quick->property("seat").value<QObject *>() == seat)
                return quick;
        }
        return nullptr;
    }
    static QQuickItem *item(QQuickWindow *window, const char *name)
    {
        return findItem(window->contentItem(), QLatin1String(name));
    }
    // A watched seat's window with a picture in it.
    QQuickWindow *watch(int column, quint8 y = 81, quint8 u = 90, quint8 v = 240)
    {
        if (!m_module->start(1, column).isEmpty())
            return nullptr;
        QQuickWindow *window = nullptr;
        if (!QTest::qWaitFor([&] { return (window = windowOf(seat(column))) != nullptr; }, 5000))
            return nullptr;
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        const QByteArray picture = solidPicture(320, 240, y, u, v);
        QObject *render = window->findChild<QObject *>(QStringLiteral("monitorRender"));
        if (!render)
            return nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                emit seat(column)->monitor()->receiveFrame(320, 240, picture);
                return render->property("isRendered").toBool()
                       && item(window, "monitorPicture")->width() > 0;
            },
            5000);
        return shown ? window : nullptr;
    }

private slots:
    void initTestCase()
    {
        m_shell = std::make_unique<ShellFixture>();
        qRegisterMetaType<QAbstractVideoSurface *>("QAbstractVideoSurface*");
        qmlRegisterType<YUV420_Render>("YUV420_Render", 1, 0, "YUV420_Render");
        m_rig = std::make_unique<ShareCentralRig>(12);
        for (CentralSeat_VModel *tile : m_rig->tiles) {
            tile->state().open();
            tile->direct().open(1);
            tile->setName(QStringLiteral("Seat %1").arg(tile->column()));
            tile->setOnline(true);
        }
        m_udper = std::make_unique<TransUdper>(true);
        m_udper->setWatchAdapters(false);
        m_udper->start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), 27491, 0, true);
        QTRY_VERIFY(m_udper->unicastPort() != 0);
        m_module = std::make_unique<MonitorMasterModule>(
            QStringLiteral("qrc:///CentralControl/Vorelindion/MonitorDesktop_View.qml"), &m_rig->seatHost,
            &m_rig->files, m_udper.get(), &m_rig->roster);
        m_module->setEngine(m_shell->engine.get());
        registerQmlSingleton("MonitorMasterModule", m_module.get());
        registerQmlSingleton("MemberPart", &m_rig->roster);
        QVERIFY(m_rig->startSession());
    }
    // Every case starts with no seat watched.
    void cleanup()
    {
        m_module->stop();
        for (CentralSeat_VModel *tile : m_rig->tiles) {
            tile->monitor()->setShareChecked(false);
            tile->monitor()->setControllable(false);
            tile->setName(QStringLiteral("Seat %1").arg(tile->column()));
            inputOf(tile);
            while (tile->state().take()) {
                // the standing-state box keeps its newest command itself
            }
        }
    }
    void cleanupTestCase()
    {
        m_module.reset();
        m_udper->stop();
        m_udper.reset();
        m_rig.reset();
        m_shell.reset();
    }

    // The window shows the seat's picture under its plain-text name, every control inside it;
    // its "关闭" ends the watch.
    void windowShowsTheWatchedSeat()
    {
        seat(1)->setName(QStringLiteral("<b>Kim</b> & <i>co</i>"));
        QQuickWindow *window = watch(1);
        QVERIFY(window);
        QQuickItem *title = item(window, "monitorTitle");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("远程桌面 <b>Kim</b> & <i>co</i>"));
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));

        // The picture (a strong red) fills the middle of the window.
        const QImage shot = window->grabWindow();
        QQuickItem *picture = item(window, "monitorPicture");
        const QPointF middle = picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2));
        const QColor colour = shot.pixelColor(middle.toPoint());
        QVERIFY2(colour.red() > 180 && colour.green() < 90 && colour.blue() < 90, qPrintable(colour.name()));

        const QRectF inside(0, 0, window->width(), window->height());
        for (const char *name : {"monitorListButton", "monitorChooseShareButton", "monitorShareButton",
                                 "monitorControlButton", "monitorHideButton", "monitorCloseButton", "monitorPicture"}) {
            QQuickItem *control = item(window, name);
            QVERIFY2(control && control->isVisible(), name);
            QVERIFY2(inside.contains(control->mapRectToScene(QRectF(0, 0, control->width(), control->height()))), name);
        }
        QCOMPARE(item(window, "monitorControlButton")->property("text").toString(), QStringLiteral("允许控制"));
        QCOMPARE(item(window, "monitorShareButton")->property("text").toString(), QStringLiteral("分享"));
        // One window: it cannot be hidden.
        QVERIFY(!item(window, "monitorHideButton")->isEnabled());

        click(window, item(window, "monitorCloseButton"));
        QTRY_VERIFY(!windowOf(seat(1)));
        QCOMPARE(m_module->count(), 0);
        QVERIFY(!m_module->started());
        QCOMPARE(m_rig->seatHost.vorelindKind(), 0);
    }

    // Windows open beside the ones open already or cascaded over them, never over another's
    // caption and never off the screen; a seat that went away is marked in its window, which keeps
    // the last picture.
    void windowsOpenApartAndMarkASeatThatWentAway()
    {
        QList<QQuickWindow *> opened;
        for (int column = 1; column <= 3; ++column) {
            QQuickWindow *window = watch(column);
            QVERIFY(window);
            opened << window;
        }
        const QRect area = opened.first()->screen()->availableGeometry();
        const int caption = opened.first()->property("headerHeight").toInt();
        for (int i = 0; i < opened.size(); ++i) {
            const QRect rect = opened[i]->geometry();
            QVERIFY2(area.contains(rect), qPrintable(QStringLiteral("window %1 at %2,%3 %4x%5").arg(i).arg(rect.x())
                                                         .arg(rect.y()).arg(rect.width()).arg(rect.height())));
            for (int j = 0; j < i; ++j) {
                const QRect earlier = opened[j]->geometry();
                // Beside it, or far enough down and right that the earlier caption shows.
                QVERIFY2(!rect.intersects(earlier)
                             || (rect.y() - earlier.y() >= caption && rect.x() - earlier.x() >= caption),
                         qPrintable(QStringLiteral("window %1 hides window %2's caption").arg(i).arg(j)));
            }
        }

        QQuickWindow *second = opened[1];
        QQuickItem *gone = item(second, "monitorOffline");
        QVERIFY(gone && !gone->isVisible());
        seat(2)->setOnline(false);
        QTRY_VERIFY(gone->isVisible());
        QVERIFY(item(second, "monitorTitle")->property("text").toString().endsWith(QStringLiteral("(离线)")));
        QVERIFY(showsText(second->contentItem(), QStringLiteral("学生已离线")));
        seat(2)->setOnline(true);
        QTRY_VERIFY(!gone->isVisible());

        // Each window's "关闭"; the watch ends with the last.
        for (int column = 3; column >= 1; --column) {
            QQuickWindow *window = windowOf(seat(column));
            QVERIFY(window);
            click(window, item(window, "monitorCloseButton"));
            QTRY_VERIFY(!windowOf(seat(column)));
        }
        QVERIFY(!m_module->started());
    }

    // Pointer and keys over the picture reach the seat (commands 123, 124, 125 with the watch's run
    // number, the pointer as fractions of the picture) only while control is allowed.
    void remoteControlFollowsTheSwitch()
    {
        QQuickWindow *window = watch(1);
        QVERIFY(window);
        CentralSeat_VModel *watched = seat(1);
        const quint32 run = quint32(watched->monitor()->runNumber());
        QQuickItem *picture = item(window, "monitorPicture");
        auto at = [&](qreal x, qreal y) { return picture->mapToScene(QPointF(picture->width() * x, picture->height() * y)).toPoint(); };
        inputOf(watched);

        QTest::mouseMove(window, at(0.5, 0.5));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at(0.5, 0.5));
        QTest::keyClick(window, Qt::Key_N);
        QVERIFY(inputOf(watched).isEmpty());

        click(window, item(window, "monitorControlButton"));
        QVERIFY(watched->monitor()->controllable());
        QCOMPARE(item(window, "monitorControlButton")->property("text").toString(), QStringLiteral("禁止控制"));
        inputOf(watched);

        QTest::mouseMove(window, at(0.3, 0.7));
        QTest::mouseMove(window, at(0.25, 0.75));
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, at(0.25, 0.75));
        QTest::keyClick(window, Qt::Key_A);
        const QList<Input> sent = inputOf(watched);
        const QList<Input> moves = only(sent, WireConst::MonitorMouseMove);
        QVERIFY(!moves.isEmpty());
        QVERIFY2(qAbs(moves.last().x - 0.25f) < 0.02f && qAbs(moves.last().y - 0.75f) < 0.02f,
                 qPrintable(QStringLiteral("%1 %2").arg(moves.last().x).arg(moves.last().y)));
        const QList<Input> clicks = only(sent, WireConst::MonitorMouseClick);
        QCOMPARE(clicks.size(), 2);
        QVERIFY(clicks[0].isDown && !clicks[1].isDown);
        QVERIFY(!clicks[0].isLeft);
        QVERIFY(qAbs(clicks[0].x - 0.25f) < 0.02f && qAbs(clicks[0].y - 0.75f) < 0.02f);
        const QList<Input> keys = only(sent, WireConst::MonitorKeyboard);
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys[0].key, quint32('A'));
        QVERIFY(keys[0].isDown && !keys[1].isDown);
        for (const Input &in : sent)
            QCOMPARE(in.number, run);

        click(window, item(window, "monitorControlButton"));
        QVERIFY(!watched->monitor()->controllable());
        inputOf(watched);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at(0.5, 0.5));
        QTest::keyClick(window, Qt::Key_B);
        QVERIFY(inputOf(watched).isEmpty());
    }

    // Seat 1 shared through the dialog ("全选" ticks every seat not watched and unticks them again;
    // two ticked by hand, "确定") and hidden; with five windows open the list's "显示" is refused
    // with a notice, and the hidden seat stays hidden.
    void shareHideAndARefusedWindow()
    {
        seat(1)->setName(QStringLiteral("<u>Lee</u>"));
        QQuickWindow *first = watch(1);
        QVERIFY(first);
        QVERIFY(watch(2, 145, 54, 34)); // green
        click(first, item(first, "monitorChooseShareButton"));
        QQuickItem *all = nullptr;
        QTRY_VERIFY((all = item(first, "monitorShareAll")) && all->isVisible());
        click(first, all);
        QTRY_VERIFY(m_module->allChildrenChecked());
        for (int column = 3; column <= 12; ++column)
            QVERIFY(seat(column)->monitor()->shareChecked());
        QVERIFY(!seat(2)->monitor()->shareChecked()); // watched itself
        click(first, all);
        QTRY_VERIFY(!m_module->anyChildChecked());
        const QList<QQuickItem *> offered = findItems(first->contentItem(), QStringLiteral("monitorShareSeat"), true);
        QVERIFY(offered.size() >= 2);
        click(first, offered.at(0));
        click(first, offered.at(1));
        QTRY_VERIFY(seat(3)->monitor()->shareChecked() && seat(4)->monitor()->shareChecked());
        QVERIFY(m_module->anyChildChecked() && !m_module->allChildrenChecked());
        click(first, item(first, "monitorShareConfirm"));
        QTRY_COMPARE(seat(1)->monitor()->status(), int(Monitor_VModel::Shared));
        QCOMPARE(seat(3)->monitor()->shareColumn(), 1);
        QCOMPARE(seat(4)->monitor()->shareColumn(), 1);
        QCOMPARE(seat(5)->monitor()->shareColumn(), 0);
        QCOMPARE(item(first, "monitorShareButton")->property("text").toString(), QStringLiteral("取消分享"));

        QQuickItem *hide = item(first, "monitorHideButton");
        QTRY_VERIFY(hide->isEnabled());
        click(first, hide);
        QTRY_COMPARE(seat(1)->monitor()->status(), int(Monitor_VModel::SharedHidden));
        QTRY_VERIFY(!windowOf(seat(1)));
        QCOMPARE(m_module->displayedCount(), 1);

        // Seat 3 (presenting seat 1) cannot be watched; 5 to 8 fill the five windows.
        QCOMPARE(m_module->start(1, 3), QStringLiteral("分享中"));
        for (int column = 5; column <= 8; ++column)
            QVERIFY(watch(column));
        QCOMPARE(m_module->displayedCount(), 5);

        QQuickWindow *second = windowOf(seat(2));
        second->requestActivate();
        click(second, item(second, "monitorListButton"));
        QList<QQuickItem *> shows;
        QTRY_COMPARE((shows = findItems(second->contentItem(), QStringLiteral("monitorListShow"), true)).size(), 6);
        QList<QQuickItem *> names = findItems(second->contentItem(), QStringLiteral("monitorListName"), true);
        QCOMPARE(names.first()->property("text").toString(), QStringLiteral("<u>Lee</u>"));
        QCOMPARE(names.first()->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(shows.first()->property("text").toString(), QStringLiteral("显示"));
        QSignalSpy told(m_shell->noticeConsole.get(), &Notice_Floating::notify);
        click(second, shows.first());
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.first().at(1).toString(), QStringLiteral("最多同时显示5个"));
        QCOMPARE(seat(1)->monitor()->status(), int(Monitor_VModel::SharedHidden));
        QVERIFY(!windowOf(seat(1)));

        // One window closed, the list shows seat 1 again with a running picture.
        m_module->remove(1, 8);
        QTRY_COMPARE((shows = findItems(second->contentItem(), QStringLiteral("monitorListShow"), true)).size(), 5);
        QCOMPARE(shows.first()->property("text").toString(), QStringLiteral("显示"));
        click(second, shows.first());
        QTRY_VERIFY(windowOf(seat(1)));
        QCOMPARE(seat(1)->monitor()->status(), int(Monitor_VModel::Shared));
        QCOMPARE(told.size(), 1);
    }
};

int main(int argc, char **argv)
{
    // The view draws through a VideoOutput, which needs the OpenGL scene graph of the X server.
    qunsetenv("QT_QUICK_BACKEND");
    // GL libraries that Qt's plugins load stay loaded to the end, so that what they keep at exit is
    // reported under their names (and suppressed) rather than under an unknown module.
    for (const char *name : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(name, RTLD_NOW | RTLD_NODELETE);
    QApplication app(argc, argv);
    tst_MonitorPages test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_MonitorPages.moc"
