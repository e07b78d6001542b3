#include "core/PixelPaintedItem.h"

#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_PixelPaintedItem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowSizeIsAlwaysOdd_data();
    void windowSizeIsAlwaysOdd();
    void window_data();
    void window();
    void paintLeavesTheOutsideEmpty();
    void calcPixel_data();
    void calcPixel();
    void pixelOutsideThePictureKeepsTheLastColour();

private:
    QTemporaryDir m_dir;
    QString m_picture;
};

void tst_PixelPaintedItem::initTestCase()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    image.setPixel(2, 5, qRgb(255, 0, 0));
    image.setPixel(39, 29, qRgb(18, 52, 171));
    m_picture = m_dir.filePath("fixture.png");
    QVERIFY(image.save(m_picture));
}

void tst_PixelPaintedItem::windowSizeIsAlwaysOdd_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("window");
    QTest::newRow("10 x 6 -> 11 x 7") << "fixture.png" << QSize(10, 6) << QSize(11, 7);
    QTest::newRow("9 x 9 stays") << "fixture.png" << QSize(9, 9) << QSize(9, 9);
    QTest::newRow("undecodable file still sets the window") << "absent.png" << QSize(4, 5) << QSize(5, 5);
}

void tst_PixelPaintedItem::windowSizeIsAlwaysOdd()
{
    QFETCH(QString, file);
    QFETCH(QSize, asked);
    QFETCH(QSize, window);
    PixelPaintedItem item;
    QSignalSpy width(&item, &PixelPaintedItem::imageWidthChanged);
    QSignalSpy height(&item, &PixelPaintedItem::imageHeightChanged);
    item.loadImage(QStringLiteral("file://") + m_dir.filePath(file), QString(), asked.width(), asked.height());
    QCOMPARE(QSize(item.imageWidth(), item.imageHeight()), window);
    QCOMPARE(width.count(), 1);
    QCOMPARE(height.count(), 1);
}

void tst_PixelPaintedItem::window_data()
{
    // A 110 x 70 item over an 11 x 7 window of the 40 x 30 picture.
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRect>("source");
    QTest::addColumn<QRectF>("target");
    QTest::newRow("pixel 2 starts at 3/11 of the width") << QPoint(2, 5) << QRect(0, 2, 8, 7)
                                                         << QRectF(30, 0, 80, 70);
    QTest::newRow("pixel 0,0 starts at 5/11, 3/7") << QPoint(0, 0) << QRect(0, 0, 6, 4)
                                                   << QRectF(50, 30, 60, 40);
    QTest::newRow("middle pixel covers the item") << QPoint(20, 15) << QRect(15, 12, 11, 7)
                                                  << QRectF(0, 0, 110, 70);
    QTest::newRow("last pixel: window ends past the edge") << QPoint(39, 29) << QRect(34, 26, 7, 5)
                                                           << QRectF(0, 0, 70, 50);
}

void tst_PixelPaintedItem::window()
{
    QFETCH(QPoint, pixel);
    QFETCH(QRect, source);
    QFETCH(QRectF, target);
    PixelPaintedItem item;
    item.setSize(QSizeF(110, 70));
    item.loadImage(m_picture, QStringLiteral("png"), 10, 6);
    item.setPixelX(pixel.x());
    item.setPixelY(pixel.y());
    QRect s;
    QRectF t;
    item.windowRects(&s, &t);
    QCOMPARE(s, source);
    QCOMPARE(t, target);
}

void tst_PixelPaintedItem::paintLeavesTheOutsideEmpty()
{
    PixelPaintedItem item;
    item.setSize(QSizeF(110, 70));
    QFile file(m_picture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    item.loadImageData(file.readAll(), QString(), 10, 6);
    item.setPixelX(2);
    item.setPixelY(5);
    QImage canvas(110, 70, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    item.paint(&painter);
    painter.end();
    QCOMPARE(qAlpha(canvas.pixel(25, 35)), 0);
    QCOMPARE(canvas.pixel(32, 2), qRgb(0, 0, 255));
    // The picked pixel sits in the middle cell of the window: column 5 of 11, row 3 of 7.
    // Smooth scaling blends the cell's edges; its middle stays clearly red.
    const QRgb middle = canvas.pixel(55, 35);
    QVERIFY2(qRed(middle) > 200 && qBlue(middle) < 60, qPrintable(QColor(middle).name()));
}

void tst_PixelPaintedItem::calcPixel_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QVector<int>>("rgb");
    QTest::addColumn<QString>("html");
    QTest::newRow("pure red") << QPoint(2, 5) << QVector<int>{255, 0, 0} << "#ff0000";
    QTest::newRow("lower-case hex") << QPoint(39, 29) << QVector<int>{18, 52, 171} << "#1234ab";
}

void tst_PixelPaintedItem::calcPixel()
{
    QFETCH(QPoint, pixel);
    QFETCH(QVector<int>, rgb);
    QFETCH(QString, html);
    PixelPaintedItem item;
    item.loadImage(m_picture, QString(), 5, 5);
    item.setPixelX(pixel.x());
    item.setPixelY(pixel.y());
    QStringList order;
    connect(&item, &PixelPaintedItem::rColorChanged, this, [&] { order << "r"; });
    connect(&item, &PixelPaintedItem::gColorChanged, this, [&] { order << "g"; });
    connect(&item, &PixelPaintedItem::bColorChanged, this, [&] { order << "b"; });
    connect(&item, &PixelPaintedItem::htmlColorChanged, this, [&] { order << "html"; });
    item.calcPixel();
    QCOMPARE((QVector<int>{item.rColor(), item.gColor(), item.bColor()}), rgb);
    QCOMPARE(item.htmlColor(), html);
    QCOMPARE(order, (QStringList{"r", "g", "b", "html"}));
}

void tst_PixelPaintedItem::pixelOutsideThePictureKeepsTheLastColour()
{
    PixelPaintedItem item;
    item.loadImage(m_picture, QString(), 5, 5);
    item.setPixelX(2);
    item.setPixelY(5);
    item.calcPixel();
    item.setPixelX(40);
    item.calcPixel();
    item.setPixelX(-1);
    item.calcPixel();
    QCOMPARE(item.htmlColor(), QStringLiteral("#ff0000"));
}

QTEST_MAIN(tst_PixelPaintedItem)
#include "tst_PixelPaintedItem.moc"
