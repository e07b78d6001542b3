#include "TestStore.h"

#include "core/BitrateSetting_SubPageVModel.h"
#include "core/ConsolePanel_PageVModel.h"
#include "core/MenuToolPart.h"
#include "core/FramelessWindow.h"
#include "core/Screenshot_SubPageVModel.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// The three settings pages against the real settings file of a temporary data root.
class tst_SettingsPages : public QObject
{
    Q_OBJECT

    static QString stored(const QString &key)
    {
        return QSettings(TestStore::settingsFile(), QSettings::IniFormat).value(key).toString();
    }
    static void store(const QString &key, const QString &value)
    {
        QSettings settings(TestStore::settingsFile(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    std::unique_ptr<TestStore> m_store;

private slots:
    void initTestCase() { m_store = std::make_unique<TestStore>(QList<BaseDBModel *>()); }
    void init() { m_store->empty(); }

    void bitrateReadsNonZeroNumbersAsHigh_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        QTest::newRow("2") << "2" << 1;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("abc") << "abc" << 0;
        QTest::newRow("missing") << QString() << 0;
    }
    void bitrateReadsNonZeroNumbersAsHigh()
    {
        QFETCH(QString, value);
        QFETCH(int, index);
        if (!value.isNull())
            store(QStringLiteral("Bitrate/ScreenShare"), value);
        store(QStringLiteral("Bitrate/VideoLive"), QStringLiteral("1"));
        BitrateSetting_SubPageVModel page;
        QSignalSpy spy(&page, &BitrateSetting_SubPageVModel::screenShareBitrateIndexChanged);
        page.componentLoad();
        QCOMPARE(page.screenShareBitrateIndex(), index);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(page.videoLiveBitrateIndex(), 1);
        QCOMPARE(page.cameraShareBitrateIndex(), 0);
        QCOMPARE(page.bitrates(), QStringList({"标清", "高清"}));
    }

    void bitrateWritesEveryKey()
    {
        BitrateSetting_SubPageVModel page;
        page.setCameraShareBitrateIndex(1);
        page.setCameraMonitorBitrateIndex(1);
        page.configWrite();
        QCOMPARE(stored("Bitrate/ScreenShare"), QStringLiteral("0"));
        QCOMPARE(stored("Bitrate/CameraShare"), QStringLiteral("1"));
        QCOMPARE(stored("Bitrate/ScreenMonitor"), QStringLiteral("0"));
        QCOMPARE(stored("Bitrate/CameraMonitor"), QStringLiteral("1"));
        QCOMPARE(stored("Bitrate/VideoLive"), QStringLiteral("0"));
        // Cancel reads back what is stored, dropping an unsaved choice.
        page.setScreenShareBitrateIndex(1);
        page.configRead();
        QCOMPARE(page.screenShareBitrateIndex(), 0);
        QCOMPARE(page.cameraShareBitrateIndex(), 1);
    }

    void shortcutTexts_data()
    {
        QTest::addColumn<int>("qKey");
        QTest::addColumn<int>("qModifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<quint32>("modifiers");
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
        QTest::newRow("Ctrl+Shift+S") << int(Qt::Key_S) << (ctrl | shift) << "Ctrl+Shift+S" << 83u << 6u;
        QTest::newRow("Alt+5") << int(Qt::Key_5) << alt << "Alt+5" << 53u << 1u;
        QTest::newRow("Ctrl+Shift+Alt+Z") << int(Qt::Key_Z) << (ctrl | shift | alt) << "Ctrl+Shift+Alt+Z" << 90u << 7u;
        // Shift+1 arrives as "!", which sits on the key of 1.
        QTest::newRow("Ctrl+!") << int(Qt::Key_Exclam) << (ctrl | shift) << "Ctrl+Shift+1" << 49u << 6u;
        QTest::newRow("F5 alone") << int(Qt::Key_F5) << 0 << "" << 116u << 0u;
        QTest::newRow("Ctrl+F5") << int(Qt::Key_F5) << ctrl << "" << 116u << 2u;
        QTest::newRow("S alone") << int(Qt::Key_S) << 0 << "" << 83u << 0u;
        QTest::newRow("Meta ignored") << int(Qt::Key_S) << int(Qt::MetaModifier) << "" << 83u << 0u;
        QTest::newRow("cleared") << 0 << 0 << "" << 0u << 0u;
    }
    void shortcutTexts()
    {
        QFETCH(int, qKey);
        QFETCH(int, qModifiers);
        QFETCH(QString, text);
        QFETCH(quint32, virtualKey);
        QFETCH(quint32, modifiers);
        Screenshot_SubPageVModel page;
        QSignalSpy spy(&page, &Screenshot_SubPageVModel::textOfPasteChanged);
        page.editPasteKey(qKey, qModifiers);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(page.textOfPaste(), text);
        QCOMPARE(page.pasteKey().virtualKey, virtualKey);
        QCOMPARE(page.pasteKey().modifiers, modifiers);
    }

    // Saving stores the pairs; a pair without a text is stored anyway; a fresh page reads them.
    void shortcutSaveStores()
    {
        Screenshot_SubPageVModel page;
        page.componentLoad();
        page.editSnipKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        page.editPasteKey(Qt::Key_F5, Qt::ControlModifier);
        page.configWrite();
        QCOMPARE(stored("SnipPaste/SnipKey"), QStringLiteral("83"));
        QCOMPARE(stored("SnipPaste/SnipModifiers"), QStringLiteral("6"));
        QCOMPARE(stored("SnipPaste/PasteKey"), QStringLiteral("116"));
        QCOMPARE(stored("SnipPaste/PasteModifiers"), QStringLiteral("2"));

        page.editSnipKey(0, 0);
        page.configWrite();
        QCOMPARE(stored("SnipPaste/SnipKey"), QStringLiteral("0"));
        Screenshot_SubPageVModel again;
        again.configRead();
        QCOMPARE(again.textOfSnip(), QString());
        QCOMPARE(again.pasteKey().virtualKey, 116u);
    }

    void consolePanelStoresTheLaunchPage()
    {
        MenuToolPart menuTool(QStringLiteral("qrc:///Boot/Win/BootWin.qml"), QStringLiteral("qrc:///Boot/Win/ConsoleWin.qml"));
        ConsolePanel_PageVModel page;
        page.setMenuTool(&menuTool);
        page.componentLoad();
        QCOMPARE(page.editLaunchNumber(), 1);
        QSignalSpy launch(&menuTool, &MenuToolPart::launchNumberChanged);
        page.setEditLaunchNumber(3);
        page.saveNumber();
        QCOMPARE(stored("Navigation/LaunchNumber"), QStringLiteral("3"));
        QCOMPARE(menuTool.launchNumber(), 3);
        QCOMPARE(launch.count(), 1);
        page.setEditLaunchNumber(6);
        page.cancelNumber();
        QCOMPARE(page.editLaunchNumber(), 3);
        // The next launch reads it from the file.
        MenuToolPart nextRun(QStringLiteral("qrc:///Boot/Win/BootWin.qml"), QStringLiteral("qrc:///Boot/Win/ConsoleWin.qml"));
        QCOMPARE(nextRun.launchNumber(), 3);
    }
};

QTEST_MAIN(tst_SettingsPages)
#include "tst_SettingsPages.moc"
