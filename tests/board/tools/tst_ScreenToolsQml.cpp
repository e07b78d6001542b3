#include "app/AppQmlTypes.h"
#include "ScreenToolFixture.h"
#include "TestStore.h"
#include "XRootPainter.h"
#include "board/tools/Paste_PageVModel.h"
#include "board/tools/PostilModule.h"
#include "board/tools/Postil_PageVModel.h"
#include "board/tools/ScreenShotModule.h"
#include "board/tools/ScreenShot_PageVModel.h"
#include "core/ThemeSingletons.h"
#include "core/DictImageProvider.h"
#include "core/ImagePaintedItem.h"
#include "core/Notice_Floating.h"
#include "core/QHotkeyFilter.h"
#include "core/QmlSingleton.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

using namespace ScreenToolFixture;

// The screen tools' real windows and pages on an X server whose root window shows one known
// colour: the snip hot key pressed through the server, the selection copied to the clipboard, the
// paste window zoomed and turned, and the annotation window. KESTRANEL_SHOTS names a folder that
// receives the pictures for a person to look at.
class tst_ScreenToolsQml : public QObject
{
    Q_OBJECT

    const QColor m_root = QColor(0x33, 0x66, 0xcc);
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<QHotkeyFilter> m_hotkeys;
    QQmlEngine *m_engine = nullptr;
    DictImageProvider *m_shotImages = new DictImageProvider;
    DictImageProvider *m_postilImages = new DictImageProvider;
    std::unique_ptr<ScreenShotModule> m_shot;
    std::unique_ptr<PostilModule> m_postil;
    Notice_Floating m_notice;
    QTemporaryDir m_files;

    static void keep(const QImage &picture, const QString &name)
    {
        const QString folder = qEnvironmentVariable("KESTRANEL_SHOTS");
        if (!folder.isEmpty())
            picture.convertToFormat(QImage::Format_RGB32).save(QDir(folder).filePath(name));
    }
    template<typename T>
    static T *child(QWindow *window, const char *name)
    {
        return window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    static QQuickItem *selectionOf(QWindow *window)
    {
        return child<QQuickItem>(window, "selection");
    }
    static void select(QQuickItem *box, const QRect &rect)
    {
        box->setX(rect.x());
        box->setY(rect.y());
        box->setWidth(rect.width());
        box->setHeight(rect.height());
    }

private slots:
    void initTestCase()
    {
        m_store = std::make_unique<TestStore>(QList<BaseDBModel *>());
        XRootPainter root;
        QVERIFY(root.isReady());
        root.setBackground(m_root);

        registerAppQmlTypes();
        // The page shows the tools' notices in the program's theme.
        ThemeSingletons::registerTypes();

        m_hotkeys = std::make_unique<QHotkeyFilter>();
        qApp->installNativeEventFilter(m_hotkeys.get());
        m_engine = new QQmlEngine(this);
        m_engine->addImageProvider(QStringLiteral("screenshot"), m_shotImages);
        m_engine->addImageProvider(QStringLiteral("postil"), m_postilImages);
        m_shot = std::make_unique<ScreenShotModule>(QStringLiteral("qrc:///ScreenTool/Win/ScreenshotWin.qml"),
                                                    QStringLiteral("qrc:///ScreenTool/Win/PasteWin.qml"),
                                                    m_shotImages, m_hotkeys.get());
        m_shot->setEngine(m_engine);
        m_shot->setNotice(&m_notice);
        m_postil = std::make_unique<PostilModule>(QStringLiteral("qrc:///ScreenTool/Win/PostilWin.qml"), m_postilImages);
        m_postil->setEngine(m_engine);
        m_postil->setNotice(&m_notice);
        registerQmlSingleton("ScreenShotModule", m_shot.get());
        registerQmlSingleton("PostilModule", m_postil.get());
    }
    void cleanupTestCase()
    {
        m_shot->closeAllWindows();
        if (m_postil->postilWindow())
            m_postil->postilWindow()->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_shot.reset();
        m_postil.reset();
        delete m_engine;
        m_engine = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qApp->removeNativeEventFilter(m_hotkeys.get());
    }

    // The stored snip key, pressed on the X server, opens the screenshot window over the whole
    // screen; a selection with ink on it goes to the clipboard as a picture of its size.
    void hotkeyCaptureAndCopy()
    {
        {
            QSettings settings(TestStore::settingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("SnipPaste/SnipKey"), QStringLiteral("65")); // A
            settings.setValue(QStringLiteral("SnipPaste/SnipModifiers"), QStringLiteral("3")); // Ctrl+Alt
        }
        m_shot->registerHotkeys();
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+a")});
        QTRY_VERIFY_WITH_TIMEOUT(m_shot->screenshotId() > 0, 5000);
        const int id = m_shot->screenshotId();
        auto *window = qobject_cast<QQuickWindow *>(m_shot->window(id));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window->geometry(), QRect(screen.topLeft(), screen.size() + QSize(1, 1)));
        const QImage capture = m_shot->pixmap(id)->toImage();
        QCOMPARE(capture.size(), screen.size());
        QCOMPARE(countColour(capture, QRect(0, 0, 50, 50), m_root), 2500);
        QCOMPARE(qAlpha(capture.pixel(10, 10)), 255);

        auto *vm = child<ScreenShot_PageVModel>(window, "screenShotVModel");
        QVERIFY(vm);
        QCOMPARE(vm->imageKey(), id);
        QCOMPARE(QSize(vm->shotWidth(), vm->shotHeight()), screen.size());
        QCOMPARE(m_shot->ink(), vm->ink());
        drawStroke(*vm->ink(), QPointF(150, 200), QPointF(350, 200), QStringLiteral("#ff0000"), 10);
        select(selectionOf(window), QRect(100, 150, 300, 120));
        // The window shows the frozen screen under the ink.
        auto *shot = child<QQuickItem>(window, "shot");
        QVERIFY(shot);
        QTRY_COMPARE(shot->property("status").toInt(), 1); // ready
        QTRY_COMPARE(window->grabWindow().pixelColor(20, 20), m_root);
        keep(window->grabWindow(), QStringLiteral("screenshot-window.png"));

        QVERIFY(vm->copy(100, 400, 150, 270));
        QTRY_VERIFY(!m_shot->window(id));
        const QImage copied = QGuiApplication::clipboard()->image();
        keep(copied, QStringLiteral("clipboard.png"));
        QCOMPARE(copied.size(), QSize(300, 120));
        QCOMPARE(countColour(copied, QRect(0, 0, 300, 40), m_root), 300 * 40);
        QVERIFY(countColour(copied, QRect(60, 47, 180, 6), Qt::red) >= 180 * 6 - 20);
        // Other programs are offered the picture as PNG.
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(copied.save(&buffer, "PNG"));
        }
        QVERIFY(png.startsWith("\x89PNG"));
    }

    // A selection below the minimum size is refused with a notice: nothing is copied or saved and
    // the window stays open.
    void emptySelectionRefused()
    {
        m_shot->display();
        const int id = m_shot->screenshotId();
        QWindow *window = m_shot->window(id);
        auto *vm = child<ScreenShot_PageVModel>(window, "screenShotVModel");
        QVERIFY(vm);
        QSignalSpy notices(&m_notice, &Notice_Floating::notify);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const QString path = m_files.filePath(QStringLiteral("empty.png"));
        QVERIFY(!vm->copy(100, 100, 50, 50));
        QVERIFY(!vm->save(100, 105, 50, 80, QStringLiteral("file://") + path));
        QCOMPARE(notices.count(), 2);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(m_shot->window(id), window);
        m_shot->closeWindow(id);
    }

    // Paste turns the selection into a floating window with a 15-pixel margin; one step of zoom
    // and a quarter turn later the window has grown by a tenth and swapped its sides around the
    // picture's centre.
    void pasteZoomAndTurn()
    {
        m_shot->display();
        const int id = m_shot->screenshotId();
        QWindow *shotWindow = m_shot->window(id);
        auto *shotVm = child<ScreenShot_PageVModel>(shotWindow, "screenShotVModel");
        drawStroke(*shotVm->ink(), QPointF(220, 160), QPointF(380, 160), QStringLiteral("#00ff00"), 8);
        select(selectionOf(shotWindow), QRect(200, 100, 200, 100));
        m_shot->paste();
        auto *window = qobject_cast<QQuickWindow *>(m_shot->window(id));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->geometry(), QRect(185, 85, 230, 130));
        auto *vm = child<Paste_PageVModel>(window, "pasteVModel");
        QVERIFY(vm);
        QCOMPARE(vm->imageKey(), id);

        vm->winScale(1, 0, 0); // the picture's top-left corner stays
        QCOMPARE(window->geometry(), QRect(185, 85, 250, 140));
        vm->rotateImage(1);
        // 220 x 110 around the centre (310, 155): 110 x 220 from (255, 45).
        QCOMPARE(window->geometry(), QRect(240, 30, 140, 250));
        QCOMPARE(vm->leftMargin(), 15.0);
        QCOMPARE(vm->topMargin(), 15.0);
        QTRY_COMPARE(window->contentItem()->size(), QSizeF(140, 250));
        const QImage shown = window->grabWindow();
        keep(shown, QStringLiteral("paste-window.png"));

        auto *picture = child<ImagePaintedItem>(window, "pastePicture");
        QVERIFY(picture);
        const QString path = m_files.filePath(QStringLiteral("paste.png"));
        QVERIFY(vm->saveAs(picture, nullptr, QStringLiteral("file://") + path));
        const QImage saved(path);
        QCOMPARE(saved.size(), QSize(100, 200)); // turned, at the picture's own scale
        // The ink of the screenshot page went into the picture: green in the turned column.
        QVERIFY(countColour(saved, QRect(36, 20, 8, 160), Qt::green) > 600);
        keep(saved, QStringLiteral("paste-saved.png"));
        m_shot->closeWindow(id);
        QTRY_COMPARE(m_shot->windowCount(), 0);
    }

    // Annotation covers the screen with one pixel to spare on every side; a region cut from its
    // snip carries the ink, and an empty region is refused with a notice and no file.
    void annotation()
    {
        m_postil->display();
        auto *window = m_postil->postilWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QCOMPARE(window->geometry(), QRect(QPoint(-1, -1), screen + QSize(2, 2)));
        QCOMPARE(m_postil->ink()->layerCount(), 1);
        drawStroke(*m_postil->ink(), QPointF(40, 60), QPointF(160, 60), QStringLiteral("#ff0000"), 10);

        m_postil->snipEnter();
        QVERIFY(m_postil->imageKey() > 0);
        QVERIFY(window->isVisible());
        keep(m_postil->pixmap(m_postil->imageKey())->toImage(), QStringLiteral("annotation-snip.png"));
        auto *vm = child<Postil_PageVModel>(window, "postilVModel");
        QVERIFY(vm);
        QTRY_VERIFY(!window->grabWindow().isNull());
        keep(window->grabWindow(), QStringLiteral("annotation-window.png"));

        QSignalSpy notices(&m_notice, &Notice_Floating::notify);
        const QString empty = m_files.filePath(QStringLiteral("Postil_empty.jpg"));
        QVERIFY(!vm->save(50, 50, 40, 90, QStringLiteral("file://") + empty));
        QCOMPARE(notices.count(), 1);
        QVERIFY(!QFileInfo::exists(empty));
        QVERIFY(m_postil->postilWindow());

        const QString path = m_files.filePath(QStringLiteral("Postil_cut.png"));
        QVERIFY(vm->save(20, 180, 40, 80, QStringLiteral("file://") + path));
        const QImage cut(path);
        keep(cut, QStringLiteral("annotation-cut.png"));
        QCOMPARE(cut.size(), QSize(160, 40));
        QVERIFY(countColour(cut, QRect(30, 17, 100, 6), Qt::red) > 550);
        QCOMPARE(countColour(cut, QRect(0, 0, 160, 8), m_root), 160 * 8);
        QTRY_VERIFY(!m_postil->postilWindow());
        QCOMPARE(m_postil->imageKey(), 0);
        QCOMPARE(m_postil->ink()->layerCount(), 1);
    }

    // Until a selection is made, the magnifier reads the pixel under the pointer off the frozen
    // screen: the arrow keys move the pointer one pixel at a time, C copies the pixel's colour in
    // the form shown and leaves the window open, Shift switches between #rrggbb and rgb(r,g,b).
    void pixelColourCopyAndMove()
    {
        // The root's colour but for a red pixel right of (300, 200) and a green one under that.
        XRootPainter root;
        QImage screen(root.width(), root.height(), QImage::Format_RGB32);
        screen.fill(m_root);
        screen.setPixelColor(301, 200, QColor(255, 0, 0));
        screen.setPixelColor(301, 201, QColor(0, 200, 0));
        root.paint(screen);
        const auto restore = qScopeGuard([&] { root.setBackground(m_root); });
        // The capture draws the pointer in: it stands far from those pixels meanwhile.
        QCursor::setPos(700, 500);
        m_shot->display();
        const int id = m_shot->screenshotId();
        auto *window = qobject_cast<QQuickWindow *>(m_shot->window(id));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *magnifier = child<QQuickItem>(window, "magnifier");
        QObject *position = child<QObject>(window, "pixelPosition");
        QObject *colour = child<QObject>(window, "pixelColor");
        QVERIFY(magnifier && position && colour);
        const auto at = [&] { return position->property("text").toString(); };
        const auto shown = [&] { return colour->property("text").toString(); };

        QCursor::setPos(300, 200);
        QTRY_VERIFY(magnifier->isVisible());
        QTRY_COMPARE(at(), QStringLiteral("(300, 200)"));
        QTRY_COMPARE(shown(), QStringLiteral("#3366cc"));
        QTest::keyClick(window, Qt::Key_Right);
        QTRY_COMPARE(QCursor::pos(), QPoint(301, 200));
        QTRY_COMPARE(at(), QStringLiteral("(301, 200)"));
        QTRY_COMPARE(shown(), QStringLiteral("#ff0000"));
        QTest::keyClick(window, Qt::Key_C);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("#ff0000"));

        QTest::keyClick(window, Qt::Key_Shift);
        QTRY_COMPARE(shown(), QStringLiteral("rgb(255,0,0)"));
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(at(), QStringLiteral("(301, 201)"));
        QTRY_COMPARE(shown(), QStringLiteral("rgb(0,200,0)"));
        QTest::keyClick(window, Qt::Key_C);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("rgb(0,200,0)"));
        QTest::keyClick(window, Qt::Key_Left);
        QTest::keyClick(window, Qt::Key_Up);
        QTRY_COMPARE(at(), QStringLiteral("(300, 200)"));
        QTRY_COMPARE(shown(), QStringLiteral("rgb(51,102,204)"));
        keep(window->grabWindow(), QStringLiteral("screenshot-magnifier.png"));

        // Copying a colour leaves the window open.
        QCOMPARE(m_shot->window(id), static_cast<QWindow *>(window));
        m_shot->closeWindow(id);
        QTRY_COMPARE(m_shot->windowCount(), 0);
    }
};

QTEST_MAIN(tst_ScreenToolsQml)
#include "tst_ScreenToolsQml.moc"
