#pragma once

#include <QObject>
#include <QStringList>

// The quality of the five streaming features: index 0 standard ("标清"), 1 high ("高清"), kept in
// the settings group BitrateInfoTypes.
class BitrateSetting_SubPageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int screenShareBitrateIndex READ screenShareBitrateIndex WRITE setScreenShareBitrateIndex NOTIFY screenShareBitrateIndexChanged)
    Q_PROPERTY(int cameraShareBitrateIndex READ cameraShareBitrateIndex WRITE setCameraShareBitrateIndex NOTIFY cameraShareBitrateIndexChanged)
    Q_PROPERTY(int screenMonitorBitrateIndex READ screenMonitorBitrateIndex WRITE setScreenMonitorBitrateIndex NOTIFY screenMonitorBitrateIndexChanged)
    Q_PROPERTY(int cameraMonitorBitrateIndex READ cameraMonitorBitrateIndex WRITE setCameraMonitorBitrateIndex NOTIFY cameraMonitorBitrateIndexChanged)
    Q_PROPERTY(int videoLiveBitrateIndex READ videoLiveBitrateIndex WRITE setVideoLiveBitrateIndex NOTIFY videoLiveBitrateIndexChanged)
    Q_PROPERTY(QStringList bitrates READ bitrates CONSTANT)
public:
    explicit BitrateSetting_SubPageVModel(QObject *parent = nullptr);

    int screenShareBitrateIndex() const { return m_indexes[0]; }
    void setScreenShareBitrateIndex(int index);
    int cameraShareBitrateIndex() const { return m_indexes[1]; }
    void setCameraShareBitrateIndex(int index);
    int screenMonitorBitrateIndex() const { return m_indexes[2]; }
    void setScreenMonitorBitrateIndex(int index);
    int cameraMonitorBitrateIndex() const { return m_indexes[3]; }
    void setCameraMonitorBitrateIndex(int index);
    int videoLiveBitrateIndex() const { return m_indexes[4]; }
    void setVideoLiveBitrateIndex(int index);
    QStringList bitrates() const { return m_bitrates; }

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void configRead();
    Q_INVOKABLE void configWrite();

signals:
    void screenShareBitrateIndexChanged();
    void cameraShareBitrateIndexChanged();
    void screenMonitorBitrateIndexChanged();
    void cameraMonitorBitrateIndexChanged();
    void videoLiveBitrateIndexChanged();

private:
    void setIndex(int slot, int index);

    // In the order of the keys ScreenShare, CameraShare, ScreenMonitor, CameraMonitor, VideoLive.
    int m_indexes[5] = {0, 0, 0, 0, 0};
    const QStringList m_bitrates{QStringLiteral("标清"), QStringLiteral("高清")};
};
