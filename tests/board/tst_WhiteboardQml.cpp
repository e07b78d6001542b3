#include "board/ink/DragLine.h"
#include "board/ink/DragRectangle.h"
#include "board/ink/InkItem.h"
#include "board/ink/InkManager.h"
#include "board/ink/InkPaintedItem.h"
#include "board/whiteboard/InkDBModel.h"
#include "board/whiteboard/InkOperationDBModel.h"
#include "board/whiteboard/Whiteboard_PageVModel.h"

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
        qmlRegisterType<Whiteboard_PageVModel>("Whiteboard_PageVModel", 1, 0, "Whiteboard_PageVModel");
        qmlRegisterType<InkManager>("InkManager", 1, 0, "InkManager");
        qmlRegisterType<InkPaintedItem>("InkPaintedItem", 1, 0, "InkPaintedItem");
        qmlRegisterType<DragRectangle>("DragRectangle", 1, 0, "DragRectangle");
        qmlRegisterType<DragLine>("DragLine", 1, 0, "DragLine");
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
