#pragma once

#include "cloud/CloudConfig.h"
#include "cloud/CloudWorker.h"
#include "cloud/ICloudContext.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class DeviceHashHelper;
class IAppObserver;
class IDeviceAdapters;
class IWmicQuery;

// The server time, the latest version and the device fingerprint, shared by the cloud workers.
// The time comes from the info query, which this thread sends on demand: a worker that needs the
// time blocks in serverTime until a query newer than the one it knows has finished. Queries are
// started from the owner's (GUI) thread only.
class AppGlobal : public CloudWorker, public ICloudContext
{
    Q_OBJECT
public:
    // The process's instance, configured from the settings on first use.
    static AppGlobal &instance();

    explicit AppGlobal(const CloudConfig &config, QObject *parent = nullptr);
    ~AppGlobal() override;

    DeviceHashHelper *hashHelper() const { return m_hash.get(); }

    // ICloudContext
    const CloudConfig &config() const override { return m_config; }
    int serverTime(qint64 &out, int generation, const std::atomic_bool *running) override;
    QString signingKey(const std::atomic_bool *running) const override;
    QString deviceHash(const std::atomic_bool *running) override;

    // The server time now without waiting, 0 while unknown.
    qint64 currentServerTime() const;

    void infoStart();
    // Starts the first fingerprint run with the given readers (borrowed, alive until finish);
    // later calls do nothing. Without adapters the system's are used.
    void beginHash(IWmicQuery *query, IDeviceAdapters *adapters = nullptr);
    void wakeWaiters();
    // Teardown: ends a running query and waits for both threads.
    void finish();

    QString latestVersion() const { return m_latestVersion; }
    QString downloadUrl() const { return m_downloadUrl; }
    bool versionInvalid() const { return m_versionInvalid; }
    int generation() const { return m_generation.load(); }
    IAppObserver *observer() const { return m_observer; }
    void setObserver(IAppObserver *observer) { m_observer = observer; }

signals:
    void infoAsync();

protected:
    void run() override;

private slots:
    void onFinished();
    void onInfo();

private:
    void setServerBase(qint64 base);

    CloudConfig m_config;
    std::unique_ptr<DeviceHashHelper> m_hash;
    bool m_hashBegun = false;

    // GUI thread only.
    QString m_downloadUrl;
    QString m_latestVersion;
    bool m_versionInvalid = false;
    IAppObserver *m_observer = nullptr;

    // Guards m_base (ms since the epoch, 0 = unknown) and m_elapsed, restarted with every base.
    mutable QMutex m_clockMutex;
    qint64 m_base = 0;
    QElapsedTimer m_elapsed;

    // Waiters test m_generation under m_timeMutex; it only grows while the mutex is held.
    std::atomic_int m_generation{0};
    QMutex m_timeMutex;
    QWaitCondition m_timeChanged;

    // The running query's result, written by run and read by onFinished once the thread ended.
    bool m_stagedReplied = false;
    bool m_stagedHasCode = false;
    int m_stagedCode = 0;
    bool m_stagedRecord = false;
    QString m_stagedLatestVersion;
    QString m_stagedDownloadUrl;
};
