#pragma once

#include "media/audio/AudioLevelMeter.h"

#include <QObject>

#include <atomic>

// Volume, mute and the level meter of one player's sound. The page sets volume and mute on the GUI
// thread; the player's thread runs process on every buffer just before it is written.
class VolumeControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool mute READ mute WRITE setMute NOTIFY muteChanged)
    Q_PROPERTY(double minVolume READ minVolume CONSTANT)
    Q_PROPERTY(double maxVolume READ maxVolume CONSTANT)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(double maxLevel READ maxLevel NOTIFY maxLevelChanged)
public:
    explicit VolumeControl(QObject *parent = nullptr);

    double volume() const { return m_volume.load(); }
    // dB; a value that is not finite is ignored, any other is held within minVolume..maxVolume
    // before it becomes the gain. Always notifies.
    void setVolume(double db);
    bool mute() const { return m_mute.load(); }
    void setMute(bool on);
    double minVolume() const { return -96.0; }
    double maxVolume() const { return 0.0; }
    double gain() const { return m_gain.load(); }
    double level() const { return m_level.load(); }
    double maxLevel() const { return m_maxLevel.load(); }

    // Before a run starts: the sample format of what process will see.
    void setFormat(bool isFloat, int channels);
    // Applies gain and mute in place and measures the buffer.
    void process(unsigned char *buffer, int bytes);

signals:
    void volumeChanged();
    void muteChanged();
    void levelChanged();
    void maxLevelChanged();

private:
    std::atomic<double> m_gain{1.0};
    std::atomic<double> m_volume{0.0};
    std::atomic<bool> m_mute{false};
    std::atomic<double> m_level{AudioLevelMeter::Floor};
    std::atomic<double> m_maxLevel{AudioLevelMeter::Floor};
    AudioLevelMeter m_meter; // the player's thread
};
