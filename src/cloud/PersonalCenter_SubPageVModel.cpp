#include "cloud/PersonalCenter_SubPageVModel.h"

#include "cloud/AccountModule.h"
#include "cloud/AppGlobal.h"
#include "cloud/CloudConst.h"
#include "cloud/CloudUrl.h"
#include "core/CaptchaPaintedItem.h"
#include "core/CryptoThread.h"
#include "core/Notice_Floating.h"

#include <QQmlEngine>
#include <QUuid>

PersonalCenter_SubPageVModel::PersonalCenter_SubPageVModel(QObject *parent) : CloudWorker(parent) {}

PersonalCenter_SubPageVModel::~PersonalCenter_SubPageVModel()
{
    cancel();
}

void PersonalCenter_SubPageVModel::componentLoad()
{
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    Notice_Floating *notice = Notice_Floating::qmlTypeIds().isEmpty()
                                  ? nullptr
                                  : engine->singletonInstance<Notice_Floating *>(Notice_Floating::qmlTypeIds().first());
    AccountModule *account =
        AccountModule::qmlTypeId < 0 ? nullptr : engine->singletonInstance<AccountModule *>(AccountModule::qmlTypeId);
    attach(notice, account);
}

void PersonalCenter_SubPageVModel::attach(Notice_Floating *notice, AccountModule *account)
{
    m_notice = notice;
    m_account = account;
    if (m_account)
        setLoginName(m_account->savedAccount());
    graphGenerate();
}

void PersonalCenter_SubPageVModel::graphGenerate()
{
    setLoginGraphGenerate(randomCode(m_account ? m_account->graphicLength() : CloudConst::GraphicLength));
}

void PersonalCenter_SubPageVModel::notice(const QString &title, const QString &text, int type)
{
    if (m_notice)
        m_notice->notice(title, text, type, CloudConst::NoticeMs);
}

void PersonalCenter_SubPageVModel::startRun()
{
    m_runApp = m_account->appGlobal();
    setBusying(true);
    m_reply.clear();
    connect(this, &QThread::finished, this, &PersonalCenter_SubPageVModel::onFinished, Qt::UniqueConnection);
    start(QThread::InheritPriority);
}

void PersonalCenter_SubPageVModel::login()
{
    if (!m_account || m_account->sessionValid() || m_busying)
        return;
    const QString name = m_loginName.trimmed();
    const QString password = m_loginPassword.trimmed();
    if (name.isEmpty() || password.isEmpty())
        return;
    if (m_loginGraphCode.trimmed().toLower() != m_loginGraphGenerate.toLower()) {
        notice(QStringLiteral("警告"), QStringLiteral("人机验证码不匹配"), Notice_Floating::Warning);
        return;
    }
    m_isLogout = false;
    m_runName = name;
    m_runPassword = password;
    m_runToken = m_loginAuto ? QUuid::createUuid().toString(QUuid::Id128) : QString();
    startRun();
}

void PersonalCenter_SubPageVModel::logout()
{
    if (!m_account || !m_account->sessionValid() || m_busying)
        return;
    m_isLogout = true;
    // The logout ends this session: it names the session's own account and token.
    m_runName = m_account->sessionAccount();
    m_runPassword.clear();
    m_runToken = m_account->sessionToken();
    startRun();
}

void PersonalCenter_SubPageVModel::cancel()
{
    if (!m_busying)
        return;
    setBusying(false);
    if (m_account)
        m_account->appGlobal()->wakeWaiters();
    disconnect(this, &QThread::finished, this, &PersonalCenter_SubPageVModel::onFinished);
    emit netDisconnect();
    quit();
    wait();
    m_reply.clear();
}

void PersonalCenter_SubPageVModel::run()
{
    const CryptoThread::Scope cryptoScope;
    AccountRequest request;
    request.call = m_isLogout ? AccountCall::Logout : AccountCall::Login;
    request.loginName = m_runName;
    request.password = m_runPassword;
    request.token = m_runToken;
    m_reply = requestAccount(*m_runApp, request);
}

void PersonalCenter_SubPageVModel::onFinished()
{
    setBusying(false);
    disconnect(this, &QThread::finished, this, &PersonalCenter_SubPageVModel::onFinished);
    const QString warning = QStringLiteral("警告");
    const QString hint = QStringLiteral("提示");
    if (m_isLogout) {
        if (!m_reply.replied) {
            notice(warning, QStringLiteral("网络异常"), Notice_Floating::Error);
        } else if (m_reply.code == CloudConst::CodeOk) {
            notice(hint, QStringLiteral("注销成功"), Notice_Floating::Success);
            if (m_account)
                m_account->loginExit();
        } else {
            notice(warning, QStringLiteral("注销失败"), Notice_Floating::Error);
        }
        m_reply.clear();
        return;
    }

    if (m_account)
        m_account->applyLogin(m_reply.replied, m_reply.code, m_reply.record.get(), m_runName, m_runToken);
    if (!m_reply.replied) {
        notice(warning, QStringLiteral("网络异常"), Notice_Floating::Error);
    } else {
        switch (m_reply.code) {
        case CloudConst::CodeOk:
            notice(hint, QStringLiteral("登录成功"), Notice_Floating::Success);
            break;
        case CloudConst::CodeMaintenance:
            notice(warning, QStringLiteral("服务器维护中"), Notice_Floating::Warning);
            break;
        case CloudConst::CodePasswordExpired:
            notice(warning, QStringLiteral("密码已过期"), Notice_Floating::Warning);
            break;
        case CloudConst::CodeDeviceBound:
            notice(warning, QStringLiteral("设备已绑定"), Notice_Floating::Warning);
            break;
        case CloudConst::CodeWrongPassword:
            notice(warning, QStringLiteral("密码错误"), Notice_Floating::Warning);
            break;
        case CloudConst::CodeUnknownAccount:
            notice(warning, QStringLiteral("邮箱或账号不存在"), Notice_Floating::Warning);
            break;
        case CloudConst::CodeRetry:
            notice(warning, QStringLiteral("请稍后再试"), Notice_Floating::Warning);
            break;
        default:
            notice(warning, QStringLiteral("登录失败"), Notice_Floating::Warning);
            break;
        }
    }
    m_reply.clear();
    m_runPassword.clear();
    setLoginPassword(QString());
    setLoginGraphCode(QString());
    graphGenerate();
}

void PersonalCenter_SubPageVModel::clearAccount()
{
    if (m_loginName.isEmpty())
        return;
    setLoginName(QString());
    if (m_account)
        m_account->clearAccount();
}

void PersonalCenter_SubPageVModel::openServicePage(const QString &page)
{
    const QString base = m_account ? m_account->appGlobal()->config().baseUrl : QString();
    CloudUrl::openWebAddress(base + page);
}

void PersonalCenter_SubPageVModel::openRegister()
{
    openServicePage(CloudConst::RegisterPage);
}

void PersonalCenter_SubPageVModel::openFindPassword()
{
    openServicePage(CloudConst::FindPasswordPage);
}

void PersonalCenter_SubPageVModel::openPersion()
{
    openServicePage(CloudConst::AccountPage);
}
