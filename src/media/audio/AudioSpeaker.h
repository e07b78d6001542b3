#pragma once

#include "media/device/IAudioDeviceWatcher.h"
#include "net/base/BoundedLog.h"

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <atomic>
#include <memory>

class AudioDevice_Model;
class AudioOutputDevice_Provider;
class QAudioOutput;
class QIODevice;

// A push-mode sound sink on one output of the device list. The page binds it to the list and picks
// the device (GUI thread); the owning player starts, writes and closes it on its own thread.
class AudioSpeaker : public QObject, public IAudioDeviceWatcher
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started WRITE setStarted NOTIFY startedChanged)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY channelCountChanged)
    Q_PROPERTY(int sampleRate READ sampleRate NOTIFY sampleRateChanged)
    Q_PROPERTY(bool sampleFormatIsFloat READ sampleFormatIsFloat NOTIFY sampleFormatIsFloatChanged)
    Q_PROPERTY(QVariantList outputDevices READ outputDevices NOTIFY outputDevicesChanged)
    Q_PROPERTY(int audioOutputIndex READ audioOutputIndex WRITE setAudioOutputIndex NOTIFY audioOutputIndexChanged)
public:
    explicit AudioSpeaker(QObject *parent = nullptr);
    ~AudioSpeaker() override;

    bool started() const { return m_started.load(); }
    // Stopping always takes effect; starting only when the chosen device supports the format.
    void setStarted(bool on);
    int channelCount() const { return m_format.channelCount(); }
    int sampleRate() const { return m_format.sampleRate(); }
    bool sampleFormatIsFloat() const { return m_format.sampleType() == QAudioFormat::Float; }
    QVariantList outputDevices() const;
    int outputDeviceCount() const { return m_outputDevices.size(); }
    int audioOutputIndex() const { return m_audioOutputIndex; }
    void setAudioOutputIndex(int index);

    // GUI thread: picks the device of outputDevices[index] and a format for it.
    bool open(int index, int sampleRate, int channels, bool isFloat, int chunkMs);
    // Opens the system's output at deviceIndex directly (owners without a bound list).
    bool openDevice(int deviceIndex, int sampleRate, int channels, bool isFloat, int chunkMs);
    int setChunkMs(int ms);
    int chunkBytes() const { return m_chunkBytes; }

    // Player thread.
    bool openOutput();
    void closeOutput();
    // 1 when all length bytes were written, -1 (nothing written) when not started or they do not fit.
    int write(const unsigned char *data, int length);
    int bytesFree() const;
    // The most frames one write should carry, at most maxFrames: a tenth of the device buffer. The
    // players write a slice only while more than it is free, so they fill the buffer to within one
    // slice of the top; the sound server starts a stream only once it holds most of its buffer
    // (PulseAudio: all but its 20 ms request size), and a longer slice would leave the stream
    // waiting for ever, a slice as long as the buffer never being written at all.
    int sliceFrames(int maxFrames) const;
    // How long a writer waits for more than `bytes` to be free when freeBytes are, for an output
    // of frameBytes a frame at sampleRate: until the output has played the missing part, but at
    // least half of what is to be written. The sound server takes sound from the output in periods
    // of its own, not frame by frame, so waking for the few frames missing would only poll (a
    // thousand times a second); the output still holds all but about one slice while the writer
    // waits.
    static double roomWaitMs(int bytes, int freeBytes, int frameBytes, int sampleRate);
    qint64 processedUSecs() const;
    qint64 bufferedUSecs() const;
    bool isActive() const { return m_started.load() && m_output != nullptr; }
    void suspend();
    void resume();

    Q_INVOKABLE void binding(AudioOutputDevice_Provider *_device_Provider);
    Q_INVOKABLE void unbinding();

    void onDeviceListChanged(const QList<AudioDevice_Model *> &devices) override;

public slots:
    void onStateChanged(QAudio::State audioState);

signals:
    void startedChanged();
    void channelCountChanged();
    void sampleRateChanged();
    void sampleFormatIsFloatChanged();
    void outputDevicesChanged();
    void audioOutputIndexChanged();

private:
    bool applyFormat(bool chosen, const QAudioDeviceInfo &device, const QAudioFormat &format, int chunkMs);
    void recomputeChunkBytes();

    QAudioOutput *m_output = nullptr; // made, used and deleted on the player's thread
    QIODevice *m_io = nullptr;
    QAudioDeviceInfo m_device;
    QAudioFormat m_format;
    int m_chunkMs = 20;
    int m_chunkBytes = 0;
    std::atomic<bool> m_started{false};
    QList<AudioDevice_Model *> m_outputDevices; // owned copies
    int m_audioOutputIndex = 0;
    QPointer<AudioOutputDevice_Provider> m_provider;
    // An output that runs dry goes idle and then active again at each hole, many times a second on
    // a busy PC: each state is a line, then a count.
    BoundedLog m_stateLog;
};
