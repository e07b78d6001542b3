#pragma once

#include <QList>

class AudioDevice_Model;

// Told on the GUI thread when the audio output list was refreshed. The models stay the provider's
// and go at its next refresh: a watcher copies what it keeps.
class IAudioDeviceWatcher
{
public:
    virtual void onDeviceListChanged(const QList<AudioDevice_Model *> &devices) = 0;

protected:
    ~IAudioDeviceWatcher() = default;
};
