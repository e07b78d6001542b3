#include "board/graphics/GraphicStroke.h"
#include "board/ink/DragLine.h"
#include "board/ink/DragRectangle.h"
#include "board/ink/InkItem.h"
#include "board/ink/InkManager.h"
#include "board/ink/InkPaintedItem.h"

#include <QQmlContext>
#include <QQuickView>
#include <QtTest>
#include "KestranelTestPaths.h"

namespace {

// Pixels close to the pen's red (#ed1c24).
int redPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++count;
        }
    }
    return count;
}

} // namespace

// A page of ink in a real window at scale 2, drawn with mouse events and looked at in the
// grabbed picture.
class tst_InkSurfaceQml : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQuickView> view;
    std::unique_ptr<InkManager> ink;
    InkPaintedItem *surface = nullptr;

    QImage grab(const char *name)
    {
        QTest::qWait(50);
        const QImage shot = view->grabWindow();
        shot.save(QStringLiteral(KESTRANEL_BINARY_DIR "/tst_InkSurfaceQml_%1.png").arg(QLatin1String(name)));
        return shot;
    }

    void stroke(const QList<QPoint> &points)
    {
        QTest::mousePress(view.get(), Qt::LeftButton, {}, points.first());
        for (int i = 1; i < points.size(); ++i)
            QTest::mouseMove(view.get(), points.at(i));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, points.last());
    }

private slots:
    void initTestCase()
    {
        qmlRegisterType<InkManager>("InkManager", 1, 0, "InkManager");
        qmlRegisterType<InkPaintedItem>("InkPaintedItem", 1, 0, "InkPaintedItem");
        qmlRegisterType<DragRectangle>("DragRectangle", 1, 0, "DragRectangle");
        qmlRegisterType<DragLine>("DragLine", 1, 0, "DragLine");
    }

    void init()
    {
        ink = std::make_unique<InkManager>();
        ink->inkTestAdd();
        view = std::make_unique<QQuickView>();
        view->rootContext()->setContextProperty(QStringLiteral("pageInk"), ink.get());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl(QStringLiteral("qrc:/Draw/InkDrag/InkCanvas.qml")));
        QCOMPARE(view->status(), QQuickView::Ready);
        view->rootObject()->setProperty("ink", QVariant::fromValue(ink.get()));
        view->rootObject()->setProperty("inkScale", 2.0);
        view->resize(400, 300);
        view->setColor(Qt::white);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        surface = view->rootObject()->findChild<InkPaintedItem *>(QStringLiteral("surface"));
        QVERIFY(surface);
        surface->init(ink.get());
        QCOMPARE(surface->inkScale(), 2.0);
    }

    void cleanup()
    {
        surface = nullptr;
        view.reset();
        ink.reset();
    }

    // A horizontal stroke from window x 40 to 240 at y 60: ink points are halved, and the
    // picture shows a band twice the pen's width (6) across the dragged span, nothing beside.
    void strokeAtScaleTwo()
    {
        stroke({{40, 60}, {80, 60}, {120, 60}, {160, 60}, {200, 60}, {240, 60}});
        InkItem *layer = ink->layers().first();
        QCOMPARE(layer->graphicCount(), 1);
        auto *drawn = static_cast<GraphicStroke *>(layer->graphics().first());
        QCOMPARE(drawn->points().first(), QPointF(20, 30));
        QCOMPARE(drawn->points().last(), QPointF(120, 30));

        const QImage shot = grab("stroke");
        const int column = redPixels(shot, QRect(140, 0, 1, 300));
        QVERIFY2(column >= 11 && column <= 13, qPrintable(QString::number(column)));
        const int band = redPixels(shot, QRect(0, 40, 400, 40));
        QVERIFY2(band > 200 * 11 && band < 212 * 13, qPrintable(QString::number(band)));
        QCOMPARE(redPixels(shot, QRect(0, 100, 400, 200)), 0);
    }

    // A second stroke joins the first on screen (the finished one from the kept picture), undo
    // takes the newest away again, and a pen tap leaves no mark.
    void strokesThenUndo()
    {
        stroke({{40, 60}, {240, 60}});
        stroke({{40, 200}, {240, 200}});
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(300, 260));
        QImage shot = grab("two");
        const int first = redPixels(shot, QRect(0, 40, 400, 40));
        const int second = redPixels(shot, QRect(0, 180, 400, 40));
        QVERIFY2(first > 2000 && second > 2000, qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
        QCOMPARE(redPixels(shot, QRect(280, 240, 40, 40)), 0);
        QCOMPARE(ink->layers().first()->graphicCount(), 2);

        ink->undo();
        shot = grab("undone");
        QCOMPARE(redPixels(shot, QRect(0, 40, 400, 40)), first);
        QCOMPARE(redPixels(shot, QRect(0, 180, 400, 40)), 0);
    }

    // With the selection tool a click on a drawn rectangle selects it and shows its frame.
    void selectShowsFrame()
    {
        ink->menuShape()->setShapeDrawAndReselect(false);
        ink->setGraphicType(6);
        stroke({{100, 100}, {200, 160}, {300, 220}});
        ink->setGraphicType(0);
        ink->cancelSelect();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(101, 101));
        QCOMPARE(ink->selectedItemIndex(), 0);
        QVERIFY(ink->dragRectangle()->displayed());
        QCOMPARE(ink->dragRectangle()->x(), 50.0);
        const QImage shot = grab("selected");
        // The frame's corner dot covers the shape's red corner, in item pixels.
        const QColor dot = shot.pixelColor(100, 100);
        QCOMPARE(dot, QColor(Qt::white));
    }
};

QTEST_MAIN(tst_InkSurfaceQml)
#include "tst_InkSurfaceQml.moc"
