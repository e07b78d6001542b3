#include "cloud/CloudRequests.h"

#include "core/AesCrypto.h"
#include "core/AppConst.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

void CloudRequest::setApplication()
{
    appName = AppConst::appName();
    appPlatform = AppConst::appPlatform();
    appVersion = AppConst::appVersion().toString();
}

bool CloudRequest::build(const QString &fieldKey, const QString &signKey)
{
    form.clear();
    form.insert(QStringLiteral("appName"), appName.toUtf8());
    form.insert(QStringLiteral("appPlatform"), appPlatform.toUtf8());
    form.insert(QStringLiteral("appVersion"), appVersion.toUtf8());
    QString message = appName + appPlatform + appVersion;
    const AesCrypto aes;
    const QList<Field> fields = secretFields();
    for (const Field &field : fields) {
        QString cipher;
        if (!aes.encrypt(field.value, cipher, fieldKey)) {
            form.clear();
            return false;
        }
        form.insert(field.name, cipher.toUtf8());
        // The signature covers the clear values, which only the two ends know.
        message += field.value;
    }
    const QByteArray signature =
        QMessageAuthenticationCode::hash(message.toUtf8(), signKey.toUtf8(), QCryptographicHash::Sha256);
    form.insert(QStringLiteral("signature"), signature.toBase64());
    return true;
}

QList<CloudRequest::Field> LoginRequest::secretFields() const
{
    return {{QStringLiteral("loginName"), loginName},
            {QStringLiteral("password"), password},
            {QStringLiteral("token_"), token},
            {QStringLiteral("deviceHash"), deviceHash}};
}

QList<CloudRequest::Field> TokenLoginRequest::secretFields() const
{
    return {{QStringLiteral("loginName"), loginName},
            {QStringLiteral("token"), token},
            {QStringLiteral("deviceHash"), deviceHash}};
}

QList<CloudRequest::Field> InfoRequest::secretFields() const
{
    return {{QStringLiteral("deviceHash"), deviceHash}, {QStringLiteral("loc"), loc}};
}
