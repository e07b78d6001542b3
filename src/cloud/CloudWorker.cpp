#include "cloud/CloudWorker.h"

#include "cloud/ApiClient.h"
#include "cloud/CloudConst.h"
#include "cloud/CloudEnvelope.h"
#include "cloud/CloudRequests.h"
#include "cloud/ICloudContext.h"
#include "core/HmacSha1Crypto.h"

void CloudWorker::setBusying(bool value)
{
    m_busying = value;
    emit busyingChanged();
}

namespace {

QString fieldKeyAt(const QString &codeKey, qint64 serverMs)
{
    const qint64 step = serverMs / 1000 / CloudConst::HotpStepSeconds;
    return HmacSha1Crypto().hotp(codeKey, int(step), CloudConst::HotpDigits);
}

} // namespace

AccountReply CloudWorker::requestAccount(ICloudContext &app, const AccountRequest &request)
{
    AccountReply reply;
    const QString signKey = app.signingKey(&m_busying);
    int generation = 0;
    for (int round = 0; round < 2; ++round) {
        qint64 now = 0;
        generation = app.serverTime(now, generation, &m_busying);
        const QString deviceHash = app.deviceHash(&m_busying);
        if (!m_busying)
            return reply;
        const QString fieldKey = fieldKeyAt(app.config().codeKey, now);

        ApiClient client(app.config());
        connect(this, &CloudWorker::netDisconnect, &client, &ApiClient::stop, Qt::QueuedConnection);
        QMap<QString, QByteArray> form;
        QString path;
        if (request.call == AccountCall::Login) {
            LoginRequest login;
            login.setApplication();
            login.loginName = request.loginName;
            login.password = request.password;
            login.token = request.token;
            login.deviceHash = deviceHash;
            login.build(fieldKey, signKey);
            form = login.form;
            path = CloudConst::LoginPath;
        } else {
            TokenLoginRequest tokenLogin;
            tokenLogin.setApplication();
            tokenLogin.loginName = request.loginName;
            tokenLogin.token = request.token;
            tokenLogin.deviceHash = deviceHash;
            tokenLogin.build(fieldKey, signKey);
            form = tokenLogin.form;
            path = request.call == AccountCall::Logout ? QString(CloudConst::LogoutPath)
                                                       : QString(CloudConst::TokenLoginPath);
        }
        if (form.isEmpty())
            return reply;
        client.post(path, form);
        client.waitReply(m_busying);
        QString body;
        reply.replied = client.readReply(body);
        if (!reply.replied)
            return reply;

        const CloudEnvelope envelope = CloudEnvelope::parse(body);
        if (!envelope.hasCode) {
            reply.code = CloudConst::CodeMalformed;
            return reply;
        }
        reply.code = envelope.code;
        if (reply.code == CloudConst::CodeRetry && round == 0)
            continue;
        if (reply.code == CloudConst::CodeOk && request.call != AccountCall::Logout) {
            auto record = std::make_unique<AppLogin_Dto>();
            if (!envelope.decryptInto(fieldKey, record.get())) {
                reply.code = CloudConst::CodeMalformed;
                return reply;
            }
            record->moveToThread(thread());
            reply.record = std::move(record);
        }
        return reply;
    }
    return reply;
}
