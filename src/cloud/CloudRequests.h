#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// The form records of the cloud requests. build fills `form`: the three application fields in
// clear, the others AES-encrypted with the field key, and a "signature" over the clear values of
// all fields in the record's order. The form is a QMap, so its parts go out in key order.
class CloudRequest
{
public:
    virtual ~CloudRequest() = default;

    QString appName;
    QString appPlatform;
    QString appVersion;
    QMap<QString, QByteArray> form;

    // Fills appName, appPlatform and appVersion with this build's values.
    void setApplication();
    // False when a field could not be encrypted; the form is then empty.
    bool build(const QString &fieldKey, const QString &signKey);

protected:
    struct Field
    {
        QString name;
        QString value;
    };
    // The encrypted fields in the record's order, after the three application fields.
    virtual QList<Field> secretFields() const = 0;
};

class LoginRequest : public CloudRequest
{
public:
    QString loginName;
    QString password;
    QString token; // form name "token_"
    QString deviceHash;

protected:
    QList<Field> secretFields() const override;
};

// Also the logout's record.
class TokenLoginRequest : public CloudRequest
{
public:
    QString loginName;
    QString token;
    QString deviceHash;

protected:
    QList<Field> secretFields() const override;
};

class InfoRequest : public CloudRequest
{
public:
    QString deviceHash;
    QString loc; // the local clock in whole seconds since the epoch

protected:
    QList<Field> secretFields() const override;
};
