#include "app/AppQmlTypes.h"
#include "QuickItems.h"

#include "cloud/AccountModule.h"
#include "cloud/AppGlobal.h"
#include "core/FramelessWindow.h"
#include "core/MenuToolPart.h"
#include "core/Notice_Floating.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "core/ThemeSingletons.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList pageWarnings;
QtMessageHandler previousHandler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("qrc:/")))
        pageWarnings << message;
    previousHandler(type, context, message);
}

} // namespace

// The "mine" tab and its account sub-page load from the compiled QML tree without a warning,
// and show the login form or the account as the session says.
class tst_CloudPages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<Notice_Floating> m_notice;
    std::unique_ptr<AppGlobal> m_app;
    std::unique_ptr<AccountModule> m_account;
    std::unique_ptr<MenuToolPart> m_menuTool;

    std::unique_ptr<QQuickItem> load(const char *url)
    {
        QQmlComponent component(m_engine.get(), QUrl(QString::fromLatin1(url)));
        std::unique_ptr<QObject> object(component.create());
        if (!object)
            qWarning() << component.errors();
        auto *item = qobject_cast<QQuickItem *>(object.get());
        if (item) {
            object.release();
            item->setSize(QSizeF(355, 572));
        }
        return std::unique_ptr<QQuickItem>(item);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
        QVERIFY(StorageGlobal::instance().initRoot(QStringLiteral("CloudPagesData"), false));
        previousHandler = qInstallMessageHandler(recordWarnings);
        m_engine = std::make_unique<QQmlEngine>();
        m_notice = std::make_unique<Notice_Floating>();
        CloudConfig config;
        config.baseUrl = QStringLiteral("http://127.0.0.1:9/");
        m_app = std::make_unique<AppGlobal>(config);
        m_account = std::make_unique<AccountModule>(m_notice.get(), m_app.get());
        m_menuTool = std::make_unique<MenuToolPart>(QString(), QString());
        ThemeSingletons::registerTypes();
        Notice_Floating::qmlTypeIds() = {registerQmlSingleton("NoticeBoot_Floating", m_notice.get())};
        MenuToolPart::qmlTypeId = registerQmlSingleton("MenuToolPart", m_menuTool.get());
        AccountModule::qmlTypeId = registerQmlSingleton("AccountModule", m_account.get());
        registerAppQmlTypes();
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        m_account.reset();
        m_menuTool.reset();
        m_app.reset();
        qInstallMessageHandler(previousHandler);
    }

    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(pageWarnings.isEmpty(), qPrintable(pageWarnings.join(QLatin1Char('\n'))));
        pageWarnings.clear();
    }

    void minePageOpensAndLeavesTheAccountPage()
    {
        auto page = load("qrc:///Mine/Page/MinePanel_Page.qml");
        QVERIFY(page);
        QQuickItem *subPage = findItem(page.get(), QStringLiteral("mineSubPage"));
        QVERIFY(subPage);
        QMetaObject::invokeMethod(findItem(page.get(), QStringLiteral("personalCenterEntry")), "clicked");
        QTRY_VERIFY(findItem(page.get(), QStringLiteral("personalCenter")));
        m_menuTool->mineReturn();
        QTRY_VERIFY(!findItem(page.get(), QStringLiteral("personalCenter")));
    }

    void accountPageFollowsTheSession()
    {
        auto page = load("qrc:///Mine/SubPage/PersonalCenter_SubPage.qml");
        QVERIFY(page);
        QQuickItem *form = findItem(page.get(), QStringLiteral("loginForm"));
        QQuickItem *account = findItem(page.get(), QStringLiteral("accountView"));
        QVERIFY(form && account);
        QVERIFY(form->isVisible());
        QVERIFY(!account->isVisible());
        // The verification code is drawn on load, of the module's length.
        QQuickItem *captcha = findItem(page.get(), QStringLiteral("captchaSlot"));
        QVERIFY(captcha);
        QCOMPARE(captcha->property("codeLength").toInt(), m_account->graphicLength());
        QCOMPARE(captcha->property("code").toString().size(), m_account->graphicLength());

        m_account->setAccount(QStringLiteral("alice@example.test"));
        m_account->setSessionValid(true);
        QVERIFY(!form->isVisible());
        QVERIFY(account->isVisible());
        m_account->setSessionValid(false);
    }
};

QTEST_MAIN(tst_CloudPages)
#include "tst_CloudPages.moc"
