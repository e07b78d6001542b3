#include "share/central/VideoSyncPart.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "media/audio/VolumeControl.h"
#include "media/player/MediaPlayer.h"
#include "media/render/YUV420_Render.h"
#include "net/link/ISeatClocker.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"

#include <QDateTime>
#include <QDebug>

#include <memory>

VideoSyncPart::VideoSyncPart(SeatHostWorker *seatHost, QObject *parent)
    : QObject(parent), m_seatHost(seatHost), m_player(std::make_unique<MediaPlayer>())
{
    for (const QString &suffix : MediaPlayer::videoFileSuffixes() + MediaPlayer::audioFileSuffixes())
        m_suffixes.insert(suffix);
    connect(m_player.get(), &MediaPlayer::presented, this, &VideoSyncPart::onPresented, Qt::QueuedConnection);
    // Queued: the player sets itself back to the start only after it told its end.
    connect(m_player.get(), &MediaPlayer::playFinished, this, &VideoSyncPart::standAtTheEnd, Qt::QueuedConnection);
    // After the end the view keeps the last picture; a seek then shows the picture of its place.
    m_player->setStillOnStoppedSeek(true);
    m_volumeTimer.setSingleShot(true);
    m_volumeTimer.setInterval(VolumeSettleMs);
    connect(&m_volumeTimer, &QTimer::timeout, this, &VideoSyncPart::onVolumeTick);
}

VideoSyncPart::~VideoSyncPart()
{
    m_player->close();
}

QList<CentralSeat_VModel *> VideoSyncPart::seats() const
{
    QList<CentralSeat_VModel *> list;
    for (const QPointer<CentralSeat_VModel> &seat : m_seats)
        if (seat)
            list << seat.data();
    return list;
}

bool VideoSyncPart::synchronising() const
{
    return m_identity != 0 && m_player->opened();
}

void VideoSyncPart::setIdentity(uint identity)
{
    m_identity = identity;
    emit identityChanged();
}

qint64 VideoSyncPart::hostClock() const
{
    return m_clocker ? m_clocker->clockMSecs() : QDateTime::currentMSecsSinceEpoch();
}

void VideoSyncPart::open(const QString &path, uint identity, const QList<CentralSeat_VModel *> &seats)
{
    // Another video of the class ends first: its seats stop theirs.
    if (m_identity != 0 && m_identity != identity)
        stop();
    setIdentity(identity);
    m_seats.clear();
    for (CentralSeat_VModel *seat : seats)
        m_seats << seat;
    if (m_player->inited()) {
        // The same video again: the seats that were added get the state now.
        if (synchronising())
            sendState(m_player->currentTime());
        return;
    }
    disconnect(m_openFinished);
    m_openFinished = connect(m_player.get(), &MediaPlayer::openFinished, this, &VideoSyncPart::onOpenFinished);
    openMediaFile(*m_player, path);
    if (!m_player->isPlaying())
        m_player->play();
}

void VideoSyncPart::onOpenFinished()
{
    disconnect(m_openFinished);
    if (m_identity == 0)
        return;
    if (!m_player->opened()) {
        qWarning() << "VideoSync open failed" << m_identity;
        setIdentity(0);
        m_seats.clear();
        m_volumeTimer.stop();
        emit openFailed();
        return;
    }
    m_seekMark = 0;
    emit openSuccees();
    sendState(0);
}

void VideoSyncPart::sendState(qint64 position)
{
    const quint32 number = m_seatHost ? quint32(m_seatHost->vorelindNumber()) : 0;
    VolumeControl *volume = m_player->volumeControl();
    for (CentralSeat_VModel *seat : seats()) {
        auto command = std::make_unique<SyncVideoStateCommand>();
        command->head.type = WireConst::SyncVideoState;
        command->head.number = number;
        command->identity = m_identity;
        command->hostClock = quint64(hostClock());
        command->seekMark = m_seekMark;
        command->position = quint64(qMax<qint64>(0, position));
        command->playing = m_player->isPlaying();
        command->paused = m_player->paused();
        command->mute = volume->mute();
        command->volume = volume->volume();
        if (command->write())
            seat->state().post(command.release());
        else
            qWarning() << "VideoSync state not encoded";
    }
}

void VideoSyncPart::sendStop()
{
    const quint32 number = m_seatHost ? quint32(m_seatHost->vorelindNumber()) : 0;
    for (CentralSeat_VModel *seat : seats()) {
        auto command = std::make_unique<SyncVideoStateCommand>();
        command->head.type = WireConst::SyncVideoState;
        command->head.number = number;
        if (command->write())
            seat->state().post(command.release());
    }
}

void VideoSyncPart::standAtTheEnd()
{
    // The player goes back to the start when the video ends, while the view keeps the last
    // picture: it stands at the end, as every seat's copy does.
    if (m_player->opened() && !m_player->isPlaying())
        m_player->seek(m_player->totalTime());
}

void VideoSyncPart::play()
{
    // Played again from its end, the video starts from the beginning.
    if (!m_player->isPlaying() && m_player->totalTime() > 0 && m_player->currentTime() >= m_player->totalTime())
        m_player->seek(0);
    const bool opened = m_player->opened();
    const qint64 at = m_player->currentTime();
    if (!m_player->isPlaying())
        m_seekMark = 0;
    m_player->play();
    if (m_identity != 0 && opened)
        sendState(at);
}

void VideoSyncPart::pause()
{
    m_player->pause();
    if (synchronising())
        sendState(m_player->currentTime());
}

void VideoSyncPart::stop()
{
    qDebug() << "stop" << m_identity;
    const bool opened = m_player->opened();
    m_player->close();
    m_pictures.clear();
    if (m_identity == 0)
        return;
    if (opened)
        sendStop();
    setIdentity(0);
    m_seats.clear();
    m_volumeTimer.stop();
}

void VideoSyncPart::tryMute(bool flag)
{
    m_player->volumeControl()->setMute(flag);
    if (synchronising())
        sendState(m_player->currentTime());
}

void VideoSyncPart::tryVolume(double volume)
{
    m_player->volumeControl()->setVolume(volume);
    if (synchronising())
        m_volumeTimer.start();
}

void VideoSyncPart::onVolumeTick()
{
    if (synchronising())
        sendState(m_player->currentTime());
}

void VideoSyncPart::trySeek(qlonglong currentTime)
{
    m_player->seek(currentTime);
    if (!synchronising())
        return;
    // The seats seek only when the mark changes: a second seek to the same place (after the
    // video moved on) gets a mark of its own, or they would stay where they are.
    const quint64 mark = quint64(qMax<qint64>(0, m_player->currentTime()));
    m_seekMark = mark == m_seekMark ? mark + 1 : mark;
    sendState(m_player->currentTime());
}

void VideoSyncPart::onPresented()
{
    // A stopped player presents the picture of a seek's place too.
    if (!m_player->opened())
        return;
    m_pictures.drain(*m_player, [this](int width, int height, const QByteArray &data) {
        emit receiveFrame(width, height, data);
    });
}

bool VideoSyncPart::supportFormat(const QString &ext) const
{
    return m_suffixes.contains(ext.toLower());
}

void VideoSyncPart::attachRender(QObject *render)
{
    auto *target = qobject_cast<YUV420_Render *>(render);
    disconnect(m_render);
    if (target)
        m_render = connect(this, &VideoSyncPart::receiveFrame, target, &YUV420_Render::render);
}
