#include "cloud/AccountModule.h"

#include "cloud/AppGlobal.h"
#include "core/AesCrypto.h"
#include "core/ConfigHelper.h"
#include "core/CryptoThread.h"

#include <QDebug>

int AccountModule::qmlTypeId = -1;

namespace {
using Keys = ConfigHelper::AccountInfoTypes;
}

AccountModule::AccountModule(Notice_Floating *notice, AppGlobal *app, QObject *parent)
    : CloudWorker(parent), m_notice(notice), m_app(app)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(CloudConst::RefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &AccountModule::onTimeout);
}

AccountModule::~AccountModule()
{
    stop();
}

void AccountModule::autoLogin()
{
    if (m_busying || m_sessionValid || m_autoLoginDone)
        return;
    m_autoLoginDone = true;
    auto settings = ConfigHelper::of<Keys>();
    m_savedAccount = settings->read(Keys::AccountOrEmail);
    settings->beginEncrypt();
    const QString token = settings->read(Keys::Token);
    settings->endEncrypt();
    m_accountNickName = settings->read(Keys::NickName);
    settings.reset();
    if (m_savedAccount.isEmpty() || token.isEmpty())
        return;
    m_sessionAccount = m_savedAccount.trimmed();
    m_sessionToken = token;
    emit accountNickNameChanged();
    setSessionValid(true);
    startRun();
}

void AccountModule::startRun()
{
    setBusying(true);
    m_reply.clear();
    m_runAccount = m_sessionAccount;
    m_runToken = m_sessionToken;
    connect(this, &QThread::finished, this, &AccountModule::onFinished, Qt::UniqueConnection);
    start(QThread::InheritPriority);
}

void AccountModule::finishRun()
{
    disconnect(this, &QThread::finished, this, &AccountModule::onFinished);
    emit netDisconnect();
    quit();
    wait();
}

void AccountModule::clearAccount()
{
    if (m_busying || !m_autoLoginDone || m_timer.isActive() || m_savedAccount.isEmpty())
        return;
    m_savedAccount.clear();
    ConfigHelper::of<Keys>()->write(Keys::AccountOrEmail, QString(), true);
}

void AccountModule::onTimeout()
{
    // Only a session that has a token can be refreshed.
    if (m_busying || !m_sessionValid || m_sessionToken.isEmpty())
        return;
    startRun();
}

void AccountModule::run()
{
    const CryptoThread::Scope cryptoScope;
    AccountRequest request;
    request.call = AccountCall::TokenLogin;
    request.loginName = m_runAccount;
    request.token = m_runToken;
    m_reply = requestAccount(*m_app, request);
}

void AccountModule::onFinished()
{
    if (m_busying) {
        setBusying(false);
        disconnect(this, &QThread::finished, this, &AccountModule::onFinished);
    }
    applyLogin(m_reply.replied, m_reply.code, m_reply.record.get(), QString(), QString());
    const bool signedIn = m_reply.replied && m_reply.code == CloudConst::CodeOk;
    m_reply.clear();
    if (signedIn) {
        setSessionTime(m_app->currentServerTime());
        if (m_sessionExpired)
            setSessionExpired(false);
        return;
    }
    const qint64 now = m_app->currentServerTime();
    const qint64 since = now - m_sessionTime;
    if (since >= 0 && since > CloudConst::SessionExpiryMs && !m_sessionExpired && m_sessionValid)
        setSessionExpired(true);
}

void AccountModule::applyLogin(bool replied, int code, AppLogin_Dto *dto, const QString &account,
                               const QString &token)
{
    const bool pageLogin = !account.isEmpty();
    if (!replied) {
        // A refresh that got no answer keeps the session and tries again sooner.
        if (!pageLogin && m_sessionValid && !m_sessionToken.isEmpty())
            m_timer.start(CloudConst::RefreshAfterNoReplyMs);
        return;
    }
    if (code != CloudConst::CodeOk) {
        if (!pageLogin) {
            // The service refused the token: the session ends and is not refreshed again.
            setSessionValid(false);
            m_sessionToken.clear();
            m_timer.stop();
        }
        return;
    }
    if (dto) {
        setAccount(dto->account());
        setAccountNumber(dto->number());
        setAccountLoginTime(dto->loginTimeStr().toLongLong());
        setAccountCreateTime(dto->createTimeStr().toLongLong());
        setAccountEmail(dto->email());
        setAccountNickName(dto->nickName());
        setSessionTime(m_accountLoginTime);
        setSessionExpired(false);
        setSessionValid(true);
        if (pageLogin) {
            m_sessionAccount = account.trimmed();
            m_sessionToken = token.isEmpty() ? QString() : token + dto->number();
        }
        if (pageLogin && !token.isEmpty()) {
            auto settings = ConfigHelper::of<Keys>();
            settings->write(Keys::AccountOrEmail, m_sessionAccount);
            settings->beginEncrypt();
            settings->write(Keys::Token, m_sessionToken);
            settings->endEncrypt();
            settings->write(Keys::NickName, dto->nickName(), true);
            m_savedAccount = m_sessionAccount;
        }
    }
    if (m_sessionToken.isEmpty())
        m_timer.stop();
    else
        m_timer.start(CloudConst::RefreshMs);
}

void AccountModule::loginExit()
{
    if (!m_sessionValid)
        return;
    setSessionValid(false);
    if (m_busying) {
        setBusying(false);
        m_app->wakeWaiters();
    }
    finishRun();
    m_timer.stop();
    m_sessionAccount.clear();
    m_sessionToken.clear();
    auto settings = ConfigHelper::of<Keys>();
    settings->beginEncrypt();
    settings->write(Keys::Token, QString(), true);
    if (m_sessionTime != 0)
        setSessionTime(0);
}

void AccountModule::stop()
{
    m_timer.stop();
    if (m_busying) {
        setBusying(false);
        m_app->wakeWaiters();
    }
    finishRun();
    m_reply.clear();
}
