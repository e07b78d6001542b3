#include "FakeCloudServer.h"
#include "FixedDeviceAdapters.h"

#include "cloud/AccountModule.h"
#include "cloud/AppGlobal.h"
#include "cloud/MinePanel_PageVModel.h"
#include "cloud/PersonalCenter_SubPageVModel.h"
#include "core/ConfigHelper.h"
#include "core/Notice_Floating.h"
#include "core/StorageGlobal.h"
#include "platform/WmicQuery.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

const QString kSecret = QStringLiteral("T3stK9");
const QString kSignKey = QStringLiteral("test-signing-key/2");
// The service's clock runs five days ahead of this machine's: the field keys must follow it.
constexpr qint64 kOffsetMs = 5LL * 24 * 3600 * 1000;
// The reply wait, on a clock the test steps: long, so that no reply of the fake service misses it
// however busy the machine (the service answers in a few openssl runs, seconds on a loaded
// machine); a hanging request's wait is ended by stepping the clock.
constexpr int kBudgetMs = 60000;
constexpr int kPatienceMs = 90000;

using Keys = ConfigHelper::AccountInfoTypes;

QString stored(Keys key, bool encrypted)
{
    auto settings = ConfigHelper::of<Keys>();
    if (encrypted)
        settings->beginEncrypt();
    return settings->read(key);
}

QString storedRaw(Keys key)
{
    return stored(key, false);
}

void store(const QString &account, const QString &token)
{
    auto settings = ConfigHelper::of<Keys>();
    settings->write(Keys::AccountOrEmail, account);
    settings->write(Keys::NickName, QString());
    settings->beginEncrypt();
    settings->write(Keys::Token, token, true);
}

} // namespace

// The account session against a fake cloud service on loopback that checks every form: part
// order, signature, and the fields' encryption under the shared secret or its HOTP at the
// service's clock.
class tst_CloudSession : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<FakeCloudServer> m_server;
    WmicQuery m_wmic{QStringLiteral("/nonexistent-fingerprint-root")};
    FixedDeviceAdapters m_adapters{FixedDeviceAdapters::twoCards()};
    Notice_Floating m_notice;
    std::unique_ptr<AppGlobal> m_app;
    std::unique_ptr<AccountModule> m_account;
    std::unique_ptr<PersonalCenter_SubPageVModel> m_page;
    // The reply waits' clock (ms), and how often a wait looked at it.
    std::atomic<qint64> m_replyMs{0};
    std::atomic<int> m_replyLooks{0};

    std::unique_ptr<AppGlobal> makeApp(int budgetMs)
    {
        CloudConfig config;
        config.baseUrl = m_server->baseUrl();
        config.codeKey = kSecret;
        config.signKey = kSignKey;
        config.replyBudgetMs = budgetMs;
        config.replyClock = [this] {
            ++m_replyLooks;
            return m_replyMs.load();
        };
        auto app = std::make_unique<AppGlobal>(config);
        app->beginHash(&m_wmic, &m_adapters);
        return app;
    }

    void typeLogin(PersonalCenter_SubPageVModel &page, const QString &name, bool remember)
    {
        page.setLoginName(name);
        page.setLoginPassword(QStringLiteral(" pw-1 "));
        page.setLoginAuto(remember);
        // The verification code is compared without regard to case.
        page.setLoginGraphCode(page.loginGraphGenerate().toUpper());
        page.login();
    }

    // The text and type of the next notice.
    static QPair<QString, int> nextNotice(QSignalSpy &spy, int before, int patienceMs = kPatienceMs)
    {
        if (!QTest::qWaitFor([&] { return spy.count() > before; }, patienceMs))
            return {};
        return {spy.at(before).at(1).toString(), spy.at(before).at(2).toInt()};
    }

    void ensureServerTime()
    {
        if (m_app->currentServerTime() != 0)
            return;
        m_app->infoStart();
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->busying(), kPatienceMs);
        QVERIFY(m_app->currentServerTime() != 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
        QVERIFY(StorageGlobal::instance().initRoot(QStringLiteral("CloudTestData"), false));
        m_server = std::make_unique<FakeCloudServer>(QStringLiteral(FAKE_CLOUD_SERVER), kSecret, kSignKey, kOffsetMs);
        QVERIFY2(m_server->isRunning(), "the fake cloud service did not start");
        m_app = makeApp(kBudgetMs);
    }

    void init()
    {
        store(QString(), QString());
        m_account = std::make_unique<AccountModule>(&m_notice, m_app.get());
        m_account->autoLogin();
        m_page = std::make_unique<PersonalCenter_SubPageVModel>();
        m_page->attach(&m_notice, m_account.get());
    }

    void cleanup()
    {
        m_page.reset();
        m_account.reset();
        QVERIFY2(m_server->errors().isEmpty(), qPrintable(m_server->errors().join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        m_app.reset();
        m_server.reset();
    }

    // The first login of the process asks the service's time first; a remembered login keeps an
    // encrypted token that signs in again after a restart, and the logout ends exactly that session.
    void rememberedLoginSignsInAgainAfterRestart()
    {
        QSignalSpy notices(&m_notice, &Notice_Floating::notify);
        typeLogin(*m_page, QStringLiteral("  alice@example.test "), true);
        QVERIFY(m_page->busying());
        QCOMPARE(nextNotice(notices, 0), qMakePair(QStringLiteral("登录成功"), 1));
        if (m_app->generation() == 1)
            QCOMPARE(m_server->paths(), (QStringList{"query", "login"}));

        const QJsonObject sent = m_server->lastFields(QStringLiteral("login"));
        QCOMPARE(sent.value("loginName").toString(), QStringLiteral("alice@example.test"));
        QCOMPARE(sent.value("password").toString(), QStringLiteral("pw-1"));
        const QString rememberToken = sent.value("token_").toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(rememberToken).hasMatch(),
                 qPrintable(rememberToken));

        QVERIFY(m_account->sessionValid());
        QCOMPARE(m_account->account(), QStringLiteral("alice@example.test"));
        QCOMPARE(m_account->accountNumber(), QStringLiteral("1007"));
        QCOMPARE(m_account->accountNickName(), QStringLiteral("Alice"));
        QCOMPARE(m_account->accountCreateTime(), 1600000000000LL);
        QVERIFY(m_account->refreshRemaining() > CloudConst::RefreshMs - 60000);
        QVERIFY(m_page->loginPassword().isEmpty());
        QVERIFY(m_page->loginGraphCode().isEmpty());

        // The settings remember the account and an encrypted token: the remember-me token
        // followed by the account number.
        const QString token = rememberToken + QStringLiteral("1007");
        QCOMPARE(stored(Keys::AccountOrEmail, false), QStringLiteral("alice@example.test"));
        QCOMPARE(stored(Keys::NickName, false), QStringLiteral("Alice"));
        QCOMPARE(stored(Keys::Token, true), token);
        QVERIFY(!storedRaw(Keys::Token).contains(rememberToken));

        // A restart signs in by token at once, without a new time query.
        const int mark = m_server->log().size();
        auto restarted = std::make_unique<AccountModule>(&m_notice, m_app.get());
        restarted->autoLogin();
        QVERIFY(restarted->sessionValid());
        QVERIFY(restarted->busying());
        QTRY_VERIFY_WITH_TIMEOUT(!restarted->busying(), kPatienceMs);
        QVERIFY(restarted->sessionValid());
        QCOMPARE(restarted->accountNumber(), QStringLiteral("1007"));
        QCOMPARE(m_server->paths(mark), QStringList{"loginByToken"});
        QCOMPARE(m_server->lastFields(QStringLiteral("loginByToken")).value("token").toString(), token);
        QCOMPARE(m_server->lastFields(QStringLiteral("loginByToken")).value("loginName").toString(),
                 QStringLiteral("alice@example.test"));

        // The refresh timer sends the session's token again.
        restarted->onTimeout();
        QVERIFY(restarted->busying());
        QTRY_VERIFY_WITH_TIMEOUT(!restarted->busying(), kPatienceMs);
        QCOMPARE(m_server->paths(mark), (QStringList{"loginByToken", "loginByToken"}));

        // The logout names the session's account and token and forgets the stored token.
        PersonalCenter_SubPageVModel page;
        page.attach(&m_notice, restarted.get());
        QCOMPARE(page.loginName(), QStringLiteral("alice@example.test"));
        const int before = notices.count();
        page.logout();
        QCOMPARE(nextNotice(notices, before), qMakePair(QStringLiteral("注销成功"), 1));
        QCOMPARE(m_server->lastFields(QStringLiteral("logout")).value("token").toString(), token);
        QVERIFY(!restarted->sessionValid());
        QCOMPARE(restarted->sessionTime(), 0LL);
        QCOMPARE(stored(Keys::Token, true), QString());
    }

    void loginOutcomes_data()
    {
        QTest::addColumn<QJsonArray>("replies");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("signedIn");

        const QStringList once{"login"};
        const QStringList retried{"login", "query", "login"};
        auto code = [](int c) { return QJsonObject{{"code", c}}; };
        auto raw = [](const char *body) { return QJsonObject{{"raw", QString::fromUtf8(body)}}; };
        const QJsonObject noData{{"code", 0}, {"noData", true}};
        const QJsonObject badData{{"code", 0}, {"badData", true}};
        const QJsonObject hang{{"hang", true}};
        QTest::newRow("0 -> signed in") << QJsonArray{} << "登录成功" << 1 << once << true;
        QTest::newRow("-2 then 0 -> one retry after one time query")
            << QJsonArray{code(-2)} << "登录成功" << 1 << retried << true;
        QTest::newRow("-2 twice -> try later, no third login")
            << QJsonArray{code(-2), code(-2)} << "请稍后再试" << 2 << retried << false;
        QTest::newRow("-3 -> unknown account") << QJsonArray{code(-3)} << "邮箱或账号不存在" << 2 << once << false;
        QTest::newRow("-4 -> wrong password") << QJsonArray{code(-4)} << "密码错误" << 2 << once << false;
        QTest::newRow("-5 -> device bound") << QJsonArray{code(-5)} << "设备已绑定" << 2 << once << false;
        QTest::newRow("-6 -> password expired") << QJsonArray{code(-6)} << "密码已过期" << 2 << once << false;
        QTest::newRow("500 -> maintenance") << QJsonArray{code(500)} << "服务器维护中" << 2 << once << false;
        QTest::newRow("-9 -> login failed") << QJsonArray{code(-9)} << "登录失败" << 2 << once << false;
        QTest::newRow("non-JSON body -> login failed") << QJsonArray{raw("<html>busy</html>")} << "登录失败" << 2 << once << false;
        QTest::newRow("no code -> login failed") << QJsonArray{raw("{\"data\":\"\"}")} << "登录失败" << 2 << once << false;
        QTest::newRow("code as text -> login failed") << QJsonArray{raw("{\"code\":\"0\"}")} << "登录失败" << 2 << once << false;
        QTest::newRow("0 without data -> login failed") << QJsonArray{noData} << "登录失败" << 2 << once << false;
        QTest::newRow("0 with data under another key -> login failed") << QJsonArray{badData} << "登录失败" << 2 << once << false;
        QTest::newRow("hanging service -> network error once the wait is spent")
            << QJsonArray{hang} << "网络异常" << 4 << once << false;
    }

    void loginOutcomes()
    {
        QFETCH(QJsonArray, replies);
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QStringList, requests);
        QFETCH(bool, signedIn);
        ensureServerTime();
        m_server->reset();
        m_server->script(QStringLiteral("api/app/auth/login"), replies);
        QSignalSpy notices(&m_notice, &Notice_Floating::notify);
        typeLogin(*m_page, QStringLiteral("alice@example.test"), true);
        QVERIFY(m_page->busying());
        // The notice comes once the reply did; a hanging service's request is given up once its wait
        // is spent on the clock, well before the transfer's own bound (the budget, in real time).
        int patienceMs = kPatienceMs;
        if (replies.size() == 1 && replies.at(0).toObject().value("hang").toBool()) {
            // The login still waits a millisecond before its budget is spent (it looked at the clock
            // there and went on waiting), and gives up at it.
            QTRY_COMPARE_WITH_TIMEOUT(m_server->paths(), requests, kPatienceMs);
            m_replyMs += kBudgetMs - 1;
            const int looks = m_replyLooks.load();
            QTRY_VERIFY_WITH_TIMEOUT(m_replyLooks.load() >= looks + 2 || notices.count() > 0, kPatienceMs);
            QCOMPARE(notices.count(), 0);
            QVERIFY(m_page->busying());
            m_replyMs += 1;
            patienceMs = kBudgetMs / 2;
        }
        QCOMPARE(nextNotice(notices, 0, patienceMs), qMakePair(text, type));
        QVERIFY(!m_page->busying());
        QCOMPARE(m_server->paths(), requests);
        QCOMPARE(m_account->sessionValid(), signedIn);
        QCOMPARE(m_account->accountNumber().isEmpty(), !signedIn);
        QCOMPARE(stored(Keys::Token, true).isEmpty(), !signedIn);
        // Every outcome draws a new verification code and forgets the password.
        QVERIFY(m_page->loginPassword().isEmpty());
        QCOMPARE(notices.count(), 1);
    }

    // Without remember-me nothing is stored and nothing is refreshed: there is no token.
    void loginWithoutRememberIsNotRefreshed()
    {
        ensureServerTime();
        m_server->reset();
        QSignalSpy notices(&m_notice, &Notice_Floating::notify);
        store(QStringLiteral("old@example.test"), QStringLiteral("0123456789abcdef0123456789abcdef1007"));
        typeLogin(*m_page, QStringLiteral("alice@example.test"), false);
        QCOMPARE(nextNotice(notices, 0), qMakePair(QStringLiteral("登录成功"), 1));
        QVERIFY(m_account->sessionValid());
        QCOMPARE(m_server->lastFields(QStringLiteral("login")).value("token_").toString(), QString());
        QCOMPARE(m_account->refreshRemaining(), -1);
        m_account->onTimeout();
        QVERIFY(!m_account->busying());
        QCOMPARE(m_server->paths(), QStringList{"login"});
        QCOMPARE(stored(Keys::AccountOrEmail, false), QStringLiteral("old@example.test"));
    }

    // A verification code that does not match sends nothing.
    void wrongVerificationCodeSendsNothing()
    {
        m_server->reset();
        QSignalSpy notices(&m_notice, &Notice_Floating::notify);
        m_page->setLoginName(QStringLiteral("alice@example.test"));
        m_page->setLoginPassword(QStringLiteral("pw-1"));
        m_page->setLoginGraphCode(m_page->loginGraphGenerate() + QStringLiteral("x"));
        m_page->login();
        QVERIFY(!m_page->busying());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("人机验证码不匹配"));
        QVERIFY(m_server->log().isEmpty());
    }

    void refusedTokenEndsTheSession()
    {
        ensureServerTime();
        m_server->reset();
        store(QStringLiteral("bob@example.test"), QStringLiteral("feedfacefeedfacefeedfacefeedface1007"));
        AccountModule account(&m_notice, m_app.get());
        account.autoLogin();
        QVERIFY(account.sessionValid());
        QTRY_VERIFY_WITH_TIMEOUT(!account.busying(), kPatienceMs);
        QVERIFY(!account.sessionValid());
        QCOMPARE(account.refreshRemaining(), -1);
        QCOMPARE(m_server->lastFields(QStringLiteral("loginByToken")).value("loginName").toString(),
                 QStringLiteral("bob@example.test"));
    }

    // A worker waiting for the server time stops waiting when it is cancelled, even while the
    // time query itself still hangs.
    void cancelEndsTheWaitForServerTime()
    {
        m_server->reset();
        m_server->script(QStringLiteral("api/app/info/query"), QJsonArray{QJsonObject{{"hang", true}}});
        auto app = makeApp(kBudgetMs);
        AccountModule account(&m_notice, app.get());
        PersonalCenter_SubPageVModel page;
        page.attach(&m_notice, &account);
        QSignalSpy notices(&m_notice, &Notice_Floating::notify);
        typeLogin(page, QStringLiteral("alice@example.test"), false);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->paths(), QStringList{"query"}, kPatienceMs);
        QElapsedTimer clock;
        clock.start();
        page.cancel();
        QVERIFY(!page.busying());
        QVERIFY2(clock.elapsed() < 10000, "the cancelled login waited for the time query");
        QCOMPARE(notices.count(), 0);
        app.reset();
    }

    void versionReport_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("versionInvalid");
        QTest::addColumn<bool>("newVersionDetected");
        QTest::addColumn<QString>("newVersion");
        QTest::addColumn<bool>("timeKnown");
        auto latest = [](const char *v) { return QJsonObject{{"latestVersion", v}}; };
        QTest::newRow("1.6.3.0 -> newer") << latest("1.6.3.0") << true << true << "1.6.3.0" << true;
        QTest::newRow("1.6.1.0 -> differs, not newer") << latest("1.6.1.0") << true << false << "1.6.1.0" << true;
        QTest::newRow("1.6.2.0 -> nothing") << latest("1.6.2.0") << false << false << "" << true;
        QTest::newRow("-3 -> version only, time unknown")
            << QJsonObject{{"code", -3}, {"latestVersion", "1.7.0.0"}} << false << true << "1.7.0.0" << false;
        QTest::newRow("0 with unreadable data -> nothing learned")
            << QJsonObject{{"badData", true}} << false << false << "" << false;
        QTest::newRow("non-JSON -> nothing learned") << QJsonObject{{"raw", "oops"}} << false << false << "" << false;
    }

    void versionReport()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, versionInvalid);
        QFETCH(bool, newVersionDetected);
        QFETCH(QString, newVersion);
        QFETCH(bool, timeKnown);
        m_server->reset();
        m_server->script(QStringLiteral("api/app/info/query"), QJsonArray{reply});
        auto app = makeApp(kBudgetMs);
        MinePanel_PageVModel mine(app.get());
        mine.componentLoad();
        QSignalSpy changed(&mine, &MinePanel_PageVModel::newVersionDetectedChanged);
        app->infoStart();
        QTRY_COMPARE_WITH_TIMEOUT(app->generation(), 1, kPatienceMs);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(mine.versionInvalid(), versionInvalid);
        QCOMPARE(mine.newVersionDetected(), newVersionDetected);
        QCOMPARE(mine.newVersion(), newVersion);
        QCOMPARE(mine.newVersionUrl().isEmpty(), newVersion.isEmpty());
        QCOMPARE(app->currentServerTime() != 0, timeKnown);
        if (timeKnown)
            QVERIFY(qAbs(app->currentServerTime() - QDateTime::currentMSecsSinceEpoch() - kOffsetMs) < 60000);
        mine.componentUnload();
        QCOMPARE(app->observer(), nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_CloudSession)
#include "tst_CloudSession.moc"
