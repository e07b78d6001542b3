#pragma once

#include <QObject>
#include <QString>

// One audio output of the system, as listed by AudioOutputDevice_Provider. Made without a parent:
// each holder deletes its own models.
class AudioDevice_Model : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int deviceIndex READ deviceIndex WRITE setDeviceIndex NOTIFY deviceIndexChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int maxChannelCount READ maxChannelCount WRITE setMaxChannelCount NOTIFY maxChannelCountChanged)
    Q_PROPERTY(double defaultSampleRate READ defaultSampleRate WRITE setDefaultSampleRate NOTIFY
                   defaultSampleRateChanged)
public:
    AudioDevice_Model() = default;

    // The device's place in the system's list of outputs when it was listed.
    int deviceIndex() const { return m_deviceIndex; }
    void setDeviceIndex(int v) { m_deviceIndex = v; emit deviceIndexChanged(); }
    QString name() const { return m_name; }
    void setName(const QString &v) { m_name = v; emit nameChanged(); }
    double defaultSampleRate() const { return m_defaultSampleRate; }
    void setDefaultSampleRate(double v) { m_defaultSampleRate = v; emit defaultSampleRateChanged(); }
    int maxChannelCount() const { return m_maxChannelCount; }
    void setMaxChannelCount(int v) { m_maxChannelCount = v; emit maxChannelCountChanged(); }

    void copyTo(AudioDevice_Model *other) const;

signals:
    void deviceIndexChanged();
    void defaultSampleRateChanged();
    void maxChannelCountChanged();
    void nameChanged();

private:
    int m_deviceIndex = 0;
    QString m_name;
    double m_defaultSampleRate = 0;
    int m_maxChannelCount = 0;
};
