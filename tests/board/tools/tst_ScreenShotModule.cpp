#include "RecordingHotkeyGrabber.h"
#include "ScreenToolFixture.h"
#include "TestStore.h"
#include "board/tools/Paste_PageVModel.h"
#include "board/tools/ScreenShotModule.h"
#include "core/DictImageProvider.h"
#include "core/EventGlobal.h"
#include "core/QHotkeyFilter.h"
#include "core/Screenshot_SubPageVModel.h"

#include <QQmlEngine>
#include <QSettings>
#include <QWindow>
#include <QtTest>

using namespace ScreenToolFixture;

Q_DECLARE_METATYPE(QList<HotkeyCode>)

// The snip-and-paste module with stand-in window files and an injected screen picture.
class tst_ScreenShotModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestStore> m_store;
    QTemporaryDir m_dir;
    QString m_shotUrl;
    QString m_pasteUrl;

    static void store(const QString &key, const QString &value)
    {
        QSettings(TestStore::settingsFile(), QSettings::IniFormat).setValue(key, value);
    }
    static QString stored(const QString &key)
    {
        return QSettings(TestStore::settingsFile(), QSettings::IniFormat).value(key).toString();
    }

    struct Rig
    {
        QStringList grabs;
        QHotkeyFilter filter{std::make_unique<RecordingHotkeyGrabber>(&grabs)};
        QQmlEngine engine;
        DictImageProvider *provider = new DictImageProvider; // the engine owns it
        std::unique_ptr<ScreenShotModule> module;
        int captures = 0;
        Rig(const QString &shotUrl, const QString &pasteUrl)
        {
            engine.addImageProvider(QStringLiteral("screenshot"), provider);
            module = std::make_unique<ScreenShotModule>(shotUrl, pasteUrl, provider, &filter);
            module->setEngine(&engine);
            module->setScreenGrab([this] {
                ++captures;
                return solid(640, 480, QColor(0x33, 0x66, 0xcc));
            });
        }
        ~Rig()
        {
            if (module)
                module->closeAllWindows();
        }
    };

private slots:
    void initTestCase()
    {
        m_store = std::make_unique<TestStore>(QList<BaseDBModel *>());
        m_shotUrl = windowFile(m_dir, QStringLiteral("Shot"));
        m_pasteUrl = windowFile(m_dir, QStringLiteral("Paste"));
    }
    void init() { m_store->empty(); }

    // A pair is registered only when both of its numbers are stored and non-zero; there are no
    // default keys.
    void hotkeysFromSettings_data()
    {
        QTest::addColumn<QStringList>("values"); // SnipKey, SnipModifiers, PasteKey, PasteModifiers
        QTest::addColumn<QList<HotkeyCode>>("keys");
        QTest::newRow("both pairs") << QStringList{"65", "3", "86", "3"} << QList<HotkeyCode>{{65, 3}, {86, 3}};
        QTest::newRow("snip only") << QStringList{"65", "3", "", ""} << QList<HotkeyCode>{{65, 3}};
        QTest::newRow("snip key without modifiers") << QStringList{"65", "", "86", "2"} << QList<HotkeyCode>{{86, 2}};
        QTest::newRow("nothing stored") << QStringList{"", "", "", ""} << QList<HotkeyCode>{};
        QTest::newRow("not numbers") << QStringList{"A", "3", "86", "x"} << QList<HotkeyCode>{};
    }
    void hotkeysFromSettings()
    {
        QFETCH(QStringList, values);
        QFETCH(QList<HotkeyCode>, keys);
        const QStringList names{"SnipKey", "SnipModifiers", "PasteKey", "PasteModifiers"};
        for (int i = 0; i < 4; ++i)
            if (!values[i].isEmpty())
                store(QStringLiteral("SnipPaste/") + names[i], values[i]);
        Rig rig(m_shotUrl, m_pasteUrl);
        rig.filter.registerHotkey({1, 1}, [] {}); // a key of an earlier registration goes first
        rig.module->registerHotkeys();
        QCOMPARE(rig.filter.hotkeys(), keys);
        rig.module.reset();
        QVERIFY(rig.filter.hotkeys().isEmpty());
    }

    // The settings page stores the pairs and has the real module register them again; the snip key
    // then captures the screen into a screenshot window.
    void settingsPageRegistersAgain()
    {
        Rig rig(m_shotUrl, m_pasteUrl);
        store(QStringLiteral("SnipPaste/SnipKey"), QStringLiteral("65"));
        store(QStringLiteral("SnipPaste/SnipModifiers"), QStringLiteral("3"));
        rig.module->registerHotkeys();
        QCOMPARE(rig.filter.hotkeys(), QList<HotkeyCode>({{65, 3}}));

        Screenshot_SubPageVModel page;
        page.setScreenShotModule(rig.module.get());
        page.componentLoad();
        QCOMPARE(page.textOfSnip(), QStringLiteral("Ctrl+Alt+A"));
        page.editSnipKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        page.editPasteKey(Qt::Key_F5, Qt::ControlModifier);
        page.configWrite();
        QCOMPARE(stored("SnipPaste/SnipKey"), QStringLiteral("83"));
        QCOMPARE(stored("SnipPaste/PasteModifiers"), QStringLiteral("2"));
        QCOMPARE(rig.filter.hotkeys(), QList<HotkeyCode>({{83, 6}, {116, 2}}));
        QCOMPARE(rig.grabs, QStringList({"grab 65 3", "ungrab 65 3", "grab 83 6", "grab 116 2"}));

        FakeHotkeyEvent snip{83, 6};
        rig.filter.nativeEventFilter("fake", &snip, nullptr);
        QCOMPARE(rig.captures, 1);
        QVERIFY(rig.module->screenshotId() > 0);
        QVERIFY(rig.module->window(rig.module->screenshotId()));

        page.editSnipKey(0, 0);
        page.configWrite();
        QCOMPARE(rig.filter.hotkeys(), QList<HotkeyCode>({{116, 2}}));
    }

    // A second snip while the screenshot window is open shows that window again and takes no new
    // picture; closing it without a paste frees its picture and leaves the close registry.
    void snipAgainAndCloseWithoutPaste()
    {
        Rig rig(m_shotUrl, m_pasteUrl);
        rig.module->display();
        const int id = rig.module->screenshotId();
        QVERIFY(id > 0);
        QVERIFY(rig.provider->contains(id));
        QCOMPARE(rig.module->window(id)->property("imageId").toInt(), id);
        QCOMPARE(EventGlobal::instance().closeCallbackCount(), 1);

        rig.module->display();
        QCOMPARE(rig.captures, 1);
        QCOMPARE(rig.provider->count(), 1);
        QCOMPARE(rig.module->screenshotId(), id);

        rig.module->paste(); // no selection item: an empty paste rectangle, but the capture is kept
        QCOMPARE(rig.module->screenshotId(), 0);
        QVERIFY(rig.provider->contains(id));

        rig.module->closeWindow(id);
        QVERIFY(!rig.provider->contains(id));
        QCOMPARE(rig.module->windowCount(), 0);
        QCOMPARE(EventGlobal::instance().closeCallbackCount(), 0);

        rig.module->display();
        const int other = rig.module->screenshotId();
        rig.module->closeWindow(other);
        QCOMPARE(rig.provider->count(), 0);
        QCOMPARE(rig.module->screenshotId(), 0);
    }

    // Paste: the selection at (100, 80) 300 x 200 becomes a window at (85, 65) of 330 x 230; the
    // ink of the screenshot page is painted into the kept picture; the paste page takes the
    // picture once, and closing the paste window frees it.
    void pasteCarriesInkAndFreesOnClose()
    {
        Rig rig(m_shotUrl, m_pasteUrl);
        rig.module->display();
        const int id = rig.module->screenshotId();
        InkManager ink;
        ink.inkTestAdd();
        drawStroke(ink, QPointF(150, 150), QPointF(300, 150), QStringLiteral("#ff0000"), 12);
        QObject selection;
        selection.setProperty("x", 100);
        selection.setProperty("y", 80);
        selection.setProperty("width", 300);
        selection.setProperty("height", 200);
        rig.module->setInk(&ink);
        rig.module->setRectangle(QVariant::fromValue(&selection));

        QSignalSpy pasting(rig.module.get(), &ScreenShotModule::pastingIdChanged);
        rig.module->paste();
        QCOMPARE(pasting.count(), 1);
        QCOMPARE(rig.module->pastingId(), id);
        QCOMPARE(rig.module->pasteRect(), QRect(100, 80, 300, 200));
        QWindow *window = rig.module->window(id);
        QVERIFY(window);
        QCOMPARE(window->geometry(), QRect(85, 65, 330, 230));
        const QImage kept = rig.module->pixmap(id)->toImage();
        QVERIFY(countColour(kept, QRect(160, 147, 130, 6), Qt::red) > 700);
        QCOMPARE(countColour(kept, QRect(0, 0, 100, 100), QColor(0x33, 0x66, 0xcc)), 100 * 100);

        Paste_PageVModel page;
        page.setModule(rig.module.get());
        page.componentLoad();
        QCOMPARE(page.imageKey(), id);
        QCOMPARE(rig.module->pastingId(), 0);
        QCOMPARE(QImage::fromData(page.imageData()).size(), QSize(640, 480));
        QCOMPARE(page.pasteX(), 100);
        QCOMPARE(page.pasteHeight(), 200);

        rig.module->closeWindow(id);
        QVERIFY(!rig.provider->contains(id));
        QCOMPARE(rig.module->windowCount(), 0);
    }

    // The floating-window close registry closes every window of the module.
    void closeRegistryClosesAll()
    {
        Rig rig(m_shotUrl, m_pasteUrl);
        rig.module->display();
        rig.module->paste();
        rig.module->display();
        QCOMPARE(rig.module->windowCount(), 2);
        EventGlobal::instance().raiseCloseCallbacks();
        QCOMPARE(rig.module->windowCount(), 0);
        QCOMPARE(EventGlobal::instance().closeCallbackCount(), 0);
    }
};

QTEST_MAIN(tst_ScreenShotModule)
#include "tst_ScreenShotModule.moc"
