#include "board/ink/DragGraphicBar.h"
#include "board/ink/IPenObserver.h"
#include "board/ink/IShapeObserver.h"
#include "board/ink/MenuEraser.h"
#include "board/ink/MenuMosaic.h"
#include "board/ink/MenuPen.h"
#include "board/ink/MenuShape.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Records what a page that stores the user colours would be told.
class ColourLog : public IPenObserver, public IShapeObserver
{
public:
    void penColorEdited(QString color, int customIndex) override { lines << QStringLiteral("pen %1 %2").arg(color).arg(customIndex); }
    void borderColorEdited(QString color, int customIndex) override
    {
        lines << QStringLiteral("border %1 %2").arg(color).arg(customIndex);
    }
    void fillColorEdited(QString color, int customIndex) override
    {
        lines << QStringLiteral("fill %1 %2").arg(color).arg(customIndex);
    }
    QStringList lines;
};

} // namespace

class tst_InkMenus : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        MenuPen pen;
        QCOMPARE(pen.penSize(), 6);
        QCOMPARE(pen.penColor(), QStringLiteral("#ed1c24"));
        QCOMPARE(pen.penColors().size(), 13);
        QCOMPARE(pen.penColors().first(), QStringLiteral("#000000"));
        QCOMPARE(pen.penColors().last(), QStringLiteral("#818181"));
        QCOMPARE(pen.penColorFixedCount(), 10);
        MenuShape shape;
        QCOMPARE(shape.shapes(), (QVariantList {6, 7, 8, 9, 3, 2}));
        QCOMPARE(shape.selectedShape(), 6);
        QVERIFY(shape.fillColor().isEmpty());
        DragGraphicBar bar;
        QCOMPARE(bar.fillColors().first(), QString());
        QCOMPARE(bar.fillColors().at(1), QStringLiteral("#7f7f7f"));
        QCOMPARE(bar.borderColors(), pen.penColors());
        MenuEraser eraser;
        QCOMPARE(eraser.eraserSize(), 30);
        MenuMosaic mosaic;
        QCOMPARE(mosaic.mosaicSize(), 30);
    }

    void editPaletteEntry_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("customIndex");
        QTest::newRow("user colour 2 (index 11)") << 11 << true << 2;
        QTest::newRow("user colour 1 (index 10)") << 10 << true << 1;
        QTest::newRow("user colour 3 (index 12)") << 12 << true << 3;
        QTest::newRow("fixed entry 3: no one told") << 3 << true << 0;
        QTest::newRow("index 13: nothing") << 13 << false << 0;
        QTest::newRow("index -1: nothing") << -1 << false << 0;
    }

    // The pen palette and both palettes of the colour bar edit an entry the same way; a user
    // colour is told to the observer, and the current colour stays.
    void editPaletteEntry()
    {
        QFETCH(int, index);
        QFETCH(bool, changed);
        QFETCH(int, customIndex);
        const QString colour = QStringLiteral("#22b14c");
        ColourLog log;
        MenuPen pen;
        pen.setPenObserver(&log);
        DragGraphicBar bar;
        bar.setShapeObserver(&log);
        QSignalSpy penColors(&pen, &MenuPen::penColorsChanged);
        QSignalSpy borderColors(&bar, &DragGraphicBar::borderColorsChanged);
        QSignalSpy fillColors(&bar, &DragGraphicBar::fillColorsChanged);
        const QStringList penBefore = pen.penColors();
        QVERIFY(QMetaObject::invokeMethod(&pen, "editPenColor", Q_ARG(QString, colour), Q_ARG(int, index)));
        bar.editBorderColor(colour, index);
        bar.editFillColor(colour, index);

        QCOMPARE(penColors.count(), changed ? 1 : 0);
        QCOMPARE(borderColors.count(), changed ? 1 : 0);
        QCOMPARE(fillColors.count(), changed ? 1 : 0);
        if (changed) {
            QCOMPARE(pen.penColors().at(index), colour);
            QCOMPARE(bar.borderColors().at(index), colour);
            QCOMPARE(bar.fillColors().at(index), colour);
        } else {
            QCOMPARE(pen.penColors(), penBefore);
        }
        const QStringList told = customIndex > 0
            ? QStringList {QStringLiteral("pen #22b14c %1").arg(customIndex), QStringLiteral("border #22b14c %1").arg(customIndex),
                           QStringLiteral("fill #22b14c %1").arg(customIndex)}
            : QStringList();
        QCOMPARE(log.lines, told);
        QCOMPARE(pen.penColor(), QStringLiteral("#ed1c24"));
        QCOMPARE(bar.borderColor(), QStringLiteral("#ed1c24"));
    }

    void customColours_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("userEntries");
        QTest::addColumn<int>("emits");
        QTest::newRow("only the second") << QStringList {"", "#123456", ""}
                                         << QStringList {"#c3c3c3", "#123456", "#818181"} << 1;
        QTest::newRow("all three") << QStringList {"#010101", "#020202", "#030303"}
                                   << QStringList {"#010101", "#020202", "#030303"} << 1;
        QTest::newRow("none") << QStringList {"", "", ""} << QStringList {"#c3c3c3", "#a2a2a2", "#818181"} << 0;
    }

    void customColours()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, userEntries);
        QFETCH(int, emits);
        MenuPen pen;
        QSignalSpy penColors(&pen, &MenuPen::penColorsChanged);
        pen.setCustomColors(given[0], given[1], given[2]);
        QCOMPARE(pen.penColors().mid(10), userEntries);
        QCOMPARE(penColors.count(), emits);

        // The bar's border and fill palettes are told apart.
        DragGraphicBar bar;
        QSignalSpy border(&bar, &DragGraphicBar::borderColorsChanged);
        QSignalSpy fill(&bar, &DragGraphicBar::fillColorsChanged);
        bar.setCustomColors(given[0], given[1], given[2], QString(), QString(), QString());
        QCOMPARE(bar.borderColors().mid(10), userEntries);
        QCOMPARE(bar.fillColors().mid(10), (QStringList {"#c3c3c3", "#a2a2a2", "#818181"}));
        QCOMPARE(border.count(), emits);
        QCOMPARE(fill.count(), 0);
        bar.setCustomColors(QString(), QString(), QString(), given[0], given[1], given[2]);
        QCOMPARE(bar.fillColors().mid(10), userEntries);
        QCOMPARE(fill.count(), emits);
    }

    // The tool menus emit on every write; the colour bar only on a change.
    void writesAndSignals()
    {
        MenuShape shape;
        QSignalSpy shapeBorder(&shape, &MenuShape::borderColorChanged);
        shape.setProperty("borderColor", QStringLiteral("#000000"));
        shape.setProperty("borderColor", QStringLiteral("#000000"));
        QCOMPARE(shapeBorder.count(), 2);
        QSignalSpy shapes(&shape, &MenuShape::shapesChanged);
        shape.setShapes({6, 8, 2, 3});
        QCOMPARE(shape.property("shapes").toList(), (QVariantList {6, 8, 2, 3}));
        QCOMPARE(shapes.count(), 1);

        MenuPen pen;
        QSignalSpy penSize(&pen, &MenuPen::penSizeChanged);
        pen.setProperty("penSize", 6);
        QCOMPARE(penSize.count(), 1);
        MenuEraser eraser;
        QSignalSpy isEraser(&eraser, &MenuEraser::isEraserChanged);
        eraser.setProperty("isEraser", false);
        QCOMPARE(isEraser.count(), 1);

        DragGraphicBar bar;
        QSignalSpy border(&bar, &DragGraphicBar::borderColorChanged);
        QSignalSpy width(&bar, &DragGraphicBar::borderWidthChanged);
        QSignalSpy copy(&bar, &DragGraphicBar::isCopyChanged);
        bar.setProperty("borderColor", QStringLiteral("#000000"));
        bar.setProperty("borderColor", QStringLiteral("#000000"));
        bar.setProperty("borderWidth", 6);
        bar.setIsCopy(true);
        bar.setIsCopy(true);
        QCOMPARE(border.count(), 1);
        QCOMPARE(width.count(), 0);
        QCOMPARE(copy.count(), 1);
    }

    void showAndHide()
    {
        DragGraphicBar bar;
        QSignalSpy displayed(&bar, &DragGraphicBar::displayedChanged);
        QSignalSpy canFill(&bar, &DragGraphicBar::canFillChanged);
        QVERIFY(QMetaObject::invokeMethod(&bar, "show", Q_ARG(bool, false)));
        QVERIFY(bar.displayed());
        QVERIFY(bar.canBorderSize());
        QVERIFY(!bar.canFill());
        QCOMPARE(canFill.count(), 0);
        bar.show(true, false);
        QVERIFY(!bar.canBorderSize());
        QCOMPARE(displayed.count(), 1);
        QCOMPARE(canFill.count(), 1);
        bar.hide();
        bar.hide();
        QVERIFY(!bar.displayed());
        QCOMPARE(displayed.count(), 2);
    }

    void locationLine_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<bool>("canFill");
        QTest::addColumn<QPointF>("expected");
        // Bar widths: 100 with fill, 60 without.
        QTest::newRow("horizontal line (0,50)-(200,50)") << QVector<QPointF> {{0, 50}, {200, 50}} << true << QPointF(50, 60);
        QTest::newRow("lowest point near the centre") << QVector<QPointF> {{0, 0}, {90, 80}, {200, 10}} << true
                                                      << QPointF(50, 90);
        QTest::newRow("lowest point left of the centre: bar starts there")
            << QVector<QPointF> {{0, 80}, {200, 0}} << true << QPointF(0, 90);
        QTest::newRow("lowest point right of the centre: bar ends there")
            << QVector<QPointF> {{0, 0}, {200, 80}} << false << QPointF(140, 90);
    }

    void locationLine()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(bool, canFill);
        QFETCH(QPointF, expected);
        DragGraphicBar bar;
        bar.init(100, 60);
        bar.show(canFill);
        bar.locationLine(points.constData(), points.size(), points.first().x(), points.first().y(),
                         points.last().x(), points.last().y());
        QCOMPARE(QPointF(bar.x(), bar.y()), expected);
    }

    void locationRectangle_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QPointF>("expected");
        // Applicable bar width 80.
        QTest::newRow("(10,10,100,40) unturned") << QRectF(10, 10, 100, 40) << 0.0 << QPointF(20, 60);
        QTest::newRow("quarter turn: centred under the lowest corner row") << QRectF(10, 10, 100, 40) << 90.0
                                                                           << QPointF(20, 90);
        QTest::newRow("turned 30 degrees: lowest corner right of the bar") << QRectF(0, 0, 200, 20) << 30.0
                                                                           << QPointF(100 + 86.60254037844386 - 5 - 80,
                                                                                      10 + 50 + 8.660254037844386 + 10);
    }

    void locationRectangle()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, rotation);
        QFETCH(QPointF, expected);
        DragGraphicBar bar;
        bar.init(80, 50);
        bar.show(true);
        QSignalSpy x(&bar, &DragGraphicBar::xChanged);
        bar.locationRectangle(rect.x(), rect.y(), rect.width(), rect.height(), rotation);
        QVERIFY(qAbs(bar.x() - expected.x()) < 1e-9);
        QVERIFY(qAbs(bar.y() - expected.y()) < 1e-9);
        QCOMPARE(x.count(), 1);
        bar.locationRectangle(rect.x(), rect.y(), rect.width(), rect.height(), rotation);
        QCOMPARE(x.count(), 1);
    }
};

QTEST_MAIN(tst_InkMenus)
#include "tst_InkMenus.moc"
