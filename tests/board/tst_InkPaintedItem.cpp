#include "board/graphics/GraphicStroke.h"
#include "board/ink/InkItem.h"
#include "board/ink/InkManager.h"
#include "board/ink/InkPaintedItem.h"

#include <QtTest>

// The drawing surface's input rules, driven with synthetic events on an item without a window.
class tst_InkPaintedItem : public QObject
{
    Q_OBJECT

    static void send(QQuickItem &item, QEvent::Type type, const QPointF &at)
    {
        QMouseEvent event(type, at, at, at, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&item, &event);
    }

private slots:
    // Item points are divided by scale; moves within 3 ink units of the last kept point in both
    // directions are dropped.
    void mouseToInk_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("move");
        QTest::addColumn<int>("points");
        QTest::newRow("scale 2, far move") << 2.0 << QPointF(220, 100) << 2;
        QTest::newRow("scale 1, 3 in both") << 1.0 << QPointF(203, 103) << 1;
        QTest::newRow("scale 1, 3.5 in x") << 1.0 << QPointF(203.5, 100) << 2;
    }
    void mouseToInk()
    {
        QFETCH(double, scale);
        QFETCH(QPointF, move);
        QFETCH(int, points);
        InkManager ink;
        ink.inkTestAdd();
        InkPaintedItem surface;
        surface.setSize(QSizeF(400, 300));
        surface.setInkScale(scale);
        surface.init(&ink);
        send(surface, QEvent::MouseButtonPress, QPointF(200, 100));
        QVERIFY(surface.isPressed());
        send(surface, QEvent::MouseMove, move);
        auto *live = static_cast<GraphicStroke *>(ink.liveGraphic());
        QVERIFY(live);
        QCOMPARE(live->pointCount(), points);
        QCOMPARE(live->points().first(), QPointF(200, 100) / scale);
        if (points == 2)
            QCOMPARE(live->points().last(), move / scale);
        send(surface, QEvent::MouseButtonRelease, move);
        QVERIFY(!surface.isPressed());
        QVERIFY(!ink.liveGraphic());
    }

    // While the player plays, the surface passes nothing on.
    void ignoredWhilePlaying()
    {
        InkManager ink;
        ink.inkTestAdd();
        InkPaintedItem surface;
        surface.setSize(QSizeF(400, 300));
        surface.init(&ink);
        // Two strokes: the replay's first step runs at once, so one alone would end it there.
        for (double y : {20.0, 60.0}) {
            ink.pointerPress(QPointF(20, y), 1.0);
            ink.pointerMove(QLineF(20, y, 60, y), 1.0);
            ink.pointerRelease();
        }
        ink.inkPlayer()->play();
        QVERIFY(ink.playing());
        send(surface, QEvent::MouseButtonPress, QPointF(10, 10));
        QVERIFY(!surface.isPressed());
        QVERIFY(!ink.liveGraphic());
        ink.inkPlayer()->stop();
    }

    void touchPressure_data()
    {
        QTest::addColumn<double>("pressure");
        QTest::addColumn<QSizeF>("ellipse");
        QTest::addColumn<double>("expected");
        QTest::newRow("full pressure, ellipse 30 wide") << 1.0 << QSizeF(30, 20) << 3.0;
        QTest::newRow("light touch") << 0.1 << QSizeF() << 0.2;
        QTest::newRow("half pressure") << 0.5 << QSizeF(30, 20) << 0.5;
        QTest::newRow("full pressure, no ellipse") << 1.0 << QSizeF() << 1.0;
    }
    void touchPressure()
    {
        QFETCH(double, pressure);
        QFETCH(QSizeF, ellipse);
        QFETCH(double, expected);
        QTouchEvent::TouchPoint point(1);
        point.setPressure(pressure);
        point.setEllipseDiameters(ellipse);
        QCOMPARE(InkPaintedItem::touchPressure(point), expected);
    }
};

QTEST_MAIN(tst_InkPaintedItem)
#include "tst_InkPaintedItem.moc"
