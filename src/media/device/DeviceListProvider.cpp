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
    dropWorking();
}

void DeviceListProvider::onFinished()
{
    if (m_running.exchange(false))
        emit runningChanged();
    publishWorking();
    if (!m_inited) {
        m_inited = true;
        emit initedChanged();
    }
    notifyWatchers();
}
