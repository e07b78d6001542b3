#pragma once

#include "cloud/CloudConfig.h"

#include <QJsonObject>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;

// One multipart form post to the cloud service and its reply. A client serves one request and
// lives on the stack of the worker thread that sends it: post, waitReply, readReply.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    // The service's address, the reply budget and its clock come from the configuration.
    explicit ApiClient(const CloudConfig &config, QObject *parent = nullptr);
    ~ApiClient() override;

    // Posts one form part per entry, in key order, to base address + path.
    QNetworkReply *post(const QString &path, const QMap<QString, QByteArray> &params);
    // Runs this thread's events until the reply finishes, the reply budget is spent on its clock or
    // running clears; looks at both every slice. True when the reply has finished.
    bool waitReply(const std::atomic_bool &running);
    // The body when the reply finished without error. The reply is closed and dropped in every
    // case, which aborts a transfer still running.
    bool readReply(QString &out);

    static void fromJson(const QByteArray &json, QObject *target);
    // Sets every property of target (objectName aside) whose name is a key of the object.
    static void jsonToProperties(const QJsonObject &object, QObject *target);

public slots:
    void stop();

private:
    QString m_baseUrl;
    int m_budgetMs;
    std::function<qint64()> m_clock;
    // The body outlives the manager, which deletes its replies first.
    std::unique_ptr<QHttpMultiPart> m_multipart;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QNetworkRequest m_request;
    QNetworkReply *m_reply = nullptr;
};
