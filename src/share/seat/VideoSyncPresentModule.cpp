#include "share/seat/VideoSyncPresentModule.h"

#include "files/receive/FileReceiveHelper.h"
#include "files/stock/FileStock.h"
#include "files/stock/FileStockManager.h"
#include "media/audio/VolumeControl.h"
#include "media/player/MediaPlayer.h"
#include "media/render/YUV420_Render.h"
#include "net/link/LinkClock.h"
#include "net/wire/StreamCommands.h"

#include <QDebug>
#include <QFileInfo>

#include <cmath>

VideoSyncPresentModule::VideoSyncPresentModule(SeatLinkWorker *link, FileReceiveHelper *fileReceiver, QObject *parent)
    : QObject(parent), m_link(link), m_fileReceiver(fileReceiver), m_clock(monotonicLinkClock()),
      m_player(std::make_unique<MediaPlayer>())
{
    m_files.find = [fileReceiver](quint32 identity) -> std::optional<HeldFile> {
        FileStock *stock = fileReceiver ? fileReceiver->receivingStock().find(identity) : nullptr;
        if (!stock && fileReceiver)
            stock = fileReceiver->failedStock().find(identity);
        if (!stock)
            return std::nullopt;
        const QString path = stock->filePath();
        return HeldFile{stock->pieceCount(), stock->receivedPieceCount(),
                        stock->receivedName.isEmpty() ? QFileInfo(path).fileName() : stock->receivedName, path};
    };
    m_files.isComplete = [fileReceiver](quint32 identity) { return fileReceiver && fileReceiver->isComplete(identity); };
    connect(m_player.get(), &MediaPlayer::presented, this, &VideoSyncPresentModule::onPresented, Qt::QueuedConnection);
    connect(m_player.get(), &MediaPlayer::openFinished, this, &VideoSyncPresentModule::onOpenFinished);
    // A copy that stands (at its end, or where the central's stands) shows the picture of a seek's
    // place, as the central's view does.
    m_player->setStillOnStoppedSeek(true);
}

VideoSyncPresentModule::~VideoSyncPresentModule()
{
    disconnect(m_progress);
    m_player->close();
}

void VideoSyncPresentModule::setClock(Clock clock)
{
    if (clock)
        m_clock = std::move(clock);
}

void VideoSyncPresentModule::setFiles(Files files)
{
    if (files.find && files.isComplete)
        m_files = std::move(files);
}

void VideoSyncPresentModule::setIdentity(uint identity)
{
    if (m_identity == identity)
        return;
    m_identity = identity;
    emit identityChanged();
    emit waitingChanged();
}

void VideoSyncPresentModule::setStarted(bool started)
{
    if (m_started == started)
        return;
    m_started = started;
    emit startedChanged();
}

void VideoSyncPresentModule::setReceivedCount(uint count)
{
    if (m_receivedCount == count)
        return;
    m_receivedCount = count;
    emit receivedCountChanged();
}

void VideoSyncPresentModule::setPlayerOpened(bool opened)
{
    if (m_playerOpened == opened)
        return;
    m_playerOpened = opened;
    emit waitingChanged();
}

void VideoSyncPresentModule::keepVolume(double volume)
{
    // A volume that is no number leaves the last one; any other is held to the player's range.
    if (std::isfinite(volume))
        m_volume = qBound(-96.0, volume, 0.0);
}

void VideoSyncPresentModule::applyVolume()
{
    VolumeControl *control = m_player->volumeControl();
    control->setMute(m_mute);
    control->setVolume(m_volume);
}

void VideoSyncPresentModule::toState(SyncVideoStateCommand *state)
{
    qDebug() << "VideoSync ToState" << state->identity << state->paused;
    if (state->identity == 0) {
        stop();
        return;
    }
    if (m_identity != 0 && m_identity != state->identity) {
        stop();
        setIdentity(0);
    }
    m_mute = state->mute;
    keepVolume(state->volume);
    m_paused = state->paused;
    m_playing = state->playing;

    if (m_identity == 0) {
        m_replayPending = false;
        setIdentity(state->identity);
        m_activityNumber = state->head.number;
        m_centralClock = state->hostClock;
        m_receivedAt = m_clock();
        m_position = state->position;
        m_seekMark = state->seekMark;
        if (!takeFile()) {
            qDebug() << "VideoSync ToState fileStock null";
            return;
        }
        if (fileReady() && m_playing)
            playFile();
    } else {
        const bool moved = state->seekMark != m_seekMark;
        m_activityNumber = state->head.number;
        m_centralClock = state->hostClock;
        m_receivedAt = m_clock();
        m_position = state->position;
        m_seekMark = state->seekMark;
        m_replayPending = false;
        if (!m_playing) {
            // The central's copy stands: this one stands at the same place, stopped first, so
            // that its picture of the place is shown. A copy at its end stays there for a state
            // at the start that was no seek.
            const bool finishing = m_player->totalTime() - m_player->currentTime() < EndWindowMs;
            if (moved || !(state->position == 0 && finishing)) {
                if (m_player->isPlaying())
                    m_player->stop();
                m_player->seek(qint64(state->position));
            }
        } else {
            // A copy that played to its end moves too: it plays on from the new place.
            if (m_player->opened() && moved)
                m_player->seek(qint64(state->position));
            if (state->position == 0 && m_player->totalTime() - m_player->currentTime() < EndWindowMs)
                m_replayPending = true;
            // The first state may have said the video stands (the central stood at its end): the
            // whole copy opens once the central plays.
            if (fileReady())
                playFile();
        }
    }
    applyPlayState();
}

void VideoSyncPresentModule::applyPlayState()
{
    applyVolume();
    // While the file opens, the kept state is applied once it is open (onOpenFinished).
    if (!m_player->opened())
        return;
    if (m_paused)
        m_player->pause();
    else if (m_playing)
        m_player->play();
}

bool VideoSyncPresentModule::takeFile()
{
    const std::optional<HeldFile> file = m_files.find(m_identity);
    if (!file)
        return false;
    m_stockCount = file->pieceCount;
    emit stockCountChanged();
    setReceivedCount(file->receivedPieces);
    m_fileName = file->name;
    emit fileNameChanged();
    m_filePath = file->path;
    setStarted(true);
    disconnect(m_progress);
    if (m_fileReceiver)
        m_progress = connect(m_fileReceiver, &FileReceiveHelper::fileProgress, this,
                             &VideoSyncPresentModule::onFileProgressed);
    return true;
}

bool VideoSyncPresentModule::fileReady() const
{
    // Whole and checked against its digests: a copy still arriving or damaged never plays.
    return m_stockCount != 0 && m_receivedCount == m_stockCount && m_files.isComplete(m_identity);
}

void VideoSyncPresentModule::onFileAppended(quint32 activityNumber, quint32 identity, bool failed)
{
    if (m_identity == 0 || m_started || identity != m_identity || failed || activityNumber != m_activityNumber)
        return;
    if (!takeFile())
        return;
    if (fileReady())
        playFile();
    applyPlayState();
}

void VideoSyncPresentModule::onFileProgressed(uint identity, uint packetCount, qlonglong)
{
    if (m_identity == 0 || identity != m_identity)
        return;
    setReceivedCount(packetCount);
    if (fileReady())
        playFile();
}

void VideoSyncPresentModule::playFile()
{
    if (m_player->inited())
        return;
    disconnect(m_playFinished);
    // Queued: the player sets itself back to the start only after it told its end.
    m_playFinished = connect(m_player.get(), &MediaPlayer::playFinished, this, &VideoSyncPresentModule::onPlayFinished,
                             Qt::QueuedConnection);
    // Play and pause wait for the end of the opening: the start position comes first.
    openMediaFile(*m_player, m_filePath);
}

void VideoSyncPresentModule::onOpenFinished()
{
    if (m_identity == 0)
        return;
    setPlayerOpened(m_player->opened());
    if (!m_player->opened()) {
        qWarning() << "VideoSync open failed" << m_identity;
        return;
    }
    // A state that has aged while the file was arriving or opening: the central's video has
    // moved on by that much, unless it stood still.
    const qint64 age = stateAge();
    if (age > LateStartMs && m_playing && !m_paused)
        m_position += quint64(age);
    if (m_position > 0)
        m_player->seek(qint64(qMin<quint64>(m_position, quint64(qMax<qint64>(0, m_player->totalTime())))));
    applyVolume();
    if (m_playing)
        m_player->play();
    if (m_paused)
        m_player->pause();
}

void VideoSyncPresentModule::onHostClock(qint64 hostClock)
{
    m_hostClock = hostClock;
    m_hostClockAt = m_clock();
    m_hostClockKnown = hostClock > 0;
}

qint64 VideoSyncPresentModule::stateAge() const
{
    const qint64 sinceReceipt = m_clock() - m_receivedAt;
    if (!m_hostClockKnown || m_centralClock == 0)
        return sinceReceipt;
    // A state the central kept for this seat while it was away is older than its receipt: it
    // is aged on the central's clock, which the login's confirmation told.
    const qint64 centralNow = m_hostClock + (m_clock() - m_hostClockAt);
    const qint64 age = centralNow - qint64(m_centralClock);
    constexpr qint64 Day = 24 * 3600 * 1000;
    return age >= sinceReceipt && age < Day ? age : sinceReceipt;
}

void VideoSyncPresentModule::onPlayFinished()
{
    if (m_identity == 0)
        return;
    if (!m_replayPending) {
        // The player goes back to the start when its copy ends, while the view keeps the last
        // picture: it stands at the end, as when the central stops it there.
        if (!m_player->isPlaying())
            m_player->seek(m_player->totalTime());
        return;
    }
    m_replayPending = false;
    m_player->play();
}

void VideoSyncPresentModule::onPresented()
{
    // A stopped player presents the picture of a seek's place too.
    if (!m_player->opened())
        return;
    m_pictures.drain(*m_player, [this](int width, int height, const QByteArray &data) {
        emit receiveFrame(width, height, data);
    });
}

void VideoSyncPresentModule::stop()
{
    if (m_identity == 0)
        return;
    setIdentity(0);
    disconnect(m_progress);
    disconnect(m_playFinished);
    m_player->close();
    m_pictures.clear();
    setPlayerOpened(false);
    setStarted(false);
}

void VideoSyncPresentModule::attachRender(QObject *render)
{
    auto *target = qobject_cast<YUV420_Render *>(render);
    disconnect(m_render);
    if (target)
        m_render = connect(this, &VideoSyncPresentModule::receiveFrame, target, &YUV420_Render::render);
}

void VideoSyncPresentModule::toggleMute()
{
    VolumeControl *control = m_player->volumeControl();
    control->setMute(!control->mute());
}
