#include "core/CameraFocusArea.h"

#include <QtTest>

// The focus arithmetic both ends share: from a press on a scaled picture to a square in picture
// pixels, and from there to the camera's own orientation.
class tst_CameraFocusArea : public QObject
{
    Q_OBJECT

private slots:
    void fromView_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("area");
        QTest::newRow("1280x720 in 640x360 at its centre")
            << QPointF(320, 180) << QSizeF(640, 360) << QSize(1280, 720) << QRect(576, 296, 128, 128);
        QTest::newRow("wide view: the height scales, halves round away from zero")
            << QPointF(100.5, 50.5) << QSizeF(1280, 480) << QSize(640, 480) << QRect(69, 19, 64, 64);
        QTest::newRow("portrait picture, side from its height")
            << QPointF(0, 0) << QSizeF(240, 320) << QSize(480, 640) << QRect(-32, -32, 64, 64);
        QTest::newRow("no picture yet") << QPointF(10, 10) << QSizeF(640, 360) << QSize(0, 0) << QRect();
        QTest::newRow("a view of no size") << QPointF(10, 10) << QSizeF(0, 360) << QSize(640, 360) << QRect();
    }
    void fromView()
    {
        QFETCH(QPointF, press);
        QFETCH(QSizeF, view);
        QFETCH(QSize, frame);
        QFETCH(QRect, area);
        QCOMPARE(CameraFocusArea::fromView(press.x(), press.y(), view.width(), view.height(), frame.width(),
                                           frame.height()),
                 area);
    }

    void toCamera_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("front");
        QTest::addColumn<QRect>("camera");
        // The area (10, 20, 30, 40) on a 100 x 80 picture.
        QTest::newRow("back camera, not turned") << 0 << false << QRect(10, 20, 30, 40);
        QTest::newRow("front camera: mirrored across the picture") << 0 << true << QRect(60, 20, 30, 40);
        QTest::newRow("a quarter turn back") << 90 << false << QRect(30, 50, 40, 30);
        QTest::newRow("a half turn") << 180 << false << QRect(60, 20, 30, 40);
        QTest::newRow("three quarters, front") << 270 << true << QRect(30, 0, 40, 30);
    }
    void toCamera()
    {
        QFETCH(int, rotation);
        QFETCH(bool, front);
        QFETCH(QRect, camera);
        QCOMPARE(CameraFocusArea::toCamera(QRect(10, 20, 30, 40), 100, 80, rotation, front), camera);
    }
};

QTEST_APPLESS_MAIN(tst_CameraFocusArea)
#include "tst_CameraFocusArea.moc"
