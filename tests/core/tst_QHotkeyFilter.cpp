#include "RecordingHotkeyGrabber.h"

#include "core/QHotkeyFilter.h"

#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

// The filter's map and dispatch through a recording grab layer, then real grabs on an X server
// pressed by xdotool.
class tst_QHotkeyFilter : public QObject
{
    Q_OBJECT

    static bool press(const char *keys)
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
        return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
    }

private slots:
    void identifiers_data()
    {
        QTest::addColumn<quint32>("key");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<int>("identifier");
        QTest::newRow("Ctrl+Alt+A") << 65u << 3u << 0x7341;
        QTest::newRow("Ctrl+Shift+S") << 83u << 6u << 0x7653;
        QTest::newRow("key bits above 12 dropped") << 0x1041u << 0u << 0x7041;
    }
    void identifiers()
    {
        QFETCH(quint32, key);
        QFETCH(quint32, modifiers);
        QFETCH(int, identifier);
        QCOMPARE(QHotkeyFilter::hotkeyIdentifier({key, modifiers}), identifier);
    }

    void mapKeepsFirstCallbackAndGrabsOnce()
    {
        QStringList log;
        QHotkeyFilter filter(std::make_unique<RecordingHotkeyGrabber>(&log));
        QStringList fired;
        filter.registerHotkey({83, 6}, [&] { fired << "first"; });
        filter.registerHotkey({83, 6}, [&] { fired << "second"; });
        filter.registerHotkey({65, 3}, [&] { fired << "a"; });
        filter.registerHotkey({65, 1}, [&] { fired << "alt a"; });
        QCOMPARE(log, QStringList({"grab 83 6", "grab 65 3", "grab 65 1"}));
        // Map order: by key, then modifiers.
        QCOMPARE(filter.hotkeys(), QList<HotkeyCode>({{65, 1}, {65, 3}, {83, 6}}));

        FakeHotkeyEvent event{83, 6};
        QVERIFY(!filter.nativeEventFilter("fake", &event, nullptr)); // passed on, always
        event = {66, 3};                                             // not registered: no effect
        QVERIFY(!filter.nativeEventFilter("fake", &event, nullptr));
        QCOMPARE(fired, QStringList({"first"}));

        filter.unregisterHotkey({99, 2}); // never registered: nothing
        filter.unregisterHotkey({83, 6});
        QCOMPARE(log.last(), QStringLiteral("ungrab 83 6"));
        QCOMPARE(log.size(), 4);
        event = {83, 6};
        filter.nativeEventFilter("fake", &event, nullptr);
        QCOMPARE(fired, QStringList({"first"}));
    }

    void callbackMayReregisterItself()
    {
        QStringList log;
        QHotkeyFilter filter(std::make_unique<RecordingHotkeyGrabber>(&log));
        int calls = 0;
        filter.registerHotkey({65, 3}, [&] {
            ++calls;
            // What the screen-shot module does after its settings were saved.
            for (const HotkeyCode &key : filter.hotkeys())
                filter.unregisterHotkey(key);
            filter.registerHotkey({65, 3}, [&] { calls += 10; });
        });
        FakeHotkeyEvent event{65, 3};
        filter.nativeEventFilter("fake", &event, nullptr);
        filter.nativeEventFilter("fake", &event, nullptr);
        QCOMPARE(calls, 11);
    }

    void realKeyPressesUnderX()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (run under scripts/xvfb-display.sh)");
        auto *filter = new QHotkeyFilter;
        qApp->installNativeEventFilter(filter);
        int ctrlAltA = 0;
        int ctrlAltB = 0;
        filter->registerHotkey({65, 3}, [&] { ++ctrlAltA; });
        filter->registerHotkey({66, 3}, [&] { ++ctrlAltB; });

        QVERIFY(press("ctrl+alt+a"));
        QTRY_COMPARE(ctrlAltA, 1);
        // Events arrive in order: once the later B has fired, any repeat of A would have too.
        QVERIFY(press("ctrl+alt+b"));
        QTRY_COMPARE(ctrlAltB, 1);
        QCOMPARE(ctrlAltA, 1);

        // Another modifier set and a plain key are not the registered combination.
        QVERIFY(press("ctrl+shift+a"));
        QVERIFY(press("a"));
        // With NumLock and CapsLock on, the combination still fires.
        QVERIFY(press("Num_Lock"));
        QVERIFY(press("Caps_Lock"));
        QVERIFY(press("ctrl+alt+a"));
        QTRY_COMPARE(ctrlAltA, 2);
        QVERIFY(press("Num_Lock"));
        QVERIFY(press("Caps_Lock"));

        filter->unregisterHotkey({65, 3});
        QVERIFY(press("ctrl+alt+a"));
        QVERIFY(press("ctrl+alt+b"));
        QTRY_COMPARE(ctrlAltB, 2);
        QCOMPARE(ctrlAltA, 2);

        qApp->removeNativeEventFilter(filter);
        delete filter;
    }
};

QTEST_MAIN(tst_QHotkeyFilter)
#include "tst_QHotkeyFilter.moc"
