#include "media/audio/AudioSpeaker.h"

#include "media/device/AudioDevice_Model.h"
#include "media/device/AudioOutputDevice_Provider.h"

#include <QAudioOutput>
#include <QDebug>

#include <algorithm>

AudioSpeaker::AudioSpeaker(QObject *parent) : QObject(parent) {}

AudioSpeaker::~AudioSpeaker()
{
    unbinding();
    qDeleteAll(m_outputDevices);
    delete m_output;
}

void AudioSpeaker::setStarted(bool on)
{
    const bool was = m_started.load();
    if (!on)
        m_started = false;
    else if (!m_device.isNull() && m_format.isValid() && m_device.isFormatSupported(m_format))
        m_started = true;
    if (was != m_started.load())
        emit startedChanged();
}

QVariantList AudioSpeaker::outputDevices() const
{
    QVariantList list;
    for (AudioDevice_Model *model : m_outputDevices)
        list.append(QVariant::fromValue(static_cast<QObject *>(model)));
    return list;
}

void AudioSpeaker::setAudioOutputIndex(int index)
{
    m_audioOutputIndex = index;
    emit audioOutputIndexChanged();
}

bool AudioSpeaker::open(int index, int sampleRate, int channels, bool isFloat, int chunkMs)
{
    if (index < 0 || index >= m_outputDevices.size() || !m_outputDevices.at(index))
        return false;
    return openDevice(m_outputDevices.at(index)->deviceIndex(), sampleRate, channels, isFloat, chunkMs);
}

bool AudioSpeaker::openDevice(int deviceIndex, int sampleRate, int channels, bool isFloat, int chunkMs)
{
    QAudioDeviceInfo device;
    QAudioFormat format;
    const bool chosen = selectAudioOutputFormat(deviceIndex, isFloat, channels, sampleRate, device, format);
    return applyFormat(chosen, device, format, chunkMs);
}

bool AudioSpeaker::applyFormat(bool chosen, const QAudioDeviceInfo &device, const QAudioFormat &format, int chunkMs)
{
    if (!chosen)
        return false;
    m_device = device;
    m_format = format;
    m_chunkMs = chunkMs;
    recomputeChunkBytes();
    emit channelCountChanged();
    emit sampleRateChanged();
    emit sampleFormatIsFloatChanged();
    return true;
}

void AudioSpeaker::recomputeChunkBytes()
{
    if (m_chunkMs <= 0 || !m_format.isValid()) {
        m_chunkBytes = 0;
        return;
    }
    const int bytesPerSample = sampleFormatIsFloat() ? 4 : 2;
    m_chunkBytes = int(double(m_format.sampleRate()) * m_format.channelCount() * bytesPerSample / (1000.0 / m_chunkMs));
}

int AudioSpeaker::setChunkMs(int ms)
{
    if (ms != m_chunkMs || m_chunkBytes == 0) {
        m_chunkMs = ms;
        recomputeChunkBytes();
    }
    return m_chunkBytes;
}

bool AudioSpeaker::openOutput()
{
    if (!m_started.load() || m_output)
        return false;
    m_output = new QAudioOutput(m_device, m_format);
    m_output->setBufferSize(m_chunkBytes);
    // The output lives on the thread that opens it (a player's own); its state is only logged, so
    // it is logged there rather than handed to this object's thread through the event queue.
    connect(m_output, &QAudioOutput::stateChanged, this, &AudioSpeaker::onStateChanged, Qt::DirectConnection);
    m_io = m_output->start();
    if (!m_io) {
        delete m_output;
        m_output = nullptr;
        return false;
    }
    qDebug() << "AudioSpeaker init" << m_output->bufferSize() << m_output->bytesFree() << m_io->bytesAvailable()
             << m_io->bytesToWrite();
    return true;
}

void AudioSpeaker::closeOutput()
{
    if (!m_started.load() || !m_output)
        return;
    m_output->stop();
    delete m_output;
    m_output = nullptr;
    m_io = nullptr;
    m_stateLog.flushAll();
}

int AudioSpeaker::write(const unsigned char *data, int length)
{
    if (!m_started.load() || !m_output || !m_io || !data || length < 0 || m_output->bytesFree() < length)
        return -1;
    qint64 done = 0;
    while (done < length) {
        const qint64 n = m_io->write(reinterpret_cast<const char *>(data) + done, length - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done == length ? 1 : -1;
}

int AudioSpeaker::bytesFree() const
{
    return m_started.load() && m_output ? m_output->bytesFree() : 0;
}

int AudioSpeaker::sliceFrames(int maxFrames) const
{
    const int frameBytes = m_format.sampleSize() * m_format.channelCount() / 8;
    if (!m_started.load() || !m_output || frameBytes <= 0)
        return maxFrames;
    return std::clamp(m_output->bufferSize() / 10 / frameBytes, 1, std::max(1, maxFrames));
}

double AudioSpeaker::roomWaitMs(int bytes, int freeBytes, int frameBytes, int sampleRate)
{
    if (frameBytes <= 0 || sampleRate <= 0 || bytes <= 0)
        return 0.0;
    const double msPerByte = 1000.0 / double(frameBytes) / double(sampleRate);
    const double missing = double(std::max(0, bytes - freeBytes + frameBytes));
    return std::max(missing, double(bytes) / 2.0) * msPerByte;
}

qint64 AudioSpeaker::processedUSecs() const
{
    return m_started.load() && m_output ? m_output->processedUSecs() : 0;
}

qint64 AudioSpeaker::bufferedUSecs() const
{
    if (!m_started.load() || !m_output)
        return 0;
    const int frameBytes = m_format.sampleSize() * m_format.channelCount() / 8;
    if (frameBytes <= 0 || m_format.sampleRate() <= 0)
        return 0;
    const qint64 buffered = qint64(m_output->bufferSize()) - m_output->bytesFree();
    return buffered * 1000000 / frameBytes / m_format.sampleRate();
}

void AudioSpeaker::suspend()
{
    if (m_output)
        m_output->suspend();
}

void AudioSpeaker::resume()
{
    if (m_output)
        m_output->resume();
}

void AudioSpeaker::binding(AudioOutputDevice_Provider *_device_Provider)
{
    if (!_device_Provider || m_provider == _device_Provider)
        return;
    unbinding();
    m_provider = _device_Provider;
    _device_Provider->bindWatcher(this);
}

void AudioSpeaker::unbinding()
{
    if (!m_provider)
        return;
    qDebug() << "AudioSpeaker unbinding";
    m_provider->unbindWatcher(this);
    m_provider = nullptr;
}

void AudioSpeaker::onDeviceListChanged(const QList<AudioDevice_Model *> &devices)
{
    qDeleteAll(m_outputDevices);
    m_outputDevices.clear();
    for (AudioDevice_Model *model : devices) {
        auto *copy = new AudioDevice_Model;
        model->copyTo(copy);
        m_outputDevices.append(copy);
    }
    emit outputDevicesChanged();
}

void AudioSpeaker::onStateChanged(QAudio::State audioState)
{
    const char *kind = "AudioSpeaker stateChanged";
    switch (audioState) {
    case QAudio::ActiveState: kind = "AudioSpeaker stateChanged ActiveState"; break;
    case QAudio::SuspendedState: kind = "AudioSpeaker stateChanged SuspendedState"; break;
    case QAudio::StoppedState: kind = "AudioSpeaker stateChanged StoppedState"; break;
    case QAudio::IdleState: kind = "AudioSpeaker stateChanged IdleState"; break;
    case QAudio::InterruptedState: kind = "AudioSpeaker stateChanged InterruptedState"; break;
    }
    m_stateLog.write(kind, QStringLiteral("output"));
}
