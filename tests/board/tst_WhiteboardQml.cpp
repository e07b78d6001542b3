#include "app/AppQmlTypes.h"
#include "board/ink/InkItem.h"
#include "board/ink/InkManager.h"
#include "board/ink/MenuEraser.h"
#include "board/ink/MenuPen.h"
#include "board/graphics/GraphicBasic.h"
#include "board/whiteboard/InkDBModel.h"
#include "board/whiteboard/InkOperationDBModel.h"
#include "board/whiteboard/Whiteboard_PageVModel.h"
#include "core/ThemeSingletons.h"

#include "RecordingWhiteboardActivities.h"
#include "SqliteCli.h"
#include "TestStore.h"

#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickView>
#include <QtTest>
#include "KestranelTestPaths.h"

namespace {

int redPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++count;
        }
    return count;
}

// Pixels near the colour (each channel within 40).
int pixelsNear(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40
                && qAbs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

} // namespace

// The whiteboard page in a real window: strokes drawn with the mouse are saved, and a new window
// on the same database shows them again.
class tst_WhiteboardQml : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestStore> store;

    std::unique_ptr<QQuickView> openPage()
    {
        Whiteboard_PageVModel::resetRenumbering();
        auto view = std::make_unique<QQuickView>();
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(900, 560);
        view->setSource(QUrl(QStringLiteral("qrc:/Whiteboard/Page/Whiteboard_Page.qml")));
        if (view->status() != QQuickView::Ready)
            qWarning() << view->errors();
        view->show();
        return view;
    }

    static Whiteboard_PageVModel *model(QQuickView &view)
    {
        return view.rootObject()->findChild<Whiteboard_PageVModel *>();
    }

    static void stroke(QQuickView &view, const QList<QPoint> &points)
    {
        QTest::mousePress(&view, Qt::LeftButton, {}, points.first());
        for (int i = 1; i < points.size(); ++i)
            QTest::mouseMove(&view, points.at(i));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, points.last());
    }

    static QObject *object(QQuickView &view, const char *name)
    {
        return view.rootObject()->findChild<QObject *>(QLatin1String(name));
    }
    // The items drawn under an item (its visual children, theirs and so on).
    static QList<QQuickItem *> drawnUnder(QQuickItem *item)
    {
        QList<QQuickItem *> all;
        for (QQuickItem *child : item->childItems())
            all << child << drawnUnder(child);
        return all;
    }
    // The first visible item under the object (a pop-up's or an item's) with the given text.
    static QQuickItem *itemWithText(QObject *under, const QString &text)
    {
        QList<QQuickItem *> items = under->findChildren<QQuickItem *>();
        for (QQuickItem *top : under->findChildren<QQuickItem *>())
            items << drawnUnder(top);
        for (QQuickItem *item : items) {
            if (item->isVisible() && item->property("text").toString() == text)
                return item;
        }
        return nullptr;
    }
    static QRectF sceneRect(QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    static void click(QQuickView &view, QQuickItem *item)
    {
        QVERIFY(item);
        QTest::mouseClick(&view, Qt::LeftButton, {}, sceneRect(item).center().toPoint());
    }
    // A press outside the pop-ups closes them: on the page number, which does nothing itself.
    static void closePopups(QQuickView &view)
    {
        click(view, view.rootObject()->findChild<QQuickItem *>(QStringLiteral("pageLabel")));
    }
    // Where a pop-up stands in the window.
    static QRectF popupRect(QObject *popup)
    {
        return QRectF(popup->property("x").toReal(), popup->property("y").toReal(), popup->property("width").toReal(),
                      popup->property("height").toReal());
    }
    // The picture dialog the page loads when the user asks for a background.
    static QObject *pictureDialog(QQuickView &view)
    {
        for (QQuickItem *item : view.rootObject()->findChildren<QQuickItem *>()) {
            if (qstrcmp(item->metaObject()->className(), "QQuickLoader") != 0)
                continue;
            QObject *loaded = item->property("item").value<QObject *>();
            if (loaded && loaded->metaObject()->indexOfSignal("chosen(QString)") >= 0)
                return loaded;
        }
        return nullptr;
    }

    static QImage grab(QQuickView &view, const char *name)
    {
        QTest::qWait(100);
        const QImage shot = view.grabWindow();
        shot.save(QStringLiteral(KESTRANEL_BINARY_DIR "/tst_WhiteboardQml_%1.png").arg(QLatin1String(name)));
        return shot;
    }

private slots:
    void initTestCase()
    {
        store = std::make_unique<TestStore>(QList<BaseDBModel *>{new InkDBModel, new InkOperationDBModel});
        registerAppQmlTypes();
        // The picture chooser opens in the user's folders, which the page singletons name.
        ThemeSingletons::registerTypes();
    }

    void drawSaveAndReopen()
    {
        {
            auto view = openPage();
            QCOMPARE(view->status(), QQuickView::Ready);
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
            Whiteboard_PageVModel *board = model(*view);
            QVERIFY(board);
            QVERIFY(board->waitForStore(20000));
            stroke(*view, {{80, 100}, {200, 140}, {320, 100}, {440, 160}});
            stroke(*view, {{80, 300}, {300, 260}, {520, 320}});
            stroke(*view, {{600, 80}, {700, 380}});
            board->ink()->undo();
            QCOMPARE(board->canvasEditCount(), 1);
            QTRY_COMPARE(view->rootObject()->findChild<QObject *>(QStringLiteral("pageLabel"))->property("text").toString(),
                         QStringLiteral("1 / 1 *"));
            const QImage edited = grab(*view, "edited");
            QVERIFY(redPixels(edited, QRect(60, 80, 400, 100)) > 500);
            QCOMPARE(redPixels(edited, QRect(620, 200, 60, 60)), 0);

            board->savePage();
            QVERIFY(board->waitForStore(20000));
            QCOMPARE(board->canvasEditCount(), 0);
        }
        QCOMPARE(sqliteRows(TestStore::databaseFile(),
                            QStringLiteral("select operationNumber, canceled from InkOperation order by operationNumber")),
                 (QStringList{"1|0", "2|0", "3|1"}));

        auto view = openPage();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        Whiteboard_PageVModel *board = model(*view);
        QVERIFY(board->waitForStore(20000));
        QCOMPARE(board->ink()->currentItem()->graphicCount(), 2);
        QImage shot = grab(*view, "reopened");
        QVERIFY(redPixels(shot, QRect(60, 80, 400, 100)) > 500);
        QVERIFY(redPixels(shot, QRect(60, 240, 480, 100)) > 500);
        QCOMPARE(redPixels(shot, QRect(620, 200, 60, 60)), 0);
        board->ink()->redo();
        shot = grab(*view, "redone");
        QVERIFY(redPixels(shot, QRect(620, 200, 60, 60)) > 100);
    }

    // The background picture, reached from the bar's "背景" pop-up: the picture chosen in its file
    // dialog lies under the ink, fitted to the sheet; "原始大小" shows it at its own size in the
    // middle; a picture that is gone when chosen again shows nothing; "清除背景" takes it away.
    void backgroundPicture()
    {
        QImage blue(200, 100, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        const QString file = store->home.filePath(QStringLiteral("background.png"));
        QVERIFY(blue.save(file));
        auto view = openPage();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        Whiteboard_PageVModel *board = model(*view);
        QVERIFY(board->waitForStore(20000));
        auto *sheet = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("sheet"));
        QVERIFY(sheet);
        const QRect area = sceneRect(sheet).toRect();
        QObject *popup = object(*view, "backgroundPopup");
        QVERIFY(popup);
        const QRectF window(0, 0, view->width(), view->height());
        const auto choose = [&](const QString &path) {
            click(*view, view->rootObject()->findChild<QQuickItem *>(QStringLiteral("backgroundButton")));
            QTRY_VERIFY(popup->property("opened").toBool());
            QVERIFY(window.contains(popupRect(popup)));
            click(*view, view->rootObject()->findChild<QQuickItem *>(QStringLiteral("backgroundPick")));
            QTRY_VERIFY(!popup->property("opened").toBool());
            QObject *dialog = nullptr;
            QTRY_VERIFY((dialog = pictureDialog(*view)) != nullptr);
            // What the dialog hands on when the user accepts a file.
            QVERIFY(QMetaObject::invokeMethod(dialog, "chosen", Q_ARG(QString, QUrl::fromLocalFile(path).toString())));
            QTRY_VERIFY(!pictureDialog(*view));
        };

        choose(file);
        QCOMPARE(board->imagePath(), file);
        QVERIFY(board->imageExist());
        // Fitted (the default): the 2:1 picture spans the sheet's width, white bands above and below.
        QImage shot = grab(*view, "background-fit");
        const QPoint middle = area.center();
        QCOMPARE(pixelsNear(shot, QRect(area.left() + 10, middle.y() - 20, 40, 40), Qt::blue), 1600);
        QCOMPARE(pixelsNear(shot, QRect(area.left() + 10, area.top() + 2, 40, 10), Qt::blue), 0);

        // "原始大小": the picture's own 200 x 100 in the middle of the sheet.
        click(*view, view->rootObject()->findChild<QQuickItem *>(QStringLiteral("backgroundButton")));
        QTRY_VERIFY(popup->property("opened").toBool());
        auto *fillMode = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("backgroundFillMode"));
        click(*view, fillMode);
        QQuickItem *original = nullptr;
        QTRY_VERIFY((original = itemWithText(fillMode, QStringLiteral("原始大小"))) != nullptr);
        click(*view, original);
        QTRY_COMPARE(board->imageFillMode(), 6);
        closePopups(*view);
        QTRY_VERIFY(!popup->property("opened").toBool());
        shot = grab(*view, "background-original");
        // (The page's ink, from the tests before, crosses it.)
        QVERIFY(pixelsNear(shot, QRect(middle.x() - 90, middle.y() - 40, 180, 80), Qt::blue) > 180 * 80 * 9 / 10);
        QCOMPARE(pixelsNear(shot, QRect(middle.x() - 160, middle.y() - 40, 40, 80), Qt::blue), 0);

        // A picture that is gone by the time it is chosen shows nothing.
        choose(store->home.filePath(QStringLiteral("gone.png")));
        QTRY_VERIFY(!board->imageExist());
        shot = grab(*view, "background-gone");
        QCOMPARE(pixelsNear(shot, area, Qt::blue), 0);

        // Chosen again and cleared.
        choose(file);
        QTRY_VERIFY(board->imageExist());
        QVERIFY(pixelsNear(grab(*view, "background-again"), area, Qt::blue) > 200 * 100 * 9 / 10);
        click(*view, view->rootObject()->findChild<QQuickItem *>(QStringLiteral("backgroundButton")));
        QTRY_VERIFY(popup->property("opened").toBool());
        click(*view, view->rootObject()->findChild<QQuickItem *>(QStringLiteral("backgroundClear")));
        QTRY_VERIFY(board->imagePath().isEmpty());
        closePopups(*view);
        QCOMPARE(pixelsNear(grab(*view, "background-cleared"), area, Qt::blue), 0);
    }

    // The ink tools' pop-ups from the bar: a tool's button opens its menu above the bar, inside the
    // window (in place of another tool's open one); "选择" closes it and draws nothing. A colour
    // picked in the pen's menu draws the next stroke, a shape picked in the shape's menu is what
    // the shape tool draws.
    void toolPopups()
    {
        auto view = openPage();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        Whiteboard_PageVModel *board = model(*view);
        QVERIFY(board->waitForStore(20000));
        InkManager *ink = board->ink();
        QObject *popup = object(*view, "toolPopup");
        auto *bar = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("pageBar"));
        QVERIFY(popup && bar);
        const auto tool = [&](const char *name) {
            click(*view, view->rootObject()->findChild<QQuickItem *>(QLatin1String(name)));
        };
        const auto shows = [&](const char *menu) {
            auto *item = view->rootObject()->findChild<QQuickItem *>(QLatin1String(menu));
            return popup->property("opened").toBool() && item && item->isVisible();
        };
        const auto placed = [&] {
            const QRectF at = popupRect(popup);
            return QRectF(0, 0, view->width(), view->height()).contains(at) && at.bottom() <= bar->y();
        };

        // The pen's menu: a colour picked there draws the next stroke.
        tool("penTool");
        QTRY_VERIFY(shows("penMenu"));
        QTRY_VERIFY(placed());
        auto *palette = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("penMenu"))
                            ->findChild<QQuickItem *>(QStringLiteral("palette"));
        QVERIFY(palette);
        QQuickItem *swatch = nullptr;
        for (QQuickItem *item : drawnUnder(palette)) {
            if (item->width() == 22 && item->property("color").value<QColor>() == QColor(QStringLiteral("#00a2e8")))
                swatch = item;
        }
        click(*view, swatch);
        QCOMPARE(ink->menuPen()->penColor(), QStringLiteral("#00a2e8"));
        closePopups(*view);
        QTRY_VERIFY(!popup->property("opened").toBool());
        stroke(*view, {{80, 100}, {200, 140}, {320, 100}});
        QVERIFY(pixelsNear(grab(*view, "pen-colour"), QRect(60, 80, 280, 80), QColor(QStringLiteral("#00a2e8"))) > 300);

        // The shape's menu opens on the shape tool; the ellipse picked there is drawn.
        tool("shapeTool");
        QTRY_VERIFY(shows("shapeMenu"));
        QTRY_VERIFY(placed());
        QCOMPARE(ink->graphicType(), 6);
        click(*view, itemWithText(popup, QStringLiteral("椭圆")));
        QCOMPARE(ink->graphicType(), 8);
        closePopups(*view);
        QTRY_VERIFY(!popup->property("opened").toBool());
        const int drawn = ink->currentItem()->graphicCount();
        stroke(*view, {{420, 120}, {520, 200}, {600, 260}});
        QCOMPARE(ink->currentItem()->graphicCount(), drawn + 1);
        QCOMPARE(int(ink->currentItem()->graphics().last()->graphicType), 8);

        // With the shape's menu open, another tool's button shows that tool's menu in its place.
        tool("shapeTool");
        QTRY_VERIFY(shows("shapeMenu"));
        tool("eraserTool");
        QTRY_VERIFY(shows("eraserMenu"));
        QTRY_VERIFY(placed());
        QVERIFY(ink->menuEraser()->isEraser());
        tool("mosaicTool");
        QTRY_VERIFY(shows("mosaicMenu"));
        QTRY_VERIFY(placed());
        QVERIFY(!ink->menuEraser()->isEraser());
        QCOMPARE(ink->graphicType(), 10);

        // "选择" closes the open menu and draws nothing.
        tool("selectTool");
        QTRY_VERIFY(!popup->property("opened").toBool());
        QCOMPARE(ink->graphicType(), 0);
        const int before = ink->currentItem()->graphicCount();
        stroke(*view, {{100, 400}, {300, 420}});
        QCOMPARE(ink->currentItem()->graphicCount(), before);
    }

    // A cut of the page goes to a file and, while a session runs, opens a round or goes to the
    // seats; with no session the rounds do nothing and the file is only saved.
    void picturesHandedOver()
    {
        RecordingWhiteboardActivities activities;
        Whiteboard_PageVModel::setHostActivities(&activities);
        auto view = openPage();
        Whiteboard_PageVModel::setHostActivities(nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        Whiteboard_PageVModel *board = model(*view);
        QVERIFY(board->waitForStore(20000));
        stroke(*view, {{100, 100}, {300, 100}});
        auto *sheet = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("sheet"));
        QSharedPointer<QQuickItemGrabResult> grabbed = sheet->grabToImage();
        QVERIFY(grabbed);
        QSignalSpy ready(grabbed.data(), &QQuickItemGrabResult::ready);
        QVERIFY(ready.wait(5000));

        const QString file = store->home.filePath(QStringLiteral("cut.png"));
        board->vote(grabbed.data(), 50, 350, 50, 150);
        board->saveImage(grabbed.data(), 50, 350, 50, 150, QStringLiteral("file:///") + file, true);
        QCOMPARE(activities.calls, QStringList());
        QImage cut(file);
        QCOMPARE(cut.size(), QSize(300, 100));
        QVERIFY(redPixels(cut, cut.rect()) > 500);

        activities.running = true;
        board->saveImage(grabbed.data(), 50, 350, 50, 150, file, true);
        board->responder(grabbed.data(), 0, 400, 0, 200);
        board->vote(grabbed.data(), 0, 400, 0, 200);
        board->trueOfFalse(grabbed.data(), 0, 400, 0, 200);
        QCOMPARE(activities.calls.size(), 4);
        QCOMPARE(activities.calls.at(0), QStringLiteral("distribute ") + file);
        QStringList pictures;
        for (int i = 1; i < 4; ++i) {
            const QString path = activities.calls.at(i).section(QLatin1Char(' '), 1);
            QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("Whiteboard_")), qPrintable(path));
            QVERIFY(path.endsWith(QStringLiteral(".jpg")));
            QCOMPARE(QImage(path).size(), QSize(400, 200));
            pictures << path;
        }
        QCOMPARE(activities.calls.at(1).section(QLatin1Char(' '), 0, 0), QStringLiteral("responder"));
        // Each round gets a picture of its own.
        pictures.removeDuplicates();
        QCOMPARE(pictures.size(), 3);
    }
};

QTEST_MAIN(tst_WhiteboardQml)
#include "tst_WhiteboardQml.moc"
