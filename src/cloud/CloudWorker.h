#pragma once

#include "cloud/AppLogin_Dto.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class ICloudContext;

// What an account request came back with. code is CloudConst::CodeMalformed for a reply without
// an integer code, or for a successful login or token login without a readable account record.
struct AccountReply
{
    bool replied = false;
    int code = 0;
    std::unique_ptr<AppLogin_Dto> record; // lives in the owner's thread

    void clear()
    {
        replied = false;
        code = 0;
        record.reset();
    }
};

// A QThread whose run sends one cloud request. busying is both its running state and its cancel
// flag: the worker's waits end soon after it clears, and netDisconnect closes the pending reply.
class CloudWorker : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool busying READ busying NOTIFY busyingChanged)
public:
    bool busying() const { return m_busying.load(); }

signals:
    void busyingChanged();
    void netDisconnect();

protected:
    explicit CloudWorker(QObject *parent = nullptr) : QThread(parent) {}

    void setBusying(bool value);

    enum class AccountCall { Login, TokenLogin, Logout };
    struct AccountRequest
    {
        AccountCall call = AccountCall::TokenLogin;
        QString loginName;
        QString password; // Login only
        QString token;    // the remember-me token (Login) or the session token
    };
    // Sends an account request from this worker's thread: server time, fingerprint, field key,
    // form, reply. A code -2 sends it once more after a fresh info query.
    AccountReply requestAccount(ICloudContext &app, const AccountRequest &request);

    std::atomic_bool m_busying{false};
};
