#include "share/central/Video_PageVModel.h"

#include "share/central/VideoSyncPart.h"
#include "core/Notice_Floating.h"
#include "core/QmlSingleton.h"
#include "core/UserFolders.h"
#include "media/audio/AudioSpeaker.h"
#include "media/audio/VolumeControl.h"
#include "media/codec/RawVideoFrame.h"
#include "media/device/AudioOutputDevice_Provider.h"
#include "media/player/MediaPlayer.h"
#include "media/render/YUV420_Render.h"
#include "platform/ThreadPriority.h"
#include "share/central/VideoLiveModule.h"

#include <QDebug>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace {

QString filtersOf(const QString &name, const QStringList &suffixes)
{
    QStringList patterns;
    for (const QString &suffix : suffixes)
        patterns << QStringLiteral("*") + suffix;
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

} // namespace

Video_PageVModel::Video_PageVModel(QObject *parent) : QObject(parent), m_ownPlayer(std::make_unique<MediaPlayer>())
{
    connect(m_ownPlayer.get(), &MediaPlayer::presented, this, &Video_PageVModel::onPresented, Qt::QueuedConnection);
    connect(m_ownPlayer.get(), &MediaPlayer::openFinished, this, &Video_PageVModel::onOpenFinished);
}

Video_PageVModel::~Video_PageVModel()
{
    m_ownPlayer->close();
}

void Video_PageVModel::setServices(VideoLiveModule *live, VideoSyncPart *sync, Notice_Floating *notice)
{
    m_live = live;
    m_sync = sync;
    m_notice = notice;
}

QUrl Video_PageVModel::mediaFolder() const
{
    return UserFolders::existingUrl(QStandardPaths::MoviesLocation);
}

void Video_PageVModel::componentLoad()
{
    if (!m_loaded) {
        m_loaded = true;
        if (!m_live)
            m_live = qmlSingletonOf<VideoLiveModule>(this, "VideoLiveModule");
        if (!m_sync)
            m_sync = qmlSingletonOf<VideoSyncPart>(this, "VideoSyncPart");
        if (!m_notice)
            m_notice = qmlSingletonOf<Notice_Floating>(this, "NoticeConsole_Floating");
        if (auto *devices = qmlSingletonOf<AudioOutputDevice_Provider>(this, "AudioOutputDevice_Provider"))
            m_ownPlayer->audioSpeaker()->binding(devices);
        if (m_live)
            m_live->updateAllCheckStatus();
        m_nameFilters = QStringList{filtersOf(QStringLiteral("视频文件"), MediaPlayer::videoFileSuffixes()),
                                    filtersOf(QStringLiteral("音频文件"), MediaPlayer::audioFileSuffixes()),
                                    QStringLiteral("所有文件 (*)")};
        emit nameFiltersChanged();
        if (m_sync)
            connect(m_sync.data(), &VideoSyncPart::identityChanged, this, &Video_PageVModel::onPlayerReplace);
        if (m_live) {
            connect(m_live.data(), &VideoLiveModule::startedChanged, this, &Video_PageVModel::onLiveStartedChanged);
            connect(m_live.data(), &VideoLiveModule::openFailed, this, &Video_PageVModel::tellOpenFailed);
        }
    }
    if (syncRunning() || liveRunning())
        emit playerChanged();
}

void Video_PageVModel::attachRender(QObject *render)
{
    auto *target = qobject_cast<YUV420_Render *>(render);
    disconnect(m_ownRender);
    disconnect(m_liveRender);
    disconnect(m_liveDrawing);
    m_render = target;
    if (!target)
        return;
    m_ownRender = connect(this, &Video_PageVModel::receiveFrame, target, &YUV420_Render::render);
    if (m_live) {
        m_liveDrawing = connect(m_live.data(), &VideoLiveModule::receiveFrame, this, &Video_PageVModel::yieldDrawing);
        m_liveRender = connect(m_live.data(), &VideoLiveModule::receiveFrame, target, &YUV420_Render::render);
    }
}

void Video_PageVModel::yieldDrawing()
{
    // Lowering is for good, and the windows' drawing threads live as long as the windows: once a
    // film is drawn, that is done. A window shown later may bring new ones, lowered by the next
    // film the page shows.
    if (m_drawingYielded)
        return;
    m_drawingYielded = true;
    const int lowered = ThreadPriority::lowerDrawingThreads(DrawingNiceSteps);
    if (lowered > 0)
        qDebug() << "video page: drawing threads lowered" << lowered;
}

bool Video_PageVModel::syncRunning() const
{
    return m_sync && m_sync->identity() != 0;
}

bool Video_PageVModel::liveRunning() const
{
    return m_live && m_live->started();
}

MediaPlayer *Video_PageVModel::player() const
{
    // The synchronised video has no player the page could show yet; the page keeps its own.
    if (!syncRunning() && liveRunning())
        return m_live->player();
    return m_ownPlayer.get();
}

void Video_PageVModel::onPlayerReplace()
{
    emit playerChanged();
    m_drawingYielded = false;
    // The screen shows the shown player's pictures only: the cinema's last one goes with the
    // cinema, and the next player's come as it plays.
    clearScreen();
}

void Video_PageVModel::onLiveStartedChanged()
{
    // The cinema takes the page from its own play, which ends there: the film played before goes
    // on neither behind the cinema's nor on the page once the cinema has ended.
    m_ownPlayer->close();
    onPlayerReplace();
}

void Video_PageVModel::fileOpen(QString filePath)
{
    if (filePath.isEmpty())
        return;
    if (filePath.startsWith(QStringLiteral("file:///")))
        filePath.remove(0, 7);
    if (liveRunning()) {
        clearScreen();
        m_live->openFile(filePath);
    } else {
        openMedia(filePath, true);
    }
}

void Video_PageVModel::streamOpen(const QString &url)
{
    if (!url.isEmpty())
        openMedia(url, false);
}

void Video_PageVModel::clearScreen()
{
    if (m_render)
        m_render->clear();
}

void Video_PageVModel::openMedia(const QString &source, bool isFile)
{
    m_ownPlayer->close();
    clearScreen();
    m_drawingYielded = false;
    AudioSpeaker *speaker = m_ownPlayer->audioSpeaker();
    const bool sound = speaker->open(speaker->audioOutputIndex(), 48000, 1, false, 20);
    m_opening = source;
    const int buffer = isFile ? 0 : StreamBufferBytes;
    if (sound)
        m_ownPlayer->open(source, buffer, true, speaker->channelCount(), speaker->sampleRate(),
                          speaker->sampleFormatIsFloat() ? 3 : 1, true, true, 0, 0, 0);
    else
        m_ownPlayer->open(source, buffer, false, 0, 0, -1, true, true, 0, 0, 0);
    if (!m_ownPlayer->isPlaying())
        m_ownPlayer->play();
}

void Video_PageVModel::onOpenFinished()
{
    if (m_ownPlayer->opened())
        emit openSuccees();
    else
        tellOpenFailed(m_opening);
}

void Video_PageVModel::tellOpenFailed(const QString &source)
{
    qWarning() << "video page: cannot open" << source;
    if (m_notice)
        m_notice->notice(QStringLiteral("视频"), QStringLiteral("无法打开：") + QFileInfo(source).fileName(), 2, 3000);
}

void Video_PageVModel::onPresented()
{
    while (RawVideoFrame *taken = m_ownPlayer->takeFrame()) {
        std::unique_ptr<RawVideoFrame> frame(taken);
        if (m_render)
            yieldDrawing();
        emit receiveFrame(frame->width, frame->height,
                          QByteArray::fromRawData(reinterpret_cast<const char *>(frame->data), frame->size));
        // The picture shown before stays alive until this one was handed on.
        m_shownFrame = std::move(frame);
    }
}

void Video_PageVModel::play()
{
    if (syncRunning())
        m_sync->play();
    else if (liveRunning())
        m_live->play();
    else
        m_ownPlayer->play();
}

void Video_PageVModel::pause()
{
    if (syncRunning())
        m_sync->pause();
    else if (liveRunning())
        m_live->pause();
    else
        m_ownPlayer->pause();
}

void Video_PageVModel::stop()
{
    if (syncRunning()) {
        m_sync->stop();
    } else if (liveRunning()) {
        m_live->stop();
    } else {
        m_ownPlayer->close();
        clearScreen();
    }
}

void Video_PageVModel::tryMute(bool flag)
{
    if (syncRunning())
        m_sync->tryMute(flag);
    else if (liveRunning())
        m_live->tryMute(flag);
    else
        m_ownPlayer->volumeControl()->setMute(flag);
}

void Video_PageVModel::tryVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    if (syncRunning())
        m_sync->tryVolume(volume);
    else if (liveRunning())
        m_live->tryVolume(volume);
    else
        m_ownPlayer->volumeControl()->setVolume(volume);
}

void Video_PageVModel::trySeek(qlonglong currentTime)
{
    if (syncRunning())
        m_sync->trySeek(currentTime);
    else if (liveRunning())
        m_live->trySeek(currentTime);
    else
        m_ownPlayer->seek(currentTime);
}
