#pragma once

#include "share/seat/IVideoSyncPresent.h"
#include "share/stream/PlayerPictures.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FileReceiveHelper;
class MediaPlayer;
class SeatLinkWorker;

// The seat's side of a synchronised video: plays the seat's own copy of a distributed video,
// following the central's player state (code 20): play, pause, stop, seek, mute and volume. A
// seat that does not hold the whole, checked file yet waits (its view shows the progress) and
// starts once the file is complete, at the central's last position plus the time since that
// state. There is no continuous drift correction; the seat re-seeks when the central seeks.
// GUI thread.
class VideoSyncPresentModule : public QObject, public IVideoSyncPresent
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(uint identity READ identity NOTIFY identityChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(uint receivedCount READ receivedCount NOTIFY receivedCountChanged)
    Q_PROPERTY(uint stockCount READ stockCount NOTIFY stockCountChanged)
    // A video is running on the central and this seat's copy does not play yet.
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
    Q_PROPERTY(MediaPlayer *player READ player CONSTANT)
public:
    // A local clock in milliseconds (monotonic).
    using Clock = std::function<qint64()>;
    // A state more than this old when the file opens moves the start on by its age.
    static constexpr qint64 LateStartMs = 1000;
    // How near its end a seat's copy counts as finishing when the central has finished.
    static constexpr qint64 EndWindowMs = 5;

    // What the module needs to know of a distributed file the seat holds.
    struct HeldFile
    {
        quint32 pieceCount = 0;
        quint32 receivedPieces = 0;
        QString name;
        QString path;
    };
    // Where the files are looked up: among those the round receives, then those it could not
    // take; and whether a file is whole and checked against its digests. The receiver's by default.
    struct Files
    {
        std::function<std::optional<HeldFile>(quint32 identity)> find;
        std::function<bool(quint32 identity)> isComplete;
    };

    VideoSyncPresentModule(SeatLinkWorker *link, FileReceiveHelper *fileReceiver, QObject *parent = nullptr);
    ~VideoSyncPresentModule() override;

    void setClock(Clock clock);
    void setFiles(Files files);

    bool started() const { return m_started; }
    uint identity() const { return m_identity; }
    QString fileName() const { return m_fileName; }
    uint receivedCount() const { return m_receivedCount; }
    uint stockCount() const { return m_stockCount; }
    bool waiting() const { return m_identity != 0 && !m_playerOpened; }
    MediaPlayer *player() const { return m_player.get(); }
    // The last volume (dB) and mute the central asked for.
    double volume() const { return m_volume; }

    void toState(SyncVideoStateCommand *state) override;
    void onFileAppended(quint32 activityNumber, quint32 identity, bool failed) override;
    void stop() override;
    void onHostClock(qint64 hostClock) override;

    // The view's renderer (a YUV420_Render): every picture goes to it straight from C++.
    Q_INVOKABLE void attachRender(QObject *render);
    // The view's one control: mutes or unmutes this seat's sound.
    Q_INVOKABLE void toggleMute();

signals:
    void startedChanged();
    void identityChanged();
    void fileNameChanged();
    void receivedCountChanged();
    void stockCountChanged();
    void waitingChanged();
    void receiveFrame(int width, int height, const QByteArray &data);

public slots:
    void onPresented();
    void onPlayFinished();
    void onOpenFinished();
    void onFileProgressed(uint identity, uint packetCount, qlonglong currentSize);

private:
    void setIdentity(uint identity);
    void setStarted(bool started);
    void setReceivedCount(uint count);
    void setPlayerOpened(bool opened);
    // Looks the file up among the files the round receives (then the failed ones); false when
    // the seat does not know it.
    bool takeFile();
    bool fileReady() const;
    void playFile();
    void applyVolume();
    void applyPlayState();
    // How long ago the central built the kept state.
    qint64 stateAge() const;
    void keepVolume(double volume);

    SeatLinkWorker *m_link;
    FileReceiveHelper *m_fileReceiver;
    Clock m_clock;
    Files m_files;
    std::unique_ptr<MediaPlayer> m_player;
    PlayerPictures m_pictures;

    bool m_started = false;
    uint m_identity = 0;
    QString m_fileName;
    uint m_receivedCount = 0;
    uint m_stockCount = 0;
    bool m_playerOpened = false;

    QString m_filePath;
    bool m_replayPending = false;
    quint32 m_activityNumber = 0;
    qint64 m_receivedAt = 0;
    quint64 m_centralClock = 0;
    quint64 m_position = 0;
    quint64 m_seekMark = 0;
    double m_volume = 0.0;
    bool m_mute = false;
    bool m_paused = false;
    bool m_playing = false;

    // The central's host clock at the local clock's m_hostClockAt (the login's confirmation).
    bool m_hostClockKnown = false;
    qint64 m_hostClock = 0;
    qint64 m_hostClockAt = 0;

    QMetaObject::Connection m_progress;
    QMetaObject::Connection m_playFinished;
    QMetaObject::Connection m_render;
};
