#include "media/device/DeviceListProvider.h"

DeviceListProvider::DeviceListProvider(QObject *parent) : QThread(parent)
{
    connect(this, &QThread::finished, this, &DeviceListProvider::onFinished);
}

DeviceListProvider::~DeviceListProvider()
{
    stopForDestruction();
}

void DeviceListProvider::stopForDestruction()
{
    m_running = false;
    wait();
    m_enumerated.load(std::memory_order_acquire);
}

void DeviceListProvider::beginRefresh()
{
    if (m_running.load() || isRunning())
        return;
    prepareRefresh();
    m_running = true;
    emit runningChanged();
    start(QThread::InheritPriority);
}

void DeviceListProvider::endRefresh(bool isDestroy)
{
    if (!m_running.load())
        return;
    m_running = false;
    if (!isDestroy)
        emit runningChanged();
    wait();
    m_enumerated.load(std::memory_order_acquire);
    dropWorking();
}

void DeviceListProvider::run()
{
    enumerate();
    m_enumerated.fetch_add(1, std::memory_order_release);
}

void DeviceListProvider::onFinished()
{
    m_enumerated.load(std::memory_order_acquire);
    if (m_running.exchange(false))
        emit runningChanged();
    publishWorking();
    if (!m_inited) {
        m_inited = true;
        emit initedChanged();
    }
    notifyWatchers();
}
