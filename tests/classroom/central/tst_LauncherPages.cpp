#include "app/AppQmlTypes.h"
#include "QuickItems.h"
#include "ShellFixture.h"
#include "SqliteCli.h"
#include "TestStore.h"

#include "cloud/AccountModule.h"
#include "cloud/AppGlobal.h"
#include "core/Base64ImageProvider.h"
#include "core/FileIconProvider.h"
#include "core/ToolBoItemDBModel.h"
#include "history/TemplateItem.h"
#include "history/TemplateVote.h"
#include "history/TemplateVoteOption.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSqlQuery>
#include <QtTest>
#include "KestranelTestPaths.h"

namespace {
QStringList pageWarnings;
QtMessageHandler previousHandler = nullptr;

void recordPageWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool ours = message.contains(QLatin1String("qrc:/Activity/")) || message.contains(QLatin1String("qrc:/ToolBox/"))
                      || message.contains(QLatin1String("qrc:/Mine/")) || message.contains(QLatin1String("qrc:/CentralControl/"))
                      || message.contains(QLatin1String("qrc:/DrawExt/"));
    if (type != QtDebugMsg && type != QtInfoMsg && ours)
        pageWarnings << message;
    previousHandler(type, context, message);
}
} // namespace

// The launcher's template, tool box, settings and console pages on a real X server: they load
// without QML warnings, show what the store holds, and are written out as screenshots.
class tst_LauncherPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<ShellFixture> m_shell;
    std::unique_ptr<AccountModule> m_account;
    QString m_outDir;

    std::unique_ptr<QQuickWindow> show(const char *url)
    {
        QQmlComponent component(m_shell->engine.get(), QUrl(QString::fromLatin1(url)));
        std::unique_ptr<QObject> root(component.create());
        if (!root) {
            qWarning() << component.errors();
            return nullptr;
        }
        auto window = std::make_unique<QQuickWindow>();
        window->resize(355, 572);
        window->setColor(Qt::white);
        auto *item = qobject_cast<QQuickItem *>(root.release());
        item->setParent(window.get());
        item->setParentItem(window->contentItem());
        item->setSize(QSizeF(355, 572));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

    void shoot(QQuickWindow *window, const QString &name)
    {
        QTest::qWait(50);
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(m_outDir + QLatin1Char('/') + name));
    }

private slots:
    void initTestCase()
    {
        m_store = std::make_unique<TestStore>(QList<BaseDBModel *>{new TemplateItem, new TemplateVote,
                                                                   new TemplateVoteOption, new ToolBoItemDBModel});
        m_shell = std::make_unique<ShellFixture>();
        m_shell->engine->addImageProvider(QStringLiteral("base64Image"), new Base64ImageProvider);
        m_shell->engine->addImageProvider(QStringLiteral("fileIcon"), new FileIconProvider);
        registerAppQmlTypes();
        // The "mine" tab shows the cloud account; nothing here signs in.
        m_account = std::make_unique<AccountModule>(m_shell->noticeBoot.get(), &AppGlobal::instance());
        AccountModule::qmlTypeId = registerQmlSingleton("AccountModule", m_account.get());
        m_outDir = QStringLiteral(KESTRANEL_BINARY_DIR) + QStringLiteral("/screenshots");
        QDir().mkpath(m_outDir);
        previousHandler = qInstallMessageHandler(recordPageWarnings);
    }
    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
        m_account.reset();
        m_shell.reset();
    }
    void init()
    {
        pageWarnings.clear();
        m_store->empty();
    }
    void cleanup() { QVERIFY2(pageWarnings.isEmpty(), qPrintable(pageWarnings.join('\n'))); }

    void templatePanelAndVoteEditor()
    {
        QSqlDatabase db = StorageGlobal::instance().database();
        db.open();
        for (int rank = 1; rank <= 11; ++rank)
            QSqlQuery(db).exec(QStringLiteral("insert into TemplateItem (isDeleted, name, title, rank, imageName, type, "
                                              "createTime) values (0, '模板 %1', '问题 %1', %1, '', 1, 0)").arg(rank));
        db.close();
        auto window = show("qrc:///Activity/Page/TemplatePanel_Page.qml");
        QVERIFY(window);
        QQuickItem *pages = findItem(window->contentItem(), "templatePages");
        QVERIFY(pages);
        QCOMPARE(pages->property("text").toString(), QStringLiteral("1/2"));
        shoot(window.get(), "launcher_templates.png");

        // The vote tab and its editor for a new template.
        QMetaObject::invokeMethod(findItem(window->contentItem(), "templateKind3"), "clicked");
        QTRY_COMPARE(pages->property("text").toString(), QStringLiteral("1/1"));
        QObject *page = findItem(window->contentItem(), "templatePanelPage");
        QVERIFY(QMetaObject::invokeMethod(page, "openEditor", Q_ARG(QVariant, 0)));
        shoot(window.get(), "launcher_vote_editor.png");
    }

    void toolBoxPage()
    {
        QSqlDatabase db = StorageGlobal::instance().database();
        db.open();
        QSqlQuery(db).exec("insert into ToolBoItem (isDeleted, openByAdmin, path, parameter, workDir, name, imageData, "
                           "number, page, remark) values (0, 0, '/bin/true', '', '', '真', '', 2, 1, '')");
        db.close();
        auto window = show("qrc:///ToolBox/Page/ToolBoxPanel_Page.qml");
        QVERIFY(window);
        QQuickItem *grid = findItem(window->contentItem(), "toolBoxGrid");
        QVERIFY(grid);
        QTRY_COMPARE(grid->property("count").toInt(), 15);
        QCOMPARE(findItem(window->contentItem(), "toolBoxPages")->property("text").toString(), QStringLiteral("1/1"));
        shoot(window.get(), "launcher_toolbox.png");
    }

    void shortcutPageTakesKeyPresses()
    {
        auto window = show("qrc:///Mine/SubPage/Screenshot_SubPage.qml");
        QVERIFY(window);
        QObject *page = findItem(window->contentItem(), "screenshotSettingPage");
        page->setProperty("editing", true);
        auto *snip = findItem(window->contentItem(), "snipShortcut");
        QVERIFY(snip);
        snip->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(snip->property("text").toString(), QStringLiteral("Ctrl+Shift+S"));
        shoot(window.get(), "launcher_shortcuts.png");
    }

    void settingsAndConsolePagesLoad_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shot");
        QTest::newRow("bitrate") << "qrc:///Mine/SubPage/BitrateSetting_SubPage.qml" << "launcher_bitrate.png";
        QTest::newRow("mine") << "qrc:///Mine/Page/MinePanel_Page.qml" << "launcher_mine.png";
        QTest::newRow("console panel") << "qrc:///CentralControl/Page/ConsolePanel_Page.qml" << "launcher_console.png";
    }
    void settingsAndConsolePagesLoad()
    {
        QFETCH(QString, url);
        QFETCH(QString, shot);
        auto window = show(url.toLatin1().constData());
        QVERIFY(window);
        shoot(window.get(), shot);
    }
};

QTEST_MAIN(tst_LauncherPages)
#include "tst_LauncherPages.moc"
