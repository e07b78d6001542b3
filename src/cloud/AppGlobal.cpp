#include "cloud/AppGlobal.h"

#include "cloud/ApiClient.h"
#include "cloud/AppInfo_Dto.h"
#include "cloud/CloudEnvelope.h"
#include "cloud/CloudRequests.h"
#include "cloud/DeviceHashHelper.h"
#include "cloud/IAppObserver.h"
#include "core/AppConst.h"
#include "core/CryptoThread.h"
#include "core/HmacSha1Crypto.h"

#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>

AppGlobal &AppGlobal::instance()
{
    static AppGlobal global(CloudConfig::fromSettings());
    return global;
}

AppGlobal::AppGlobal(const CloudConfig &config, QObject *parent)
    : CloudWorker(parent), m_config(config), m_hash(std::make_unique<DeviceHashHelper>())
{
    connect(this, &AppGlobal::infoAsync, this, &AppGlobal::onInfo, Qt::QueuedConnection);
}

AppGlobal::~AppGlobal()
{
    finish();
}

void AppGlobal::finish()
{
    disconnect(this, &QThread::finished, this, &AppGlobal::onFinished);
    if (m_busying) {
        m_busying = false;
        emit netDisconnect();
    }
    wakeWaiters();
    wait();
    m_hash->wait();
}

void AppGlobal::setServerBase(qint64 base)
{
    QMutexLocker lock(&m_clockMutex);
    m_base = base;
    m_elapsed.restart();
}

qint64 AppGlobal::currentServerTime() const
{
    QMutexLocker lock(&m_clockMutex);
    return m_base == 0 ? 0 : m_base + m_elapsed.elapsed();
}

int AppGlobal::serverTime(qint64 &out, int generation, const std::atomic_bool *running)
{
    int current = m_generation.load();
    if (generation >= current) {
        QMutexLocker lock(&m_timeMutex);
        current = m_generation.load();
        if (generation >= current) {
            emit infoAsync();
            while (m_generation.load() <= current && running->load())
                m_timeChanged.wait(&m_timeMutex);
        }
        current = m_generation.load();
    }
    out = currentServerTime();
    return out == 0 ? 0 : current;
}

QString AppGlobal::signingKey(const std::atomic_bool *running) const
{
    return running->load() ? m_config.signKey : QString();
}

QString AppGlobal::deviceHash(const std::atomic_bool *running)
{
    quint8 sha[32];
    quint8 md5[16];
    if (!m_hash->read(sha, md5, running, 0))
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(sha), sizeof sha).toBase64());
}

void AppGlobal::onInfo()
{
    infoStart();
}

void AppGlobal::infoStart()
{
    if (m_busying)
        return;
    setBusying(true);
    m_stagedReplied = false;
    m_stagedHasCode = false;
    m_stagedCode = 0;
    m_stagedRecord = false;
    m_stagedLatestVersion.clear();
    m_stagedDownloadUrl.clear();
    connect(this, &QThread::finished, this, &AppGlobal::onFinished, Qt::UniqueConnection);
    start(QThread::InheritPriority);
}

void AppGlobal::beginHash(IWmicQuery *query, IDeviceAdapters *adapters)
{
    if (m_hashBegun || m_hash->generation() > 0 || m_hash->busying())
        return;
    m_hashBegun = true;
    m_hash->setWmicQuery(query);
    if (adapters)
        m_hash->setAdapters(adapters);
    m_hash->start();
}

void AppGlobal::wakeWaiters()
{
    m_hash->wake();
    QMutexLocker lock(&m_timeMutex);
    m_timeChanged.wakeAll();
}

void AppGlobal::run()
{
    const CryptoThread::Scope cryptoScope;
    const QString signKey = signingKey(&m_busying);
    const QString hash = deviceHash(&m_busying);
    if (!m_busying)
        return;
    const qint64 loc = QDateTime::currentSecsSinceEpoch();
    InfoRequest request;
    request.setApplication();
    request.deviceHash = hash;
    request.loc = QStringLiteral("%1").arg(loc);
    if (!request.build(m_config.codeKey, signKey))
        return;

    ApiClient client(m_config);
    connect(this, &CloudWorker::netDisconnect, &client, &ApiClient::stop, Qt::QueuedConnection);
    client.post(CloudConst::InfoPath, request.form);
    client.waitReply(m_busying);
    QString body;
    m_stagedReplied = client.readReply(body);
    if (!m_stagedReplied)
        return;
    const CloudEnvelope envelope = CloudEnvelope::parse(body);
    m_stagedHasCode = envelope.hasCode;
    m_stagedCode = envelope.code;
    if (!envelope.hasCode || (envelope.code != CloudConst::CodeOk && envelope.code != CloudConst::CodeUnknownAccount))
        return;
    // The service derives the reply key from the local clock the request carried.
    const QString replyKey =
        HmacSha1Crypto().hotp(m_config.codeKey, int(loc / CloudConst::HotpStepSeconds), CloudConst::HotpDigits);
    AppInfo_Dto info;
    // A reply whose record is missing or unreadable teaches nothing: the clock and the version
    // stay as they were.
    if (!envelope.decryptInto(replyKey, &info))
        return;
    m_stagedRecord = true;
    m_stagedLatestVersion = info.latestVersion();
    m_stagedDownloadUrl = info.downloadUrl();
    if (envelope.code == CloudConst::CodeOk) {
        bool ok = false;
        const qint64 base = info.timeStr().toLongLong(&ok);
        if (ok && base > 0) {
            setServerBase(base);
            qDebug() << "info " << base;
        }
    }
}

void AppGlobal::onFinished()
{
    setBusying(false);
    disconnect(this, &QThread::finished, this, &AppGlobal::onFinished);
    if (m_stagedRecord && m_stagedCode == CloudConst::CodeUnknownAccount) {
        m_downloadUrl = m_stagedDownloadUrl;
        m_latestVersion = m_stagedLatestVersion;
    } else if (m_stagedRecord && m_stagedCode == CloudConst::CodeOk
               && m_stagedLatestVersion != AppConst::appVersion().toString()) {
        m_versionInvalid = true;
        m_downloadUrl = m_stagedDownloadUrl;
        m_latestVersion = m_stagedLatestVersion;
    }
    {
        QMutexLocker lock(&m_timeMutex);
        ++m_generation;
        m_timeChanged.wakeAll();
    }
    if (m_observer)
        m_observer->appInfoChanged();
}
