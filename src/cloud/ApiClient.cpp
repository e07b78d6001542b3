#include "cloud/ApiClient.h"

#include "cloud/CloudConst.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

ApiClient::ApiClient(const CloudConfig &config, QObject *parent)
    : QObject(parent),
      m_baseUrl(config.baseUrl),
      m_budgetMs(config.replyBudgetMs),
      m_clock(config.replyClock),
      m_multipart(std::make_unique<QHttpMultiPart>()),
      m_manager(std::make_unique<QNetworkAccessManager>())
{
}

ApiClient::~ApiClient()
{
    stop();
    qDebug() << "ApiClient Destory";
}

QNetworkReply *ApiClient::post(const QString &path, const QMap<QString, QByteArray> &params)
{
    m_multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
        part.setBody(it.value());
        m_multipart->append(part);
    }
    m_request = QNetworkRequest(QUrl(m_baseUrl + path));
    // A second bound beside the wait for the reply, so that a transfer never outlives its client.
    m_request.setTransferTimeout(m_budgetMs);
    m_reply = m_manager->post(m_request, m_multipart.get());
    return m_reply;
}

bool ApiClient::waitReply(const std::atomic_bool &running)
{
    if (!m_reply)
        return false;
    QEventLoop loop;
    connect(m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer slice;
    slice.setSingleShot(true);
    connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer steady;
    steady.start();
    const auto now = [&] { return m_clock ? m_clock() : steady.elapsed(); };
    const qint64 start = now();
    // stop() may close and drop the reply while the loop runs.
    while (running.load() && m_reply && !m_reply->isFinished()) {
        const qint64 left = m_budgetMs - (now() - start);
        if (left < 1)
            break;
        slice.start(int(std::min<qint64>(left, CloudConst::ReplySliceMs)));
        loop.exec();
    }
    return m_reply && m_reply->isFinished();
}

bool ApiClient::readReply(QString &out)
{
    if (!m_reply)
        return false;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    bool ok = false;
    if (reply->isFinished()) {
        if (reply->error() == QNetworkReply::NoError) {
            out = QString::fromUtf8(reply->readAll());
            ok = true;
        } else {
            qDebug() << "Error String : " << reply->errorString();
        }
    }
    reply->close();
    reply->deleteLater();
    return ok;
}

void ApiClient::stop()
{
    if (!m_reply)
        return;
    // close() aborts a running transfer; the reply then finishes with an error.
    m_reply->close();
}

void ApiClient::fromJson(const QByteArray &json, QObject *target)
{
    jsonToProperties(QJsonDocument::fromJson(json).object(), target);
}

void ApiClient::jsonToProperties(const QJsonObject &object, QObject *target)
{
    const QMetaObject *meta = target->metaObject();
    for (int i = 1; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        if (object.contains(name))
            property.write(target, object.value(name).toVariant());
    }
}
