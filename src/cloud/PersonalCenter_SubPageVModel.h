#pragma once

#include "cloud/CloudWorker.h"
#include "core/PropertyMacro.h"

#include <QPointer>

class AccountModule;
class AppGlobal;
class Notice_Floating;

// The account page: login with a verification code and remember-me, logout, and the service's
// web pages. Each login or logout is one run of this thread.
class PersonalCenter_SubPageVModel : public CloudWorker
{
    Q_OBJECT
    KESTRANEL_PROPERTY(QString, loginName, setLoginName)
    KESTRANEL_PROPERTY(QString, loginPassword, setLoginPassword)
    KESTRANEL_PROPERTY(bool, loginAuto, setLoginAuto)
    KESTRANEL_PROPERTY(QString, loginGraphCode, setLoginGraphCode)
    KESTRANEL_PROPERTY(QString, loginGraphGenerate, setLoginGraphGenerate)
public:
    explicit PersonalCenter_SubPageVModel(QObject *parent = nullptr);
    ~PersonalCenter_SubPageVModel() override;

    // Takes the launcher's notice window and the account module (componentLoad finds them as QML
    // singletons) and fills the page.
    void attach(Notice_Floating *notice, AccountModule *account);

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void graphGenerate();
    Q_INVOKABLE void login();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void clearAccount();
    Q_INVOKABLE void openRegister();
    Q_INVOKABLE void openFindPassword();
    Q_INVOKABLE void openPersion();

protected:
    void run() override;

private slots:
    void onFinished();

private:
    void startRun();
    void notice(const QString &title, const QString &text, int type);
    void openServicePage(const QString &page);

    QPointer<Notice_Floating> m_notice;
    QPointer<AccountModule> m_account;
    bool m_isLogout = false;
    AppGlobal *m_runApp = nullptr;
    // Taken by run when it starts, read by onFinished after it ended.
    QString m_runName;
    QString m_runPassword;
    QString m_runToken; // the remember-me token of a login, the session token of a logout
    AccountReply m_reply;
};
