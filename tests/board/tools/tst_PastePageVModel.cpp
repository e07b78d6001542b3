#include "ScreenToolFixture.h"
#include "TestStore.h"
#include "board/tools/Paste_PageVModel.h"
#include "board/tools/ScreenShotModule.h"
#include "core/DictImageProvider.h"
#include "core/QHotkeyFilter.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <cmath>

using namespace ScreenToolFixture;

// The paste window's geometry under zoom, resize and quarter turns, the ink bar's place, and the
// exported picture, on a window made by the real module from a 200 x 100 selection at (300, 400).
class tst_PastePageVModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestStore> m_store;
    QTemporaryDir m_dir;

    struct Rig
    {
        QQmlEngine engine;
        DictImageProvider *provider = new DictImageProvider;
        std::unique_ptr<ScreenShotModule> module;
        Paste_PageVModel page;
        QWindow *window = nullptr;
        QObject selection;
        Rig(const QString &url, const QRect &rect)
        {
            engine.addImageProvider(QStringLiteral("screenshot"), provider);
            module = std::make_unique<ScreenShotModule>(url, url, provider, nullptr);
            module->setEngine(&engine);
            module->setScreenGrab([] { return solid(1200, 900, Qt::white); });
            module->display();
            selection.setProperty("x", rect.x());
            selection.setProperty("y", rect.y());
            selection.setProperty("width", rect.width());
            selection.setProperty("height", rect.height());
            module->setRectangle(QVariant::fromValue(&selection));
            module->paste();
            page.setModule(module.get());
            page.componentLoad();
            window = module->window(page.imageKey());
        }
        ~Rig() { module->closeAllWindows(); }
        QRectF picture() const
        {
            return QRectF(window->x() + page.leftMargin(), window->y() + page.topMargin(),
                          window->width() - page.leftMargin() - page.rightMargin(),
                          window->height() - page.topMargin() - page.bottomMargin());
        }
    };
    std::unique_ptr<Rig> rig(const QRect &rect = QRect(300, 400, 200, 100))
    {
        return std::make_unique<Rig>(windowFile(m_dir, QStringLiteral("Paste")), rect);
    }

private slots:
    void initTestCase() { m_store = std::make_unique<TestStore>(QList<BaseDBModel *>()); }

    void opening()
    {
        auto r = rig();
        QVERIFY(r->window);
        QCOMPARE(QRect(r->page.pasteX(), r->page.pasteY(), r->page.pasteWidth(), r->page.pasteHeight()),
                 QRect(300, 400, 200, 100));
        QCOMPARE(r->page.leftMargin(), 15.0);
        QCOMPARE(r->page.bottomMargin(), 15.0);
        QVERIFY(r->page.shadowDisplayed());
        QCOMPARE(r->window->geometry(), QRect(285, 385, 230, 130));
        QCOMPARE(r->page.ink()->layerCount(), 1);
        QCOMPARE(r->module->pastingId(), 0);
    }

    // Zooming keeps the picture point under the pointer in place; the window is the picture plus
    // the 15-pixel margins rounded up to whole pixels.
    void zoom_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("window");
        QTest::newRow("in") << QList<int>{1} << 1.1 << QSize(250, 140);
        QTest::newRow("in twice") << QList<int>{1, 1} << 1.2 << QSize(270, 150);
        QTest::newRow("out stops at 0.1") << QList<int>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1} << 0.1
                                          << QSize(50, 40);
        QTest::newRow("reset") << QList<int>{1, 1, 0} << 1.0 << QSize(230, 130);
    }
    void zoom()
    {
        QFETCH(QList<int>, steps);
        QFETCH(double, scale);
        QFETCH(QSize, window);
        auto r = rig();
        const QPointF pointer(50, 20); // from the picture's top-left corner
        for (int step : steps) {
            const QRectF before = r->picture();
            const QPointF fixed = before.topLeft() + pointer;
            const double relX = pointer.x() / before.width();
            r->page.winScale(step, pointer.x(), pointer.y());
            const QRectF after = r->picture();
            QVERIFY(qAbs(after.left() + relX * after.width() - fixed.x()) < 1e-6);
        }
        QVERIFY(qFuzzyCompare(r->page.scale(), scale));
        QCOMPARE(r->window->size(), window);
        QVERIFY(qAbs(r->picture().width() - 200 * scale) < 1e-6);
        QCOMPARE(r->page.markMode(), 1);
    }

    // Dragging an edge: the opposite edge stays, the scale is taken in whole percents from the
    // dragged size, a negative size counts as the minimum before the minimum-size rule.
    void resize_data()
    {
        QTest::addColumn<int>("kind"); // 1 left, 2 right, 3 top, 4 bottom, 5 top-left corner
        QTest::addColumn<QPointF>("move");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("kept"); // the picture edges that stay
        QTest::newRow("right to 150") << 2 << QPointF(-50, 0) << 0.75 << "left top";
        QTest::newRow("left to 150") << 1 << QPointF(50, 0) << 0.75 << "right top";
        QTest::newRow("bottom to 150") << 4 << QPointF(0, 50) << 1.5 << "left top";
        QTest::newRow("top to 50") << 3 << QPointF(0, 50) << 0.5 << "left bottom";
        QTest::newRow("corner to 100 x 80") << 5 << QPointF(100, 20) << 0.5 << "right bottom";
        QTest::newRow("right past the left edge") << 2 << QPointF(-400, 0) << 0.1 << "left top";
    }
    void resize()
    {
        QFETCH(int, kind);
        QFETCH(QPointF, move);
        QFETCH(double, scale);
        QFETCH(QString, kept);
        auto r = rig();
        const QRectF before = r->picture();
        const QPointF press(600, 600);
        const QPointF to = press + move;
        auto send = [&](const QPointF &at, int count) {
            if (kind <= 2)
                r->page.resizeHorizontal(kind == 1, at.x(), count);
            else if (kind <= 4)
                r->page.resizeVertical(kind == 3, at.y(), count);
            else
                r->page.resizeDiag(true, true, at.x(), at.y(), count);
        };
        send(press, 0);
        QVERIFY(r->page.inkBarHide());
        send(to, 1);
        send(to, -1);
        QVERIFY(!r->page.inkBarHide());
        QVERIFY(qFuzzyCompare(r->page.scale(), scale));
        const QRectF after = r->picture();
        QVERIFY(qAbs(after.width() - 200 * scale) < 1e-6);
        QVERIFY(qAbs(after.height() - 100 * scale) < 1e-6);
        QCOMPARE(r->window->width(), int(std::ceil(200 * scale + 30 - 1e-6)));
        if (kept.contains("left"))
            QCOMPARE(after.left(), before.left());
        if (kept.contains("right"))
            QCOMPARE(after.right(), before.right());
        if (kept.contains("top"))
            QCOMPARE(after.top(), before.top());
        if (kept.contains("bottom"))
            QCOMPARE(after.bottom(), before.bottom());
    }

    // A quarter turn swaps the window's sides around the picture's centre; a half turn keeps it.
    void rotate()
    {
        auto r = rig();
        r->page.winScale(1, 0, 0); // 220 x 110
        const QRectF before = r->picture();
        const QRect window = r->window->geometry();
        r->page.rotateImage(1);
        QCOMPARE(r->page.imageRotateType(), 1);
        const QRectF turned = r->picture();
        QVERIFY(qAbs(turned.width() - before.height()) < 1e-6);
        QVERIFY(qAbs(turned.height() - before.width()) < 1e-6);
        QVERIFY(qAbs(turned.center().x() - before.center().x()) < 1e-6);
        QVERIFY(qAbs(turned.center().y() - before.center().y()) < 1e-6);
        QCOMPARE(r->window->size(), QSize(int(std::ceil(before.height() + 30 - 1e-6)), int(std::ceil(before.width() + 30 - 1e-6))));

        r->page.rotateImage(3);
        QCOMPARE(r->window->size(), QSize(int(std::ceil(before.height() + 30 - 1e-6)), int(std::ceil(before.width() + 30 - 1e-6))));
        r->page.rotateImage(4);
        QCOMPARE(r->window->size(), window.size());
    }

    // The ink bar goes below the picture, above it when the window reaches below the screen, and
    // against the screen's right edge when it would pass it; without a gesture nothing moves.
    void inkBarPlace()
    {
        const QSize screen = QGuiApplication::primaryScreen()->availableSize();
        auto r = rig(QRect(100, 100, 200, 100));
        r->page.setInkBarMaxWidth(120);
        QSignalSpy moved(&r->page, &Paste_PageVModel::inkBarXChanged);
        r->page.winCompleted();
        QCOMPARE(moved.count(), 0);
        r->page.winCompleted(true);
        QVERIFY(!r->page.inkBarHide());
        QVERIFY(!r->page.inkBarTop());
        QVERIFY(!r->page.inkBarRight());
        QCOMPARE(r->page.inkBarY(), 85 + 130 - 15);
        QCOMPARE(r->page.inkBarX(), 85 + 230 - 15 - 120);

        r->page.winMove(screen.width() - 150, screen.height() - 150);
        r->page.winCompleted();
        QVERIFY(r->page.inkBarTop());
        QCOMPARE(r->page.inkBarY(), r->window->y() + 15 - 3 * 35 - 2 * 10);
        QVERIFY(r->page.inkBarRight());
        QCOMPARE(r->page.inkBarX(), screen.width() - 120);
    }

    // Copy and save turn the picture first and paint the ink on the turned picture, where the ink
    // was drawn on screen.
    void exportedTurnsBeforeInk()
    {
        auto r = rig(QRect(0, 0, 40, 20));
        QImage loaded(40, 20, QImage::Format_RGB32);
        loaded.fill(Qt::white);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 10; ++x)
                loaded.setPixelColor(x, y, Qt::blue); // the left quarter is blue
        r->page.rotateImage(1); // turned: 20 wide, 40 high, the blue part at the top
        drawStroke(*r->page.ink(), QPointF(2, 30), QPointF(18, 30), QStringLiteral("#ff0000"), 4);
        const QImage picture = r->page.exported(loaded, true);
        QCOMPARE(picture.size(), QSize(20, 40));
        QCOMPARE(countColour(picture, QRect(0, 0, 20, 10), Qt::blue), 200);
        QVERIFY(countColour(picture, QRect(4, 29, 12, 2), Qt::red) >= 20);
        QCOMPARE(countColour(picture, QRect(0, 12, 20, 10), Qt::white), 200);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("paste.png"));
        QImage fromFile;
        QVERIFY(r->page.exported(loaded, true).save(path));
        QVERIFY(fromFile.load(path));
        QCOMPARE(fromFile.size(), QSize(20, 40));
    }

    void saveName()
    {
        Paste_PageVModel page;
        QVERIFY(QRegularExpression(QStringLiteral("^Paste_\\d{4}(_\\d{2}){5}_\\d{3}\\.png$"))
                    .match(page.generateSaveName())
                    .hasMatch());
    }
};

QTEST_MAIN(tst_PastePageVModel)
#include "tst_PastePageVModel.moc"
