#pragma once

// The console's video page for the live video tests: the central's command file takes
//   live begin                 the "网络影院" button (the activity starts, the seat choice opens)
//   live tick R,C ...          the seat choice: exactly these seats ticked, then "确定"
//   live open PATH             the page's file chooser
//   live end                   "结束影院"
//   live local PATH            the page's file chooser while the network cinema is not started: the
//                              page's own player plays the file on this PC only (a local play, the
//                              baseline of the central's own sound)
// With the program's windows (a composition with QML) the console opens maximised on its video
// page, which draws the film as the teacher sees it, and a local play is that page's own.
// and what the live video does is printed with the machine's monotonic clock in ms:
//   live started <0|1> <ms>
//   live sound devices <n>                the player's list of sound outputs, once it has one
//   live session 1 ssrc <id> group <group> bitrate <kbit/s> sound <0|1> <ms>   (0 <ms> at its end)
//   live launched <port> <ms>             the session's retransmission server listens
//   live open failed <path>
//   live local playing <0|1> <ms>         the page's own player started or ended its play
//   live white <ms> <luma>                each white picture the central shows after one that was
//                                         not, with its mean luma
//   live stats frames <sent> audio <packets> stills <n> sound gap <ms> permit wait <ms> sound turn <ms>
//       not played here <n> not shown here <n>
//                                         every second while a session runs: the longest the
//                                         player went without handing over sound, the longest a
//                                         frame waited for its permits, the longest the sender
//                                         went without looking for sound; the sound blocks and
//                                         pictures the central itself left out (they were sent)

#include "app/AppComposition.h"
#include "core/FramelessWindow.h"
#include "core/MenuConsolePart.h"
#include "core/MenuToolPart.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "media/audio/AudioSpeaker.h"
#include "media/device/AudioOutputDevice_Provider.h"
#include "media/player/MediaPlayer.h"
#include "media/rtp/RtpDistributer.h"
#include "share/central/VideoLiveModule.h"
#include "share/central/Video_PageVModel.h"

#include "FlashLuma.h"

#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

class LiveCentralPage
{
public:
    using Say = std::function<void(const QString &)>;

    LiveCentralPage(AppComposition &composition, Say say)
        : m_live(composition.videoLiveModule()), m_roster(composition.memberPart()), m_say(say)
    {
        m_page.setServices(m_live, nullptr, nullptr);
        m_page.componentLoad();
        // Without a QML engine the page finds no device list for its own player: it gets one here.
        MediaPlayer *own = m_page.player();
        own->audioSpeaker()->binding(&m_ownDevices);
        m_ownDevices.beginRefresh();
        QObject::connect(own, &MediaPlayer::isPlayingChanged, &m_poll, [this, own] {
            m_say(QStringLiteral("live local playing %1 %2").arg(own->isPlaying() ? 1 : 0).arg(now()));
        });
        QObject::connect(m_live, &VideoLiveModule::startedChanged, &m_poll,
                         [this] { m_say(QStringLiteral("live started %1 %2").arg(m_live->started() ? 1 : 0).arg(now())); });
        // The session's figures once it is set up (the signal comes at its first step).
        QObject::connect(m_live, &VideoLiveModule::playingChanged, &m_poll, [this] {
            m_launched = false;
            m_poll.start(m_live->playing() ? PlayingPollMs : IdlePollMs);
            if (!m_live->playing())
                m_say(QStringLiteral("live session 0 %1").arg(now()));
            else
                QTimer::singleShot(0, &m_poll, [this] { saySession(); });
        });
        QObject::connect(m_live, &VideoLiveModule::openFailed, &m_poll,
                         [this](const QString &path) { m_say(QStringLiteral("live open failed ") + path); });
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { poll(); });
        m_poll.start(IdlePollMs);
        if (composition.engine()) {
            composition.menuTool()->toConsole();
            composition.menuConsole()->setNavNumber(VideoNavNumber);
            m_console = composition.menuTool()->consoleWindowObject();
            // The teacher works in the console maximised, as its caption's button does.
            if (m_console)
                m_console->showMaximized();
        }
        // The pictures the central shows itself, as the seats' view looks at theirs.
        QObject::connect(m_live, &VideoLiveModule::receiveFrame, &m_poll,
                         [this](int width, int height, const QByteArray &data) { noteFrame(width, height, data); });
    }

    // A command of the file; false when it is none of the live video's.
    bool run(const QStringList &words)
    {
        if (words.first() != QLatin1String("live") || words.size() < 2)
            return false;
        const QString verb = words.at(1);
        if (verb == QLatin1String("begin")) {
            m_live->begin();
            m_live->seatCheckPrepare();
        } else if (verb == QLatin1String("tick")) {
            const QSet<QString> wanted(words.begin() + 2, words.end());
            for (CentralSeat_VModel *seat : m_roster->seatList())
                seat->setVideoStreamChecked(wanted.contains(QStringLiteral("%1,%2").arg(seat->row()).arg(seat->column())));
            m_live->updateAllCheckStatus();
            m_live->seatCheckCompleted();
            m_say(QStringLiteral("live ticked %1").arg(wanted.size()));
        } else if (verb == QLatin1String("open") && words.size() > 2) {
            m_page.fileOpen(words.at(2));
        } else if (verb == QLatin1String("local") && words.size() > 2 && !m_live->started()) {
            if (m_console)
                openOnConsole(words.at(2));
            else
                m_page.fileOpen(words.at(2));
        } else if (verb == QLatin1String("end")) {
            m_live->end();
        } else {
            return false;
        }
        return true;
    }

    static qint64 now()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

private:
    static QQuickItem *findIn(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        const QList<QQuickItem *> children = root->childItems();
        for (QQuickItem *child : children)
            if (QQuickItem *found = findIn(child, name))
                return found;
        return nullptr;
    }
    // The console's video page plays the file with its own player, as its file chooser does.
    void openOnConsole(const QString &path)
    {
        QQuickItem *page = m_console ? findIn(m_console->contentItem(), QStringLiteral("videoPage")) : nullptr;
        auto *own = page ? page->property("player").value<MediaPlayer *>() : nullptr;
        if (!own) {
            m_say(QStringLiteral("live open failed ") + path);
            return;
        }
        if (!m_consolePlayer) {
            m_consolePlayer = own;
            QObject::connect(own, &MediaPlayer::isPlayingChanged, &m_poll, [this, own] {
                m_say(QStringLiteral("live local playing %1 %2").arg(own->isPlaying() ? 1 : 0).arg(now()));
            });
        }
        QMetaObject::invokeMethod(page, "openPath", Q_ARG(QVariant, QVariant(path)));
    }
    void noteFrame(int width, int height, const QByteArray &data)
    {
        const int mean = sparseLumaMean(width, height, data);
        if (mean < 0)
            return;
        const bool white = mean > 200;
        if (white && !m_white)
            m_say(QStringLiteral("live white %1 %2").arg(now()).arg(mean));
        m_white = white;
    }
    void saySession()
    {
        if (!m_live->playing())
            return;
        m_say(QStringLiteral("live session 1 ssrc %1 group %2 bitrate %3 sound %4 %5")
                  .arg(m_live->streamId())
                  .arg(m_live->groupText())
                  .arg(m_live->bitrate())
                  .arg(m_live->audioEncoder() ? 1 : 0)
                  .arg(now()));
    }
    void poll()
    {
        const int devices = m_live->player()->audioSpeaker()->outputDeviceCount();
        if (devices != m_devices) {
            m_devices = devices;
            m_say(QStringLiteral("live sound devices %1").arg(devices));
        }
        if (!m_live->playing())
            return;
        if (!m_launched && m_live->serverPort() != 0) {
            m_launched = true;
            m_say(QStringLiteral("live launched %1 %2").arg(m_live->serverPort()).arg(now()));
        }
        if (++m_ticks % (1000 / PlayingPollMs) == 0 && m_live->sender())
            m_say(QStringLiteral("live stats frames %1 audio %2 stills %3 sound gap %4 permit wait %5 sound turn %6 "
                                 "not played here %7 not shown here %8")
                      .arg(m_live->sender()->framesSent())
                      .arg(m_live->sender()->audioPacketsSent())
                      .arg(m_live->stillPictures())
                      .arg(m_live->longestSoundGapMs())
                      .arg(m_live->sender()->longestPermitWaitMs())
                      .arg(m_live->sender()->longestAudioTurnMs())
                      .arg(m_live->player()->soundDroppedHere())
                      .arg(m_live->player()->picturesDroppedHere()));
    }

    // While the video plays the page looks at it every 10 ms; otherwise only the count of sound
    // devices can change, and it is looked at every 200 ms.
    static constexpr int PlayingPollMs = 10;
    static constexpr int IdlePollMs = 200;
    // The console's navigation number of its video page (视频).
    static constexpr int VideoNavNumber = 2;

    VideoLiveModule *m_live;
    MemberPart *m_roster;
    Say m_say;
    AudioOutputDevice_Provider m_ownDevices;
    Video_PageVModel m_page;
    QTimer m_poll;
    QPointer<FramelessWindow> m_console;
    MediaPlayer *m_consolePlayer = nullptr;
    bool m_launched = false;
    bool m_white = false;
    int m_devices = -1;
    int m_ticks = 0;
};
