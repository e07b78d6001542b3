#include "cloud/CloudEnvelope.h"

#include "cloud/ApiClient.h"
#include "core/AesCrypto.h"
#include "core/AppConst.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

CloudEnvelope CloudEnvelope::parse(const QString &body)
{
    CloudEnvelope envelope;
    const QJsonObject object = QJsonDocument::fromJson(body.toUtf8()).object();
    const QJsonValue code = object.value(AppConst::cloudReplyCodeKey());
    if (code.isDouble()) {
        const double value = code.toDouble();
        if (std::isfinite(value) && std::floor(value) == value && value >= std::numeric_limits<int>::min() + 1.0
            && value <= std::numeric_limits<int>::max()) {
            envelope.hasCode = true;
            envelope.code = static_cast<int>(value);
        }
    }
    const QJsonValue data = object.value(AppConst::cloudReplyDataKey());
    if (data.isString())
        envelope.data = data.toString();
    return envelope;
}

bool CloudEnvelope::decryptInto(const QString &key, QObject *record) const
{
    if (data.isEmpty())
        return false;
    QString plain;
    if (!AesCrypto().decrypt(data, plain, key))
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(plain.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    ApiClient::jsonToProperties(document.object(), record);
    return true;
}
