#include "media/device/AudioOutputDevice_Provider.h"

#include "media/device/AudioDevice_Model.h"
#include "media/device/IAudioDeviceWatcher.h"

#include <QCoreApplication>
#include <QDebug>

AudioOutputDevice_Provider::AudioOutputDevice_Provider(QObject *parent) : DeviceListProvider(parent)
{
}

AudioOutputDevice_Provider::~AudioOutputDevice_Provider()
{
    stopForDestruction();
    qDeleteAll(m_working);
    qDeleteAll(m_published);
}

QList<int> AudioOutputDevice_Provider::arrange(const QList<Entry> &entries, const Entry &defaultOutput)
{
    QList<int> order;
    bool defaultSeen = false;
    for (int i = 0; i < entries.size(); ++i) {
        const bool isDefault = entries[i].realm == defaultOutput.realm && entries[i].name == defaultOutput.name;
        if (isDefault && defaultSeen)
            continue;
        defaultSeen = defaultSeen || isDefault;
        order.append(i);
    }
    if (order.size() > 1) {
        for (int k = 0; k < order.size(); ++k) {
            if (entries[order[k]].name == defaultOutput.name) {
                order.move(k, 0);
                break;
            }
        }
    }
    return order;
}

void AudioOutputDevice_Provider::enumerate()
{
    const QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    const QAudioDeviceInfo def = QAudioDeviceInfo::defaultOutputDevice();
    QList<Entry> entries;
    QList<int> listed; // index into devices of each entry
    for (int i = 0; i < devices.size() && keepGoing(); ++i) {
        if (devices[i].isNull())
            continue;
        entries.append({devices[i].realm(), devices[i].deviceName()});
        listed.append(i);
    }
    if (!keepGoing())
        return;
    const QList<int> order = arrange(entries, {def.realm(), def.deviceName()});
    QThread *home = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : thread();
    for (int k : order) {
        const QAudioDeviceInfo &device = devices[listed[k]];
        const QAudioFormat preferred = device.preferredFormat();
        auto *model = new AudioDevice_Model;
        model->moveToThread(home);
        model->setDeviceIndex(listed[k]);
        model->setDefaultSampleRate(preferred.sampleRate());
        model->setMaxChannelCount(preferred.channelCount());
        model->setName(device.deviceName());
        m_working.append(model);
    }
}

void AudioOutputDevice_Provider::dropWorking()
{
    qDeleteAll(m_working);
    m_working.clear();
}

void AudioOutputDevice_Provider::publishWorking()
{
    qDeleteAll(m_published);
    m_published = m_working;
    m_working.clear();
}

void AudioOutputDevice_Provider::notifyWatchers()
{
    const QList<IAudioDeviceWatcher *> watchers = m_watchers.values();
    for (IAudioDeviceWatcher *watcher : watchers)
        watcher->onDeviceListChanged(m_published);
}

void AudioOutputDevice_Provider::bindWatcher(IAudioDeviceWatcher *watcher)
{
    if (!watcher || m_watchers.contains(watcher))
        return;
    m_watchers.insert(watcher);
    watcher->onDeviceListChanged(m_published);
}

void AudioOutputDevice_Provider::unbindWatcher(IAudioDeviceWatcher *watcher)
{
    m_watchers.remove(watcher);
}

bool chooseAudioOutputFormat(bool isFloat, int channels, int sampleRate, int preferredRate,
                             const std::function<bool(const QAudioFormat &)> &supported, QAudioFormat &format)
{
    format = QAudioFormat();
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleSize(isFloat ? 32 : 16);
    format.setSampleType(isFloat ? QAudioFormat::Float : QAudioFormat::SignedInt);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    if (supported(format))
        return true;
    format.setSampleRate(preferredRate);
    if (supported(format))
        return true;
    if (channels == 1)
        format.setChannelCount(2);
    else if (channels == 2)
        format.setChannelCount(1);
    format.setSampleRate(sampleRate);
    if (supported(format))
        return true;
    format.setSampleRate(preferredRate);
    return supported(format);
}

bool selectAudioOutputFormat(int deviceIndex, bool isFloat, int channels, int sampleRate, QAudioDeviceInfo &device,
                             QAudioFormat &format)
{
    const QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    if (deviceIndex < 0 || deviceIndex >= devices.size())
        return false;
    device = devices[deviceIndex];
    const QAudioDeviceInfo chosen = device;
    return chooseAudioOutputFormat(isFloat, channels, sampleRate, chosen.preferredFormat().sampleRate(),
                                   [&chosen](const QAudioFormat &f) { return chosen.isFormatSupported(f); }, format);
}
