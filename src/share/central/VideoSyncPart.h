#pragma once

#include "classroom/central/distribution/IVideoSync.h"
#include "share/stream/PlayerPictures.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class CentralSeat_VModel;
class ISeatClocker;
class MediaPlayer;
class SeatHostWorker;

// The central's side of a synchronised video: plays a distributed video in its own player and
// tells every seat of the round its player's state (code 20) whenever the teacher opens, plays,
// pauses, seeks, mutes or changes the volume, so that each seat plays its own copy in step. No
// picture or sound goes over the network. GUI thread.
class VideoSyncPart : public QObject, public IVideoSync
{
    Q_OBJECT
    Q_PROPERTY(uint identity READ identity NOTIFY identityChanged)
    Q_PROPERTY(MediaPlayer *player READ player CONSTANT)
public:
    static constexpr int VolumeSettleMs = 20;

    explicit VideoSyncPart(SeatHostWorker *seatHost, QObject *parent = nullptr);
    ~VideoSyncPart() override;

    // The host clock the states carry (the session's); without one, the wall clock.
    void setClocker(ISeatClocker *clocker) { m_clocker = clocker; }

    uint identity() const { return m_identity; }
    MediaPlayer *player() const { return m_player.get(); }
    QList<CentralSeat_VModel *> seats() const;

    void open(const QString &path, uint identity, const QList<CentralSeat_VModel *> &seats) override;

    Q_INVOKABLE bool supportFormat(const QString &ext) const;
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop() override;
    Q_INVOKABLE void tryMute(bool flag);
    Q_INVOKABLE void tryVolume(double volume);
    Q_INVOKABLE void trySeek(qlonglong currentTime);
    // The page's renderer (a YUV420_Render): every picture goes to it straight from C++.
    Q_INVOKABLE void attachRender(QObject *render);

signals:
    void identityChanged();
    // data wraps the player's picture, valid until the next receiveFrame.
    void receiveFrame(int width, int height, const QByteArray &data);
    void openSuccees();
    // The video could not be opened; nothing was sent to the seats.
    void openFailed();

public slots:
    void onPresented();
    void onOpenFinished();
    void onVolumeTick();

private:
    bool synchronising() const;
    void standAtTheEnd();
    void setIdentity(uint identity);
    qint64 hostClock() const;
    void sendState(qint64 position);
    void sendStop();

    SeatHostWorker *m_seatHost;
    ISeatClocker *m_clocker = nullptr;
    std::unique_ptr<MediaPlayer> m_player;
    PlayerPictures m_pictures;
    QSet<QString> m_suffixes;
    QTimer m_volumeTimer;
    uint m_identity = 0;
    QList<QPointer<CentralSeat_VModel>> m_seats;
    quint64 m_seekMark = 0;
    QMetaObject::Connection m_openFinished;
    QMetaObject::Connection m_render;
};
