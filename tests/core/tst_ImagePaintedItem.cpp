#include "core/ImagePaintedItem.h"

#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every pixel carries its own position, so a clip or a turn can be read back from the pixels.
QImage positions(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 77));
    return image;
}

constexpr double W = 800;
constexpr double H = 600;

} // namespace

class tst_ImagePaintedItem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void loadWithClip_data();
    void loadWithClip();
    void loadResetsTheViewButKeepsTheFlags();
    void failedOrEmptyLoads();
    void loadFromBytes();
    void rotateSwapsOnOddSteps_data();
    void rotateSwapsOnOddSteps();
    void wheel_data();
    void wheel();
    void wheelKeepsThePointUnderTheCursor();
    void pinch_data();
    void pinch();
    void zoomButtons_data();
    void zoomButtons();
    void drag_data();
    void drag();
    void grayConversion_data();
    void grayConversion();
    void shownPictureFollowsGreyFlipAndTurn();
    void paintFillsTheItem();

private:
    QTemporaryDir m_dir;
    QString m_picture;
};

void tst_ImagePaintedItem::initTestCase()
{
    m_picture = m_dir.filePath("fixture.png");
    QVERIFY(positions(400, 300).save(m_picture, "PNG"));
}

void tst_ImagePaintedItem::loadWithClip_data()
{
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("firstPixel");
    QTest::newRow("clip 10,20 100x50") << QRect(10, 20, 100, 50) << QSize(100, 50) << QPoint(10, 20);
    QTest::newRow("clip width 0 keeps whole") << QRect(10, 20, 0, 50) << QSize(400, 300) << QPoint(0, 0);
    QTest::newRow("clip height 0 keeps whole") << QRect(10, 20, 100, 0) << QSize(400, 300) << QPoint(0, 0);
    QTest::newRow("no clip") << QRect() << QSize(400, 300) << QPoint(0, 0);
}

void tst_ImagePaintedItem::loadWithClip()
{
    QFETCH(QRect, clip);
    QFETCH(QSize, size);
    QFETCH(QPoint, firstPixel);
    ImagePaintedItem item;
    QSignalSpy widthSpy(&item, &ImagePaintedItem::imageWidthChanged);
    if (clip.isNull())
        item.loadImage(m_picture);
    else
        item.loadImage(m_picture, clip.x(), clip.y(), clip.width(), clip.height());
    QCOMPARE(QSize(item.imageWidth(), item.imageHeight()), size);
    QCOMPARE(item.shownImage().size(), size);
    QCOMPARE(item.loadedImage().size(), size);
    QCOMPARE(item.shownImage().pixel(0, 0), qRgb(firstPixel.x(), firstPixel.y(), 77));
    QCOMPARE(item.imageUri(), m_picture);
    QCOMPARE(widthSpy.count(), 1);
}

void tst_ImagePaintedItem::loadResetsTheViewButKeepsTheFlags()
{
    ImagePaintedItem item;
    item.loadImage(m_picture);
    item.setRotateType(ImagePaintedItem::Rotation90);
    item.setScale(2.5);
    item.setCenterX(0.2f);
    item.setFlipHorizontal(true);
    item.grayScale(true);
    item.loadImage(QStringLiteral("file://") + m_picture, 0, 0, 40, 30);
    QCOMPARE(item.rotateType(), 0);
    QCOMPARE(item.scale(), 1.0);
    QCOMPARE(item.centerX(), 0.5f);
    QCOMPARE(item.centerY(), 0.5f);
    QVERIFY(item.flipHorizontal());
    QVERIFY(item.gray());
    // The kept flags wait for the next change before they are applied.
    QCOMPARE(item.shownImage().format(), QImage::Format_RGB32);
    QCOMPARE(item.shownImage().pixel(1, 0), qRgb(1, 0, 77));
    QCOMPARE(item.imageUri(), m_picture);
}

void tst_ImagePaintedItem::failedOrEmptyLoads()
{
    ImagePaintedItem item;
    item.loadImage(m_picture, 0, 0, 20, 10);
    QSignalSpy uri(&item, &ImagePaintedItem::imageUriChanged);
    item.loadImage(m_dir.filePath("absent.png"));
    item.setExt(QStringLiteral("jpg"));
    item.loadImage(m_picture);
    QCOMPARE(uri.count(), 0);
    QCOMPARE(item.imageWidth(), 20);
    QVERIFY(!item.shownImage().isNull());

    QSignalSpy height(&item, &ImagePaintedItem::imageHeightChanged);
    item.loadImage(QString());
    QCOMPARE(item.imageWidth(), 0);
    QCOMPARE(item.imageHeight(), 0);
    QCOMPARE(height.count(), 1);
    QVERIFY(item.shownImage().isNull());
    QVERIFY(item.loadedImage().isNull());
    QCOMPARE(item.imageUri(), m_picture);
}

void tst_ImagePaintedItem::loadFromBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    positions(30, 20).save(&buffer, "BMP");
    ImagePaintedItem item;
    item.loadImage(m_picture);
    item.loadImageData(bytes, 5, 5, 10, 10);
    QCOMPARE(item.imageWidth(), 10);
    QCOMPARE(item.shownImage().pixel(0, 0), qRgb(5, 5, 77));
    QVERIFY(item.imageUri().isEmpty());
    item.loadImageData(QByteArray());
    QCOMPARE(item.imageWidth(), 0);
}

void tst_ImagePaintedItem::rotateSwapsOnOddSteps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("swapped");
    QTest::newRow("0 -> 1 swaps") << 0 << 1 << true;
    QTest::newRow("1 -> 3 keeps") << 1 << 3 << false;
    QTest::newRow("0 -> 2 keeps") << 0 << 2 << false;
    QTest::newRow("3 -> 0 swaps") << 3 << 0 << true;
    QTest::newRow("2 -> 2 nothing") << 2 << 2 << false;
}

void tst_ImagePaintedItem::rotateSwapsOnOddSteps()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, swapped);
    ImagePaintedItem item;
    item.loadImage(m_picture);
    item.setRotateType(from);
    const QSize before(item.imageWidth(), item.imageHeight());
    QSignalSpy rotated(&item, &ImagePaintedItem::rotateTypeChanged);
    item.setRotateType(to);
    QCOMPARE(rotated.count(), from == to ? 0 : 1);
    const QSize after(item.imageWidth(), item.imageHeight());
    QCOMPARE(after, swapped ? before.transposed() : before);
    QCOMPARE(item.shownImage().size(), after);
}

void tst_ImagePaintedItem::wheel_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("zoomIn");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("changed");
    QTest::newRow("out at 1 does nothing") << 1.0 << false << 1.0 << false;
    QTest::newRow("in at 2.95 gives 3.05") << 2.95 << true << 3.05 << true;
    QTest::newRow("in at 3 does nothing") << 3.0 << true << 3.0 << false;
    QTest::newRow("out at 1.05 gives 0.95") << 1.05 << false << 0.95 << true;
    QTest::newRow("in at 1 gives 1.1") << 1.0 << true << 1.1 << true;
}

void tst_ImagePaintedItem::wheel()
{
    QFETCH(double, scale);
    QFETCH(bool, zoomIn);
    QFETCH(double, expected);
    QFETCH(bool, changed);
    ImagePaintedItem item;
    item.loadImage(m_picture);
    item.setScale(scale);
    QSignalSpy spy(&item, &ImagePaintedItem::scaleChanged);
    item.toWheel(400, 300, 400 * scale, 300 * scale, W, H, zoomIn);
    QVERIFY(qFuzzyCompare(item.scale(), expected));
    QCOMPARE(spy.count(), changed ? 1 : 0);
}

void tst_ImagePaintedItem::wheelKeepsThePointUnderTheCursor()
{
    // 400 x 300 in an 800 x 600 vessel: fit 2, the item fills the vessel at scale 1.
    ImagePaintedItem item;
    item.loadImage(m_picture);
    item.toWheel(200, 150, 200, 150, W, H, true);
    QVERIFY(qFuzzyCompare(item.centerX(), float(420.0 / 880.0)));
    QVERIFY(qFuzzyCompare(item.centerY(), float(315.0 / 660.0)));
    const double width = 400 * 2 * item.scale();
    const double x = W / 2 - width * item.centerX();
    QVERIFY(qAbs(x + 200 * 1.1 - 200) < 1e-3);
}

void tst_ImagePaintedItem::pinch_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("step");
    QTest::addColumn<double>("argument");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("centred");
    QTest::newRow("end at 1.26 snaps to 1.3") << 1.26 << "end" << 0.0 << 1.3 << false;
    QTest::newRow("end at 1.04 snaps to 1, centred") << 1.04 << "end" << 0.0 << 1.0 << true;
    QTest::newRow("end at 1.3 stays") << 1.3 << "end" << 0.0 << 1.3 << false;
    QTest::newRow("update x1.5 from 1") << 1.0 << "update" << 1.5 << 1.5 << false;
    QTest::newRow("update x5 bounded to 3") << 1.0 << "update" << 5.0 << 3.0 << false;
    QTest::newRow("update x0.5 from 1 stays 1") << 1.0 << "update" << 0.5 << 1.0 << true;
}

void tst_ImagePaintedItem::pinch()
{
    QFETCH(double, scale);
    QFETCH(QString, step);
    QFETCH(double, argument);
    QFETCH(double, expected);
    QFETCH(bool, centred);
    ImagePaintedItem item;
    item.loadImage(m_picture);
    item.setScale(scale);
    // The item's place in the vessel at this scale, and the picture point under (100, 100).
    const double x0 = W / 2 - 800 * scale * 0.5;
    const double y0 = H / 2 - 600 * scale * 0.5;
    const double imageX = 100 - x0;
    const double imageY = 100 - y0;
    item.toPinchStart();
    if (step == "end")
        item.toPinchEnd(100, 100, imageX, imageY, W, H);
    else
        item.toPinchUpdate(argument, 100, 100, imageX, imageY, W, H);
    QVERIFY2(qAbs(item.scale() - expected) < 1e-6, qPrintable(QString::number(item.scale())));
    if (centred) {
        QCOMPARE(item.centerX(), 0.5f);
        QCOMPARE(item.centerY(), 0.5f);
    } else if (expected != scale) {
        // The point under the fingers stays under them.
        const double x1 = W / 2 - 800 * item.scale() * item.centerX();
        const double y1 = H / 2 - 600 * item.scale() * item.centerY();
        QVERIFY(qAbs(x1 + imageX * item.scale() / scale - 100) < 1e-2);
        QVERIFY(qAbs(y1 + imageY * item.scale() / scale - 100) < 1e-2);
    }
}

void tst_ImagePaintedItem::zoomButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("scale");
    QTest::addColumn<float>("centre");
    QTest::addColumn<double>("expectedScale");
    QTest::addColumn<float>("expectedCentre");
    QTest::newRow("in at 1.5 keeps centre") << "in" << 1.5 << 0.9f << 1.6 << 0.9f;
    QTest::newRow("in at 3 does nothing") << "in" << 3.0 << 0.5f << 3.0 << 0.5f;
    QTest::newRow("out at 1.5 keeps picture over vessel") << "out" << 1.5 << 0.9f << 1.4 << float(720.0 / 1120.0);
    QTest::newRow("out at 1.5, centre in range stays") << "out" << 1.5 << 0.6f << 1.4 << 0.6f;
    QTest::newRow("out at 1.1 recentres") << "out" << 1.1 << 0.7f << 1.0 << 0.5f;
    QTest::newRow("out at 1 does nothing") << "out" << 1.0 << 0.7f << 1.0 << 0.7f;
    QTest::newRow("restore") << "restore" << 2.0 << 0.3f << 1.0 << 0.5f;
}

void tst_ImagePaintedItem::zoomButtons()
{
    QFETCH(QString, button);
    QFETCH(double, scale);
    QFETCH(float, centre);
    QFETCH(double, expectedScale);
    QFETCH(float, expectedCentre);
    ImagePaintedItem item;
    item.loadImage(m_picture);
    item.setScale(scale);
    item.setCenterX(centre);
    QSignalSpy centreSpy(&item, &ImagePaintedItem::centerXChanged);
    if (button == "in")
        item.zoomIn(W, H);
    else if (button == "out")
        item.zoomOut(W, H);
    else
        item.zoomRestore();
    QVERIFY(qAbs(item.scale() - expectedScale) < 1e-9);
    QVERIFY2(qAbs(item.centerX() - expectedCentre) < 1e-5, qPrintable(QString::number(item.centerX())));
    // A moved centre is announced so the page places the picture anew.
    QCOMPARE(centreSpy.count() > 0, item.centerX() != centre);
}

void tst_ImagePaintedItem::drag_data()
{
    QTest::addColumn<double>("render");
    QTest::addColumn<float>("startCentre");
    QTest::addColumn<double>("moveX");
    QTest::addColumn<float>("expected");
    QTest::newRow("small picture never leaves 0.5") << 400.0 << 0.5f << 300.0 << 0.5f;
    QTest::newRow("small picture, other way") << 400.0 << 0.5f << -300.0 << 0.5f;
    QTest::newRow("off-centre small picture drifts back") << 400.0 << 0.7f << 40.0 << 0.6f;
    QTest::newRow("off-centre small picture not further out") << 400.0 << 0.7f << -40.0 << 0.7f;
    QTest::newRow("off-centre small picture stops at 0.5") << 400.0 << 0.7f << 400.0 << 0.5f;
    QTest::newRow("large picture follows") << 1600.0 << 0.5f << -100.0 << 0.5625f;
    QTest::newRow("large picture stops at high bound") << 1600.0 << 0.5f << -1400.0 << 0.75f;
    QTest::newRow("large picture stops at low bound") << 1600.0 << 0.5f << 1400.0 << 0.25f;
}

void tst_ImagePaintedItem::drag()
{
    QFETCH(double, render);
    QFETCH(float, startCentre);
    QFETCH(double, moveX);
    QFETCH(float, expected);
    ImagePaintedItem item;
    item.setCenterX(startCentre);
    QSignalSpy x(&item, &ImagePaintedItem::centerXChanged);
    QSignalSpy y(&item, &ImagePaintedItem::centerYChanged);
    item.toPressed(400, 300);
    item.toMove(400 + moveX, 300, render, render * 0.75, W, H);
    QVERIFY2(qAbs(item.centerX() - expected) < 1e-6, qPrintable(QString::number(item.centerX())));
    QCOMPARE(x.count(), 1);
    QCOMPARE(y.count(), 1);
}

void tst_ImagePaintedItem::grayConversion_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<QVector<int>>("levels");
    QImage rgb(3, 1, QImage::Format_RGB32);
    rgb.setPixel(0, 0, qRgb(255, 0, 0));
    rgb.setPixel(1, 0, qRgb(0, 255, 0));
    rgb.setPixel(2, 0, qRgb(0, 0, 255));
    QTest::newRow("RGB32: (11r + 16g + 5b) / 32") << rgb << QVector<int>{87, 127, 39};
    QTest::newRow("ARGB32") << rgb.convertToFormat(QImage::Format_ARGB32) << QVector<int>{87, 127, 39};
    QTest::newRow("RGB888 is converted first") << rgb.convertToFormat(QImage::Format_RGB888)
                                              << QVector<int>{87, 127, 39};
    QImage palette(3, 1, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(200, 200, 200)});
    palette.setPixel(0, 0, 1);
    palette.setPixel(1, 0, 0);
    palette.setPixel(2, 0, 2);
    // An index names a palette colour; its grey is that colour's, not the index itself.
    QTest::newRow("indexed with colour palette") << palette << QVector<int>{39, 87, 200};
    QTest::newRow("8-bit grey") << QImage(rgb.convertToFormat(QImage::Format_Grayscale8))
                                << QVector<int>{qGray(255, 0, 0), qGray(0, 255, 0), qGray(0, 0, 255)};
}

void tst_ImagePaintedItem::grayConversion()
{
    QFETCH(QImage, source);
    QFETCH(QVector<int>, levels);
    const QImage gray = ImagePaintedItem::toGray(source);
    QCOMPARE(gray.format(), QImage::Format_Indexed8);
    QCOMPARE(gray.size(), source.size());
    for (int x = 0; x < levels.size(); ++x) {
        const int level = gray.pixelIndex(x, 0);
        QVERIFY2(qAbs(level - levels.at(x)) <= 1, qPrintable(QStringLiteral("x %1: %2").arg(x).arg(level)));
        QCOMPARE(gray.color(level), qRgb(level, level, level));
    }
}

void tst_ImagePaintedItem::shownPictureFollowsGreyFlipAndTurn()
{
    ImagePaintedItem item;
    item.loadImage(m_picture, 0, 0, 4, 2);
    item.setFlipHorizontal(true);
    QCOMPARE(item.shownImage().pixel(0, 0), qRgb(3, 0, 77));
    item.setFlipVertical(true);
    QCOMPARE(item.shownImage().pixel(0, 0), qRgb(3, 1, 77));
    item.grayScale(true);
    QCOMPARE(qRed(item.shownImage().pixel(0, 0)), (11 * 3 + 16 * 1 + 5 * 77) / 32);
    item.grayScale(false);
    item.setFlipHorizontal(false);
    item.setFlipVertical(false);
    item.setRotateType(ImagePaintedItem::Rotation90);
    QCOMPARE(item.shownImage().size(), QSize(2, 4));
    // A quarter turn clockwise brings the bottom-left pixel to the top-left.
    QCOMPARE(item.shownImage().pixel(0, 0), qRgb(0, 1, 77));
    QCOMPARE(item.loadedImage().size(), QSize(4, 2));
}

void tst_ImagePaintedItem::paintFillsTheItem()
{
    QImage fixture(2, 2, QImage::Format_RGB32);
    fixture.fill(qRgb(10, 200, 30));
    const QString path = m_dir.filePath("solid.bmp");
    QVERIFY(fixture.save(path));
    ImagePaintedItem item;
    item.setSize(QSizeF(20, 10));
    item.loadImage(path);
    QImage canvas(20, 10, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    item.paint(&painter);
    painter.end();
    QCOMPARE(canvas.pixel(0, 0), qRgb(10, 200, 30));
    QCOMPARE(canvas.pixel(19, 9), qRgb(10, 200, 30));
}

QTEST_MAIN(tst_ImagePaintedItem)
#include "tst_ImagePaintedItem.moc"
