#pragma once

#include "media/device/DeviceListProvider.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class AudioDevice_Model;
class IAudioDeviceWatcher;

// The system's audio outputs (Qt Multimedia), listed on the provider's own thread, with the default
// output first.
class AudioOutputDevice_Provider : public DeviceListProvider
{
    Q_OBJECT
public:
    struct Entry
    {
        QString realm;
        QString name;
    };

    explicit AudioOutputDevice_Provider(QObject *parent = nullptr);
    ~AudioOutputDevice_Provider() override;

    QList<AudioDevice_Model *> published() const { return m_published; }

    // A watcher not yet bound is added and told the current list at once; a second bind does nothing.
    void bindWatcher(IAudioDeviceWatcher *watcher);
    void unbindWatcher(IAudioDeviceWatcher *watcher);

    // The order in which listed outputs are offered, as indexes into entries: an entry that repeats
    // the default output (same realm and name) after its first appearance is left out, and the first
    // entry named like the default goes to the front. Outputs that merely share the default's realm
    // are all kept.
    static QList<int> arrange(const QList<Entry> &entries, const Entry &defaultOutput);

protected:
    void enumerate() override;
    void dropWorking() override;
    void publishWorking() override;
    void notifyWatchers() override;

private:
    QList<AudioDevice_Model *> m_published;
    QList<AudioDevice_Model *> m_working; // the enumeration thread's while running
    QSet<IAudioDeviceWatcher *> m_watchers;
};

// Picks the output deviceIndex of the system's list and a PCM format for it: the asked rate and
// channels, 32-bit float or 16-bit signed, little-endian; when the device refuses that, its preferred
// rate; then the other of mono and stereo at the asked rate; then that at the preferred rate. False
// when the index is outside the list or the last format tried is refused too.
bool selectAudioOutputFormat(int deviceIndex, bool isFloat, int channels, int sampleRate, QAudioDeviceInfo &device,
                             QAudioFormat &format);
// The same choice for a device described by its preferred rate and what it accepts.
bool chooseAudioOutputFormat(bool isFloat, int channels, int sampleRate, int preferredRate,
                             const std::function<bool(const QAudioFormat &)> &supported, QAudioFormat &format);
