#include "core/WindowPlacement.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<QRect>)

// The placement of the teacher's monitor windows on a screen's available area, as rows of open
// windows and the place the next one takes.
class tst_WindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void place_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("preferred");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QList<QRect>>("open");
        QTest::addColumn<QRect>("placed");

        const QRect hd(0, 0, 1920, 1080);
        const QSize desktop(1024, 680);
        const QSize desktopMin(760, 480);
        QTest::newRow("first: the top-left corner")
            << hd << desktop << desktopMin << QList<QRect>{} << QRect(0, 0, 1024, 680);
        QTest::newRow("second: beside the first, narrowed to the room left")
            << hd << desktop << desktopMin << QList<QRect>{QRect(0, 0, 1024, 680)} << QRect(1024, 0, 896, 680);
        QTest::newRow("third: no room of the minimum left, cascaded two steps")
            << hd << desktop << desktopMin << QList<QRect>{QRect(0, 0, 1024, 680), QRect(1024, 0, 896, 680)}
            << QRect(80, 80, 1024, 680);
        QTest::newRow("the corner taken by a moved window: right of it")
            << hd << desktop << desktopMin << QList<QRect>{QRect(0, 0, 600, 400)} << QRect(600, 0, 1024, 680);
        QTest::newRow("the corner free again after the first closed")
            << hd << desktop << desktopMin << QList<QRect>{QRect(1024, 0, 896, 680)} << QRect(0, 0, 1024, 680);
        QTest::newRow("below the first when nothing fits beside it")
            << QRect(0, 0, 1200, 1400) << desktop << desktopMin << QList<QRect>{QRect(0, 0, 1024, 680)}
            << QRect(0, 680, 1024, 680);
        QTest::newRow("a large screen: three in a row, the fourth below the first")
            << QRect(0, 0, 3000, 1500) << desktop << desktopMin
            << QList<QRect>{QRect(0, 0, 1024, 680), QRect(1024, 0, 1024, 680), QRect(2048, 0, 952, 680)}
            << QRect(0, 680, 1024, 680);
        QTest::newRow("an area that does not start at 0,0 (a panel on the left and top)")
            << QRect(64, 32, 1856, 1048) << desktop << desktopMin << QList<QRect>{QRect(64, 32, 1024, 680)}
            << QRect(1088, 32, 832, 680);
        QTest::newRow("two windows, one dragged partly off the left edge: below the other, not off the screen")
            << hd << QSize(1024, 600) << desktopMin << QList<QRect>{QRect(-500, 0, 1024, 600), QRect(524, 0, 1024, 600)}
            << QRect(524, 600, 1024, 480);
        QTest::newRow("a window larger than the screen: the screen, not less than its minimum")
            << QRect(0, 0, 1024, 600) << QSize(1280, 720) << QSize(760, 480) << QList<QRect>{} << QRect(0, 0, 1024, 600);
        QTest::newRow("cascade wraps back to the corner before leaving the screen")
            << QRect(0, 0, 1100, 700) << desktop << desktop
            << QList<QRect>{QRect(0, 0, 1024, 680), QRect(20, 20, 1024, 680)} << QRect(0, 0, 1024, 680);
        QTest::newRow("camera windows (no smaller size): cascaded one step")
            << hd << QSize(1024, 576) << QSize(1024, 576) << QList<QRect>{QRect(0, 0, 1024, 576)}
            << QRect(40, 40, 1024, 576);
    }
    void place()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, preferred);
        QFETCH(QSize, minimum);
        QFETCH(QList<QRect>, open);
        QFETCH(QRect, placed);
        const QRect rect = WindowPlacement::place(area, preferred, minimum, open);
        QCOMPARE(rect, placed);
        // Whatever the case, the window's caption and tools are on the screen.
        QVERIFY(area.contains(rect.topLeft()));
        if (rect.width() <= area.width() && rect.height() <= area.height())
            QVERIFY(area.contains(rect));
    }

    void keepInside_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("kept");
        // On a 1920 x 1080 area.
        QTest::newRow("inside: unchanged") << QRect(100, 100, 800, 600) << QPoint(100, 100);
        QTest::newRow("tools below the bottom edge: moved up") << QRect(100, 900, 800, 600) << QPoint(100, 480);
        QTest::newRow("past the right edge: moved left") << QRect(1500, 100, 800, 600) << QPoint(1120, 100);
        QTest::newRow("caption above the top: moved down") << QRect(-50, -30, 800, 600) << QPoint(0, 0);
        QTest::newRow("larger than the area: its top-left corner in it") << QRect(300, 200, 2400, 1200) << QPoint(0, 0);
    }
    void keepInside()
    {
        QFETCH(QRect, window);
        QFETCH(QPoint, kept);
        QCOMPARE(WindowPlacement::keepInside(QRect(0, 0, 1920, 1080), window), kept);
    }
};

QTEST_MAIN(tst_WindowPlacement)
#include "tst_WindowPlacement.moc"
