#include "core/FramelessWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

// Mouse events are sent straight to the window with explicit global positions, so that the window's
// own arithmetic is what is checked, not the platform's pointer handling.
class tst_FramelessWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void regions_data();
    void regions();
    void captionDragMovesTheWindow();
    void noDragInTheMarginsOrWithoutHeader_data();
    void noDragInTheMarginsOrWithoutHeader();
    void dragStopsAtTheAvailableArea();
    void dragKeepsAWindowThatStaysOnScreenWhole();
    void dragOfMaximisedWindowKeepsTheGrabPoint();
    void resize_data();
    void resize();
    void doubleClickOnCaption();
    void popupClosesOnFocusLoss();
    void showTaskbarFlags();
    void placement();
    void settersEmit();

private:
    void mouse(QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons,
               Qt::MouseButton button = Qt::NoButton);
    void hover(const QPoint &local) { mouse(QEvent::MouseMove, m_window->position() + local, Qt::NoButton); }
    void press(const QPoint &global) { mouse(QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton); }
    void drag(const QPoint &global) { mouse(QEvent::MouseMove, global, Qt::LeftButton); }
    void release(const QPoint &global) { mouse(QEvent::MouseButtonRelease, global, Qt::NoButton, Qt::LeftButton); }

    std::unique_ptr<FramelessWindow> m_window;
};

void tst_FramelessWindow::init()
{
    m_window = std::make_unique<FramelessWindow>();
    m_window->setMinimumSize(QSize(200, 150));
    m_window->setGeometry(100, 100, 400, 300);
    m_window->setHeaderHeight(40);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->geometry(), QRect(100, 100, 400, 300));
}

void tst_FramelessWindow::cleanup()
{
    m_window.reset();
}

void tst_FramelessWindow::mouse(QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons,
                                Qt::MouseButton button)
{
    const QPointF local = global - m_window->position();
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &event);
}

void tst_FramelessWindow::regions_data()
{
    // A 400 x 300 window, border 8, caption 40 high with margins 70 (left) and 160 (right).
    QTest::addColumn<QPoint>("local");
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("cursor");
    const int arrow = Qt::ArrowCursor;
    QTest::newRow("0,0 top-left") << QPoint(0, 0) << 1 << int(Qt::SizeFDiagCursor);
    QTest::newRow("8,8 top-left corner edge") << QPoint(8, 8) << 1 << int(Qt::SizeFDiagCursor);
    QTest::newRow("9,0 top") << QPoint(9, 0) << 2 << int(Qt::SizeVerCursor);
    QTest::newRow("391,3 top") << QPoint(391, 3) << 2 << int(Qt::SizeVerCursor);
    QTest::newRow("392,0 top-right") << QPoint(392, 0) << 3 << int(Qt::SizeBDiagCursor);
    QTest::newRow("0,9 left") << QPoint(0, 9) << 4 << int(Qt::SizeHorCursor);
    QTest::newRow("100,20 caption") << QPoint(100, 20) << 5 << arrow;
    QTest::newRow("399,150 right") << QPoint(399, 150) << 6 << int(Qt::SizeHorCursor);
    QTest::newRow("0,292 bottom-left") << QPoint(0, 292) << 7 << int(Qt::SizeBDiagCursor);
    QTest::newRow("200,299 bottom") << QPoint(200, 299) << 8 << int(Qt::SizeVerCursor);
    QTest::newRow("399,299 bottom-right") << QPoint(399, 299) << 9 << int(Qt::SizeFDiagCursor);
    QTest::newRow("77,20 left margin -> client") << QPoint(77, 20) << 10 << arrow;
    QTest::newRow("78,20 caption starts") << QPoint(78, 20) << 5 << arrow;
    QTest::newRow("232,20 right margin -> client") << QPoint(232, 20) << 10 << arrow;
    QTest::newRow("200,40 below caption -> client") << QPoint(200, 40) << 10 << arrow;
}

void tst_FramelessWindow::regions()
{
    QFETCH(QPoint, local);
    QFETCH(int, region);
    QFETCH(int, cursor);
    hover(QPoint(200, 150));
    hover(local);
    QCOMPARE(int(m_window->currentRegion()), region);
    QCOMPARE(int(m_window->cursor().shape()), cursor);
}

void tst_FramelessWindow::captionDragMovesTheWindow()
{
    hover(QPoint(100, 20));
    QSignalSpy movable(m_window.get(), &FramelessWindow::movableChanged);
    press(QPoint(200, 120));
    QVERIFY(m_window->movable());
    drag(QPoint(230, 140));
    QCOMPARE(m_window->position(), QPoint(130, 120));
    drag(QPoint(250, 170));
    QCOMPARE(m_window->position(), QPoint(150, 150));
    release(QPoint(250, 170));
    QVERIFY(!m_window->movable());
    QCOMPARE(movable.count(), 0);
    QCOMPARE(m_window->size(), QSize(400, 300));
}

void tst_FramelessWindow::noDragInTheMarginsOrWithoutHeader_data()
{
    QTest::addColumn<QPoint>("local");
    QTest::addColumn<int>("headerHeight");
    QTest::newRow("left margin") << QPoint(50, 20) << 40;
    QTest::newRow("right margin") << QPoint(300, 20) << 40;
    QTest::newRow("header height 0") << QPoint(100, 20) << 0;
}

void tst_FramelessWindow::noDragInTheMarginsOrWithoutHeader()
{
    QFETCH(QPoint, local);
    QFETCH(int, headerHeight);
    m_window->setHeaderHeight(headerHeight);
    hover(local);
    const QPoint at = m_window->position() + local;
    press(at);
    drag(at + QPoint(60, 40));
    release(at + QPoint(60, 40));
    QCOMPARE(m_window->geometry(), QRect(100, 100, 400, 300));
}

void tst_FramelessWindow::dragStopsAtTheAvailableArea()
{
    const QRect area = m_window->screen()->availableGeometry();
    hover(QPoint(100, 20));
    press(QPoint(200, 120));
    drag(QPoint(area.right() + 500, area.bottom() + 500));
    QCOMPARE(m_window->position(),
             QPoint(100 + area.left() + area.width() - 200, 100 + area.top() + area.height() - 120));
    drag(QPoint(-900, -900));
    QCOMPARE(m_window->position(), QPoint(100 + area.left() - 200, 100 + area.top() - 120));
}

// A monitor window's tools lie along its bottom edge: dragged down or aside as far as the pointer
// goes, the window stays whole on the screen.
void tst_FramelessWindow::dragKeepsAWindowThatStaysOnScreenWhole()
{
    QSignalSpy changed(m_window.get(), &FramelessWindow::staysOnScreenChanged);
    m_window->setStaysOnScreen(true);
    m_window->setStaysOnScreen(true);
    QCOMPARE(changed.count(), 1);
    const QRect area = m_window->screen()->availableGeometry();
    hover(QPoint(100, 20));
    press(QPoint(200, 120));
    drag(QPoint(area.right() + 500, area.bottom() + 500));
    QCOMPARE(m_window->geometry(), QRect(area.left() + area.width() - 400, area.top() + area.height() - 300, 400, 300));
    drag(QPoint(-900, -900));
    QCOMPARE(m_window->position(), area.topLeft());
    // Inside the area it follows the pointer as any window does.
    drag(QPoint(area.left() + 300, area.top() + 250));
    QCOMPARE(m_window->position(), QPoint(area.left() + 200, area.top() + 230));
    release(QPoint(area.left() + 300, area.top() + 250));
}

void tst_FramelessWindow::dragOfMaximisedWindowKeepsTheGrabPoint()
{
    m_window->showMaximized();
    const QRect maxed = m_window->geometry();
    QVERIFY2(maxed.width() > 400, "the platform did not maximise");
    const QPoint grab(maxed.x() + maxed.width() * 3 / 8, maxed.y() + 20);
    hover(grab - maxed.topLeft());
    QCOMPARE(int(m_window->currentRegion()), int(FramelessWindow::Caption));
    press(grab);
    drag(grab + QPoint(10, 5));
    QCOMPARE(m_window->visibility(), QWindow::Windowed);
    QCOMPARE(m_window->size(), QSize(400, 300));
    // origin = press - press * (new / old), then moved by the cursor's travel.
    const int originX = int(grab.x() - grab.x() * (400.0 / maxed.width()));
    const int originY = int(grab.y() - grab.y() * (300.0 / maxed.height()));
    QCOMPARE(m_window->position(), QPoint(originX + 10, originY + 5));
    // The grab point keeps its relative place across the restore (within a pixel of truncation).
    const double before = double(grab.x() - maxed.x()) / maxed.width();
    const double after = double(grab.x() + 10 - m_window->x()) / m_window->width();
    QVERIFY(qAbs(before - after) < 1.0 / 400 + 1e-9);
}

void tst_FramelessWindow::resize_data()
{
    // The window is 400 x 300 at (100, 100) with a minimum of 200 x 150.
    QTest::addColumn<QPoint>("local");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("right +50") << QPoint(399, 150) << QPoint(50, 0) << QRect(100, 100, 450, 300);
    QTest::newRow("right -300 stops at minimum") << QPoint(399, 150) << QPoint(-300, 0) << QRect(100, 100, 200, 300);
    QTest::newRow("bottom +40") << QPoint(200, 299) << QPoint(0, 40) << QRect(100, 100, 400, 340);
    QTest::newRow("bottom-right +30,+20") << QPoint(399, 299) << QPoint(30, 20) << QRect(100, 100, 430, 320);
    QTest::newRow("left -40") << QPoint(0, 150) << QPoint(-40, 0) << QRect(60, 100, 440, 300);
    QTest::newRow("left +300 holds right edge") << QPoint(0, 150) << QPoint(300, 0) << QRect(300, 100, 200, 300);
    QTest::newRow("top +30") << QPoint(200, 0) << QPoint(0, 30) << QRect(100, 130, 400, 270);
    QTest::newRow("top +200 holds bottom edge") << QPoint(200, 0) << QPoint(0, 200) << QRect(100, 250, 400, 150);
    QTest::newRow("top-left +10,+10") << QPoint(0, 0) << QPoint(10, 10) << QRect(110, 110, 390, 290);
    QTest::newRow("top-right +20,-20") << QPoint(399, 0) << QPoint(20, -20) << QRect(100, 80, 420, 320);
    QTest::newRow("bottom-left -10,+10") << QPoint(0, 299) << QPoint(-10, 10) << QRect(90, 100, 410, 310);
    QTest::newRow("bottom-left +250,-200 at minimum") << QPoint(0, 299) << QPoint(250, -200)
                                                      << QRect(300, 100, 200, 150);
    QTest::newRow("caption drag does not resize") << QPoint(100, 20) << QPoint(30, 30) << QRect(130, 130, 400, 300);
    QTest::newRow("client area does nothing") << QPoint(200, 150) << QPoint(30, 30) << QRect(100, 100, 400, 300);
}

void tst_FramelessWindow::resize()
{
    QFETCH(QPoint, local);
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);
    hover(local);
    const QPoint at = m_window->position() + local;
    press(at);
    drag(at + delta);
    release(at + delta);
    QCOMPARE(m_window->geometry(), expected);
}

void tst_FramelessWindow::doubleClickOnCaption()
{
    hover(QPoint(100, 20));
    const QPoint at = m_window->position() + QPoint(100, 20);
    mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(m_window->visibility(), QWindow::Maximized);
    // The same gesture's drag must not move the freshly maximised window.
    QCOMPARE(int(m_window->currentRegion()), int(FramelessWindow::Client));
    const QRect maxed = m_window->geometry();
    press(at);
    drag(at + QPoint(40, 40));
    release(at + QPoint(40, 40));
    QCOMPARE(m_window->geometry(), maxed);

    hover(QPoint(100, 20));
    mouse(QEvent::MouseButtonDblClick, m_window->position() + QPoint(100, 20), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(m_window->visibility(), QWindow::Windowed);
    QCOMPARE(m_window->geometry(), QRect(100, 100, 400, 300));

    m_window->setResizable(false);
    hover(QPoint(100, 20));
    mouse(QEvent::MouseButtonDblClick, m_window->position() + QPoint(100, 20), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(m_window->visibility(), QWindow::Windowed);
}

void tst_FramelessWindow::popupClosesOnFocusLoss()
{
    QSignalSpy lost(m_window.get(), &FramelessWindow::lostFocused);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(m_window.get(), &out);
    QCOMPARE(lost.count(), 1);
    QVERIFY(m_window->isVisible());

    m_window->setShowPopup(true);
    QCoreApplication::sendEvent(m_window.get(), &out);
    QCOMPARE(lost.count(), 1);
    QVERIFY(!m_window->isVisible());
}

void tst_FramelessWindow::showTaskbarFlags()
{
    m_window->setFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    m_window->setShowTaskbar(true);
    QCOMPARE(m_window->flags(), Qt::Window | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    m_window->setShowTaskbar(false);
    QCOMPARE(m_window->flags(), Qt::WindowFlags(Qt::FramelessWindowHint));
}

void tst_FramelessWindow::placement()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    m_window->toCenter();
    QCOMPARE(m_window->position(), QPoint((screen.width() - 400) / 2, (screen.height() - 300) / 2));
    m_window->toLeft();
    QCOMPARE(m_window->position(), QPoint(0, (screen.height() - 300) / 2));
    m_window->toRight();
    QCOMPARE(m_window->position(), QPoint(screen.width() - 400, (screen.height() - 300) / 2));
}

void tst_FramelessWindow::settersEmit()
{
    QSignalSpy margin(m_window.get(), &FramelessWindow::leftMarginChanged);
    QSignalSpy header(m_window.get(), &FramelessWindow::headerHeightChanged);
    m_window->setLeftMargin(70);
    m_window->setHeaderHeight(40);
    QCOMPARE(margin.count(), 0);
    QCOMPARE(header.count(), 1);
    // The caption follows its margins whatever order QML sets them in.
    m_window->setLeftMargin(10);
    QCOMPARE(m_window->captionArea(), QRect(18, 8, 400 - (16 + 10 + 160), 32));
}

QTEST_MAIN(tst_FramelessWindow)
#include "tst_FramelessWindow.moc"
