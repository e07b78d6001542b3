#pragma once

// The synchronised video's controls for the multi-host test: in the central's command file
//   sync                 the distribution page's "同步影院" on the round's first file
//   play | pause | seek MS | volume DB | mute 0|1 | syncstop    the controls' calls
//   syncwindow           the page's panel in a window of its own (on an X display)
//   syncshot PATH        saves that window, printing   shot <path> saved|failed
// and what the central's player does, with the machine's monotonic clock in ms:
//   sync open <identity>                     sync opened <total ms>       sync identity <identity>
//   control <verb> <argument> position <ms> at <clock>
//   central pos <ms> playing <0|1> paused <0|1> at <clock>   every 200 ms while a video runs
//   central still <ms> at <clock>            a picture shown while the player stands stopped

#include "ShareCentralPage.h"
#include "VideoSyncWindow.h"

#include "app/AppComposition.h"
#include "classroom/central/distribution/FileDistributeModule.h"
#include "files/distribute/central/DistributeFile_VModel.h"
#include "media/player/MediaPlayer.h"
#include "share/central/VideoSyncPart.h"

#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class VideoSyncCentralPage
{
public:
    using Say = std::function<void(const QString &)>;

    VideoSyncCentralPage(AppComposition &composition, Say say)
        : m_module(composition.fileDistributeModule()), m_part(composition.videoSyncPart()), m_say(say)
    {
        QObject::connect(m_part, &VideoSyncPart::openSuccees, &m_poll,
                         [this] { m_say(QStringLiteral("sync opened %1").arg(m_part->player()->totalTime())); });
        QObject::connect(m_part, &VideoSyncPart::identityChanged, &m_poll,
                         [this] { m_say(QStringLiteral("sync identity %1").arg(m_part->identity())); });
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] {
            MediaPlayer *player = m_part->player();
            if (m_part->identity() != 0 && player->opened())
                m_say(QStringLiteral("central pos %1 playing %2 paused %3 at %4")
                          .arg(player->currentTime())
                          .arg(player->isPlaying() ? 1 : 0)
                          .arg(player->paused() ? 1 : 0)
                          .arg(ShareCentralPage::now()));
        });
        m_poll.start(200);
        QObject::connect(m_part, &VideoSyncPart::receiveFrame, &m_poll, [this] {
            if (!m_part->player()->isPlaying())
                m_say(QStringLiteral("central still %1 at %2").arg(m_part->player()->currentTime()).arg(ShareCentralPage::now()));
        });
    }

    // A command of the file; false when it is none of the synchronised video's.
    bool run(const QStringList &words)
    {
        const QString verb = words.first();
        const QString arg = words.value(1);
        if (verb == QLatin1String("sync")) {
            const QList<DistributeFile_VModel *> files = m_module->fileList();
            if (files.isEmpty())
                return true;
            m_module->videoSync(files.first()->identity());
            m_say(QStringLiteral("sync open %1").arg(files.first()->identity()));
            return true;
        }
        if (verb == QLatin1String("syncwindow")) {
            m_window = std::make_unique<VideoSyncWindow>(
                QStringLiteral("qrc:///CentralControl/Vorelindion/VideoSync_Panel.qml"), "part", m_part);
            if (!m_window->ok())
                m_say(QStringLiteral("syncwindow failed: %1").arg(m_window->error()));
            return true;
        }
        if (verb == QLatin1String("syncshot")) {
            const bool saved = m_window && m_window->save(arg);
            m_say(QStringLiteral("shot %1 %2").arg(arg, saved ? QStringLiteral("saved") : QStringLiteral("failed")));
            return true;
        }
        if (verb == QLatin1String("play"))
            m_part->play();
        else if (verb == QLatin1String("pause"))
            m_part->pause();
        else if (verb == QLatin1String("seek"))
            m_part->trySeek(arg.toLongLong());
        else if (verb == QLatin1String("volume"))
            m_part->tryVolume(arg.toDouble());
        else if (verb == QLatin1String("mute"))
            m_part->tryMute(arg == QLatin1String("1"));
        else if (verb == QLatin1String("syncstop"))
            m_part->stop();
        else
            return false;
        m_say(QStringLiteral("control %1 %2 position %3 at %4")
                  .arg(verb, arg.isEmpty() ? QStringLiteral("-") : arg)
                  .arg(m_part->player()->currentTime())
                  .arg(ShareCentralPage::now()));
        return true;
    }

private:
    FileDistributeModule *m_module;
    VideoSyncPart *m_part;
    Say m_say;
    QTimer m_poll;
    std::unique_ptr<VideoSyncWindow> m_window;
};
