#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

class IDeviceAdapters;
class IWmicQuery;
class NetCard_VModel;

// The device fingerprint: SHA-256 (and MD5) of the machine's serial numbers and the MAC addresses
// of its real adapters, computed once in this thread and read by any worker, which blocks until
// a result exists.
//
// The text is processor id + board serial + BIOS serial + every adapter's MAC in ascending order,
// without separators; the service binds an account to it, so it must never change for one machine.
class DeviceHashHelper : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool busying READ busying NOTIFY busyingChanged)
public:
    explicit DeviceHashHelper(QObject *parent = nullptr);
    ~DeviceHashHelper() override;

    // Borrowed; both must outlive every run. Without adapters the system's are used.
    void setWmicQuery(IWmicQuery *query);
    void setAdapters(IDeviceAdapters *adapters);

    // Starts a run from the owner's thread; false while one runs.
    bool start();
    // The blocking read of the workers. When generation is at or above the number of finished
    // runs, asks for a run and waits for it while *running stays true. False when no run has
    // ever finished.
    bool read(quint8 out32[32], quint8 out16[16], const std::atomic_bool *running, int generation);
    // Wakes the readers, so that those whose running flag has cleared stop waiting.
    void wake();

    bool busying() const { return m_busying.load(); }
    int generation() const { return m_generation.load(); }
    // The MACs of the last run's adapters, in fingerprint order.
    QStringList adapterMacs() const;

signals:
    void busyingChanged();
    void readAsync();

protected:
    void run() override;

private slots:
    void onFinished();
    void onRead();

private:
    void setBusying(bool value);

    IWmicQuery *m_wmic = nullptr;
    IDeviceAdapters *m_adapters = nullptr;
    std::unique_ptr<IDeviceAdapters> m_systemAdapters;
    std::atomic_bool m_busying{false};
    std::atomic_int m_generation{0};

    // Guards the committed result: m_sha256, m_md5, m_cards.
    mutable QMutex m_resultMutex;
    quint8 m_sha256[32] = {};
    quint8 m_md5[16] = {};
    std::vector<std::unique_ptr<NetCard_VModel>> m_cards;

    // Waiters test m_generation under this mutex; it only grows while the mutex is held.
    QMutex m_waitMutex;
    QWaitCondition m_ready;

    // The run in progress; written by the run's thread, taken by onFinished once it has ended.
    std::vector<std::unique_ptr<NetCard_VModel>> m_stagedCards;
    quint8 m_stagedSha256[32] = {};
    quint8 m_stagedMd5[16] = {};
};
