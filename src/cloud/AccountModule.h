#pragma once

#include "cloud/CloudConst.h"
#include "cloud/CloudWorker.h"
#include "core/PropertyMacro.h"

#include <QTimer>

class AppGlobal;
class Notice_Floating;

// The signed-in cloud account of the process. Signs in again by token at start-up when a login
// was remembered, refreshes the session by token every five minutes, and ends it on logout or
// when the service refuses the token. The session's account and token live in memory; the
// settings keep them only for a login the user asked to be remembered.
class AccountModule : public CloudWorker
{
    Q_OBJECT
    Q_PROPERTY(int graphicLength READ graphicLength CONSTANT)
    KESTRANEL_PROPERTY(qlonglong, sessionTime, setSessionTime)
    KESTRANEL_PROPERTY(bool, sessionValid, setSessionValid)
    KESTRANEL_PROPERTY(bool, sessionExpired, setSessionExpired)
    KESTRANEL_PROPERTY(QString, accountNumber, setAccountNumber)
    KESTRANEL_PROPERTY(QString, account, setAccount)
    KESTRANEL_PROPERTY(QString, accountEmail, setAccountEmail)
    KESTRANEL_PROPERTY(QString, accountNickName, setAccountNickName)
    KESTRANEL_PROPERTY(qlonglong, accountCreateTime, setAccountCreateTime)
    KESTRANEL_PROPERTY(qlonglong, accountLoginTime, setAccountLoginTime)
public:
    // QML type id of the singleton, for the pages' view models.
    static int qmlTypeId;

    AccountModule(Notice_Floating *notice, AppGlobal *app, QObject *parent = nullptr);
    ~AccountModule() override;

    int graphicLength() const { return CloudConst::GraphicLength; }
    AppGlobal *appGlobal() const { return m_app; }

    // Once, at start-up: a remembered account and token start a token login.
    void autoLogin();
    // The account the settings remember, to fill the login page.
    QString savedAccount() const { return m_savedAccount; }
    void clearAccount();
    // The session the logout ends.
    QString sessionAccount() const { return m_sessionAccount; }
    QString sessionToken() const { return m_sessionToken; }
    // Takes the outcome of a login. account is empty for a token login; for a page login it is
    // the typed name and token the remember-me token (empty when not remembered).
    void applyLogin(bool replied, int code, AppLogin_Dto *dto, const QString &account, const QString &token);
    Q_INVOKABLE void loginExit();
    void stop();
    // The refresh timer's remaining wait, -1 when it does not run.
    int refreshRemaining() const { return m_timer.isActive() ? m_timer.remainingTime() : -1; }

public slots:
    void onTimeout();

protected:
    void run() override;

private slots:
    void onFinished();

private:
    void startRun();
    void finishRun();

    Notice_Floating *m_notice;
    AppGlobal *m_app;
    QTimer m_timer;
    QString m_savedAccount;
    QString m_sessionAccount;
    QString m_sessionToken;
    bool m_autoLoginDone = false;
    // Taken by run (copies of the session when it starts), read by onFinished after it ended.
    QString m_runAccount;
    QString m_runToken;
    AccountReply m_reply;
};
