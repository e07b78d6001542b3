#include "GraphicGallery.h"

#include "board/graphics/GraphicPaint.h"
#include "board/graphics/InkColor.h"

#include <QDir>
#include <QtTest>
#include "KestranelTestPaths.h"

namespace {

// The colour a paint of colour at alpha leaves on white.
QColor overWhite(quint32 colour, int alpha)
{
    const QColor c = toColor(colour);
    auto mix = [alpha](int v) { return (v * alpha + 255 * (255 - alpha) + 127) / 255; };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

double share(const QImage &image, const QRect &area, const QColor &colour)
{
    int matching = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) <= 4 && std::abs(p.green() - colour.green()) <= 4
                && std::abs(p.blue() - colour.blue()) <= 4)
                ++matching;
        }
    }
    return double(matching) / (area.width() * area.height());
}

} // namespace

Q_DECLARE_METATYPE(QRect)

// Every graphic kind painted as the painted surface paints it: known areas of each scene are
// checked for the colour they must show (ink, erased gap, half opacity, mosaic cell colours).
// The pictures are kept under <build>/board-gallery for a person to look at.
class tst_GraphicPaint : public QObject
{
    Q_OBJECT

private slots:
    void areas_data()
    {
        using namespace GraphicGallery;
        const QColor white(Qt::white);
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QColor>("colour");

        QTest::newRow("stroke: the brush") << "stroke" << QRect(40, 57, 120, 6) << toColor(kBlack);
        QTest::newRow("stroke: above it") << "stroke" << QRect(20, 10, 160, 40) << white;
        QTest::newRow("erased stroke: the gap") << "stroke_erased" << QRect(92, 50, 16, 20) << white;
        QTest::newRow("erased stroke: the rest") << "stroke_erased" << QRect(40, 57, 40, 6) << toColor(kBlack);
        QTest::newRow("half stroke: alpha 126") << "stroke_half" << QRect(30, 57, 50, 6) << overWhite(kRed, 126);
        QTest::newRow("mosaic: first cell") << "mosaic" << QRect(32, 52, 6, 6) << toColor(kMosaicFirstColor);
        QTest::newRow("mosaic: third cell") << "mosaic" << QRect(42, 52, 16, 6) << toColor(0xFF3ABDBFu);
        QTest::newRow("mosaic: nothing above") << "mosaic" << QRect(20, 10, 160, 35) << white;
        QTest::newRow("half mosaic: the gap") << "mosaic_erased_half" << QRect(92, 50, 16, 20) << white;
        QTest::newRow("half mosaic: cells stay opaque")
            << "mosaic_erased_half" << QRect(32, 52, 6, 6) << toColor(kMosaicFirstColor);
        QTest::newRow("line") << "line_arrow" << QRect(30, 28, 140, 4) << toColor(kBlack);
        QTest::newRow("arrow head") << "line_arrow" << QRect(160, 87, 8, 6) << toColor(kBlue);
        QTest::newRow("beside the arrow shaft") << "line_arrow" << QRect(60, 80, 60, 6) << white;
        QTest::newRow("turned line") << "line_rotated_erased" << QRect(98, 20, 4, 50) << toColor(kBlack);
        QTest::newRow("turned line: its gap turned too") << "line_rotated_erased" << QRect(98, 87, 4, 6) << white;
        QTest::newRow("turned line: not where it was") << "line_rotated_erased" << QRect(20, 57, 60, 6) << white;
        QTest::newRow("turned arrow points up") << "line_rotated_erased" << QRect(39, 95, 2, 20) << toColor(kRed);
        QTest::newRow("rectangle border") << "rectangle" << QRect(22, 21, 156, 4) << toColor(kBlack);
        QTest::newRow("rectangle inside") << "rectangle" << QRect(30, 30, 140, 60) << toColor(kGreen);
        QTest::newRow("half rectangle border") << "rectangle_half" << QRect(22, 21, 156, 4) << overWhite(kBlack, 126);
        QTest::newRow("half rectangle inside") << "rectangle_half" << QRect(30, 30, 140, 60) << overWhite(kGreen, 126);
        QTest::newRow("turned rectangle: erased end at the top")
            << "rectangle_rotated_erased" << QRect(82, 12, 36, 16) << white;
        QTest::newRow("turned rectangle: inside") << "rectangle_rotated_erased" << QRect(88, 40, 24, 60)
                                                  << toColor(kGreen);
        QTest::newRow("turned rectangle: left border") << "rectangle_rotated_erased" << QRect(81, 40, 4, 60)
                                                       << toColor(kBlack);
        QTest::newRow("turned rectangle: not where it was") << "rectangle_rotated_erased" << QRect(52, 45, 26, 30)
                                                            << white;
        QTest::newRow("turned square without fill") << "square_ellipse_circle" << QRect(40, 50, 10, 10) << white;
        QTest::newRow("ellipse inside") << "square_ellipse_circle" << QRect(100, 55, 10, 10) << toColor(kGreen);
        QTest::newRow("circle inside") << "square_ellipse_circle" << QRect(160, 60, 10, 10) << toColor(kBlue);
        QTest::newRow("turned ellipse: gap along its axis") << "ellipse_rotated_erased" << QRect(97, 20, 6, 80) << white;
        QTest::newRow("turned ellipse: inside") << "ellipse_rotated_erased" << QRect(89, 45, 4, 30) << toColor(kGreen);
    }
    void areas()
    {
        QFETCH(QString, scene);
        QFETCH(QRect, area);
        QFETCH(QColor, colour);
        const QImage image = GraphicGallery::render(scene);
        const double found = share(image, area, colour);
        QVERIFY2(found >= 0.98, qPrintable(QStringLiteral("%1 of the area shows %2").arg(found).arg(colour.name())));
    }

    // A turned square's corners poke out beyond its rectangle; a one-point stroke paints nothing.
    void inkAmounts()
    {
        const QImage shapes = GraphicGallery::render(QStringLiteral("square_ellipse_circle"));
        const QColor blue = toColor(GraphicGallery::kBlue);
        QVERIFY(share(shapes, QRect(10, 50, 8, 10), blue) > 0.1);   // left corner of the diamond
        QVERIFY(share(shapes, QRect(20, 30, 6, 6), blue) == 0.0);   // where its unturned corner was

        // Every scene paints something and leaves most of the canvas white.
        for (const QString &name : GraphicGallery::names()) {
            const QImage image = GraphicGallery::render(name);
            const double white = share(image, image.rect(), Qt::white);
            QVERIFY2(white > 0.3 && white < 0.97, qPrintable(name));
        }
    }

    // Painting only what reaches a part of the picture leaves there what painting it whole
    // leaves, for every scene: clips across strokes and shapes, thin slices, fractional scale.
    void partMatchesWhole_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("clip");
        const QList<QPair<const char *, QRect>> clips {
            {"middle", QRect(60, 30, 80, 60)},
            {"left end", QRect(0, 0, 45, 120)},
            {"thin slice across", QRect(97, 0, 3, 120)},
            {"thin slice along", QRect(0, 58, 200, 2)},
            {"corner", QRect(150, 80, 50, 40)},
        };
        for (double scale : {1.0, 1.5}) {
            for (const auto &c : clips) {
                const QRect clip(c.second.topLeft() * scale, c.second.size() * scale);
                QTest::newRow(qPrintable(QStringLiteral("%1, scale %2").arg(c.first).arg(scale))) << scale << clip;
            }
        }
    }
    void partMatchesWhole()
    {
        QFETCH(double, scale);
        QFETCH(QRect, clip);
        for (const QString &name : GraphicGallery::names()) {
            const QImage whole = GraphicGallery::render(name, scale, QRect());
            const QImage part = GraphicGallery::render(name, scale, clip);
            int largest = 0;
            QPoint at;
            for (int y = clip.top(); y <= clip.bottom(); ++y) {
                for (int x = clip.left(); x <= clip.right(); ++x) {
                    const QRgb a = whole.pixel(x, y), b = part.pixel(x, y);
                    const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b))});
                    if (d > largest) {
                        largest = d;
                        at = QPoint(x, y);
                    }
                }
            }
            QVERIFY2(largest <= 0, qPrintable(QStringLiteral("%1 differs by %2 at %3,%4")
                                                  .arg(name)
                                                  .arg(largest)
                                                  .arg(at.x())
                                                  .arg(at.y())));
        }
    }

    void savePictures()
    {
        const QString folder = QStringLiteral(KESTRANEL_BINARY_DIR "/board-gallery");
        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : GraphicGallery::names())
            QVERIFY(GraphicGallery::render(name).save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }
};

QTEST_MAIN(tst_GraphicPaint)
#include "tst_GraphicPaint.moc"
