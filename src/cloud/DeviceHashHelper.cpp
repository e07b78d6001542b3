#include "cloud/DeviceHashHelper.h"

#include "cloud/NetCard_VModel.h"
#include "core/CryptoThread.h"
#include "core/Md5Crypto.h"
#include "core/Sha256Crypto.h"
#include "platform/DeviceAdapters.h"
#include "platform/IWmicQuery.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

DeviceHashHelper::DeviceHashHelper(QObject *parent)
    : QThread(parent), m_systemAdapters(std::make_unique<SystemDeviceAdapters>())
{
    connect(this, &DeviceHashHelper::readAsync, this, &DeviceHashHelper::onRead, Qt::QueuedConnection);
}

DeviceHashHelper::~DeviceHashHelper()
{
    wait();
}

void DeviceHashHelper::setWmicQuery(IWmicQuery *query)
{
    m_wmic = query;
}

void DeviceHashHelper::setAdapters(IDeviceAdapters *adapters)
{
    m_adapters = adapters;
}

void DeviceHashHelper::setBusying(bool value)
{
    m_busying = value;
    emit busyingChanged();
}

bool DeviceHashHelper::start()
{
    if (m_busying)
        return false;
    setBusying(true);
    m_stagedCards.clear();
    connect(this, &QThread::finished, this, &DeviceHashHelper::onFinished, Qt::UniqueConnection);
    QThread::start(QThread::InheritPriority);
    return true;
}

void DeviceHashHelper::onRead()
{
    start();
}

bool DeviceHashHelper::read(quint8 out32[32], quint8 out16[16], const std::atomic_bool *running, int generation)
{
    if (generation >= m_generation.load()) {
        qDebug() << "device hash read a";
        emit readAsync();
        QMutexLocker lock(&m_waitMutex);
        while (running->load() && generation >= m_generation.load())
            m_ready.wait(&m_waitMutex);
        qDebug() << "device hash read b";
    }
    if (m_generation.load() < 1)
        return false;
    QMutexLocker lock(&m_resultMutex);
    std::memcpy(out32, m_sha256, sizeof m_sha256);
    std::memcpy(out16, m_md5, sizeof m_md5);
    return true;
}

void DeviceHashHelper::wake()
{
    QMutexLocker lock(&m_waitMutex);
    m_ready.wakeAll();
}

QStringList DeviceHashHelper::adapterMacs() const
{
    QMutexLocker lock(&m_resultMutex);
    QStringList macs;
    for (const auto &card : m_cards)
        macs << card->mac();
    return macs;
}

void DeviceHashHelper::run()
{
    const CryptoThread::Scope cryptoScope;
    IDeviceAdapters *adapters = m_adapters ? m_adapters : m_systemAdapters.get();
    const QList<DeviceAdapter> found = adapters->physicalAdapters();
    for (const DeviceAdapter &adapter : found) {
        auto card = std::make_unique<NetCard_VModel>();
        card->setMac(adapter.mac);
        card->setName(adapter.name);
        card->setAdaptorId(adapter.id);
        card->setAdaptorIndex(adapter.index);
        card->setHumanReadableName(adapter.humanReadableName);
        card->moveToThread(thread());
        m_stagedCards.push_back(std::move(card));
    }
    // The order the system lists its adapters in may change between starts; the MACs do not.
    std::stable_sort(m_stagedCards.begin(), m_stagedCards.end(),
                     [](const auto &a, const auto &b) { return a->mac() < b->mac(); });

    QString bios;
    QString board;
    QString processor;
    if (m_wmic) {
        m_wmic->initialize();
        bios = m_wmic->biosSerial();
        board = m_wmic->boardSerial();
        processor = m_wmic->processorId();
        m_wmic->release();
    }
    QString text = processor + board + bios;
    for (const auto &card : m_stagedCards)
        text += card->mac();
    const QByteArray bytes = text.toUtf8();
    unsigned char sha[32] = {};
    unsigned char md5[16] = {};
    Sha256Crypto().sha256Data(bytes, sha, &m_busying);
    Md5Crypto().md5Data(bytes, md5, &m_busying);
    std::memcpy(m_stagedSha256, sha, sizeof sha);
    std::memcpy(m_stagedMd5, md5, sizeof md5);
}

void DeviceHashHelper::onFinished()
{
    qDebug() << "onRead device end a";
    setBusying(false);
    disconnect(this, &QThread::finished, this, &DeviceHashHelper::onFinished);
    {
        QMutexLocker lock(&m_resultMutex);
        std::memcpy(m_sha256, m_stagedSha256, sizeof m_sha256);
        std::memcpy(m_md5, m_stagedMd5, sizeof m_md5);
        m_cards = std::move(m_stagedCards);
        m_stagedCards.clear();
    }
    qDebug() << "onRead device end b";
    QMutexLocker lock(&m_waitMutex);
    ++m_generation;
    m_ready.wakeAll();
}
