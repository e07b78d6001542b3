#pragma once

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <QtTest>

// The fake cloud service of tests/cloud/fake_cloud_server.py, on loopback: started in the
// constructor, scripted and read through its control paths, killed in the destructor.
class FakeCloudServer
{
public:
    FakeCloudServer(const QString &script, const QString &secret, const QString &signKey, qint64 timeOffsetMs)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {script, secret, signKey, QString::number(timeOffsetMs)});
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray line;
        while (!line.endsWith('\n') && m_process.waitForReadyRead(10000))
            line += m_process.readLine();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).trimmed().toInt();
    }
    ~FakeCloudServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool isRunning() const { return m_port > 0; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

    void reset() { call("_reset", QByteArray("{}")); }
    // Queues replies for a path, one per request, before the default answer takes over.
    void script(const QString &path, const QJsonArray &replies)
    {
        call("_script", QJsonDocument(QJsonObject{{"path", path}, {"replies", replies}}).toJson());
    }
    // Every request seen since the last reset: path, clear fields, errors, the answer.
    QJsonArray log() { return QJsonDocument::fromJson(call("_log", QByteArray())).array(); }
    // The last path segment of every request from the index on ("query", "login", ...).
    QStringList paths(int from = 0)
    {
        QStringList found;
        const QJsonArray entries = log();
        for (int i = from; i < entries.size(); ++i)
            found << entries.at(i).toObject().value("path").toString().section(QLatin1Char('/'), -1);
        return found;
    }
    // The clear fields of the last request to a path ending in the segment.
    QJsonObject lastFields(const QString &segment)
    {
        const QJsonArray entries = log();
        for (int i = entries.size() - 1; i >= 0; --i) {
            const QJsonObject entry = entries.at(i).toObject();
            if (entry.value("path").toString().section(QLatin1Char('/'), -1) == segment)
                return entry.value("fields").toObject();
        }
        return QJsonObject();
    }
    QStringList errors()
    {
        QStringList found;
        const QJsonArray entries = log();
        for (const QJsonValue &entry : entries) {
            for (const QJsonValue &e : entry.toObject().value("errors").toArray())
                found << entry.toObject().value("path").toString() + QStringLiteral(": ") + e.toString();
        }
        return found;
    }

private:
    // A POST when body is not null, else a GET; waits up to a minute (the service is python, and
    // slow on a busy machine).
    QByteArray call(const char *path, const QByteArray &body)
    {
        QNetworkRequest request(QUrl(baseUrl() + QLatin1String(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = body.isNull() ? m_manager.get(request) : m_manager.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }

    QProcess m_process;
    QNetworkAccessManager m_manager;
    int m_port = 0;
};
