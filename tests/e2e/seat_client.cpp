// The seat end of the multi-host tests: the program's own composition without its windows, driven
// through the calls the seat's pages make. Picks the first central it hears, takes its seat chart
// over the file link from the central's file host (the home page's query), types the password and
// logs in to any free seat. Power requests are only ever recorded here. Prints what the student would see:
//   listed <device> <address> <rows>x<columns> key=<chart key>
//   seat port <port>, file port <port>   the ports the announcement carried
//   chart download status <1|0>          whether the home page's query loaded the chart
//   chart <team> seats=<n> key=<key>
//   status <login status> attempt <n>
//   announcement key=<key>
//   announcement title <title>          read by the home page from the file the seat downloaded
//   running <0|1>
//   settings <path of the settings file>
// and ends a few seconds after the session service stopped running.
// With --handsup-after, that long after its first login the seat raises its hand (code 31, as the
// home page's button does), printing "handsup sent". With --name-after and
// --name, it asks for that name the same way ("name request sent") and prints the answer
// ("name result <n>"), its seat's name and the key of the chart it rebuilt ("chart key <key>").
// Power orders print as "received cc ..." when they arrive, "power state <n>" as the countdown
// runs, and "power recorded <shutdown|restart>" once the power layer took the request.
// With --answer the student answers every activity DELAY ms after it opens for answers, through
// the calls the activity views make: the
// vote with option CHOICE, true/false with TF, the responder's button, the sign-in. With
// --crafted the vote answer is first sent as a seat must not (option CHOICE three times and an
// index past the question), and then properly. Prints
//   vote rank <n> / truefalse rank <n> / responder rank <n> grade <g> / signin rank <n>
//   crafted sent
// In a file distribution round it prints
//   stage <n>                           each stage the central announced
//   progress <identity> <n> of <pieces> the pieces held: first what it found on disk, then every
//                                       twentieth of the file
//   file <identity> complete <path>     a file whose content matched its digests
//   peer <port>                         each peer the central named (its compensation port)
//   finish <kind>                       each activity end (command 70) with its kind
//   compensation port <port>            its own compensation service, once listening
// With --share the program's windows open on the display (the console with the seat's top page),
// the teacher's shared screen shows in its full-screen view and what it shows is read back
// (ShareSeatView.h); a wish for a key frame prints "wish sent <ms>". --share-read reads the shared
// screen the same way without opening any window; --share-pictures prints every picture read.
// With --live the windows open the same way and the teacher's live video is watched and listened
// to (LiveSeatView.h); --live-written PREFIX keeps the sound each stream's player wrote in
// PREFIX<n>.wav.
// With --monitor COLOUR the seat's screen is a window of that colour that prints the teacher's
// remote clicks and keys, and the seat's desktop stream is reported (MonitorSeatProbe.h).
// With --camera the seat's camera sender and the seat user's notices are reported
// (CameraSeatProbe.h); with --camera-stale the seat also sends the central a late 176 of its
// previous camera run once a second one streams.
// With --report-ms FIRST,EVERY the screen and power reports come FIRST ms after they start and
// then every EVERY ms (instead of 10 s and 120 s / 60 s); each prints what the seat sent:
//   screen reported <uploaded name>       power reported <ac line status> <battery percent>
// With --video-sync the seat's synchronised video prints, with the machine's monotonic clock:
//   video identity <identity> at <ms>        video waiting <0|1> at <ms>
//   video progress <received> of <pieces> at <ms>    when the whole file is here
//   seat pos <ms> playing <0|1> paused <0|1> mute <0|1> volume <dB> at <ms>   every 200 ms
//                                            while its player has the video open
//   seat still <ms> at <ms>                  a picture shown while its player stands stopped
// With --video-sync-shot PNG (on an X display) the seat's view of it is shown in a window and
// saved half a second after each picture that arrives while paused (to PNG), after each picture
// that arrives while stopped (to PNG with "-stopped" before its suffix) and after its copy ends (to
// PNG with "-end"), printing
//   shot <png> saved|failed at position <ms>
//   seat_client --store DIR --password TEXT --seconds S [--handsup-after S] [--name-after S --name TEXT]
//               [--answer --choice N --tf 0|1 --delay-ms D [--crafted]] [--share] [--live [--live-written PREFIX]]
//               [--monitor COLOUR] [--camera [--camera-stale]] [--report-ms F,E] [--video-sync [--video-sync-shot PNG]]
#include "CameraSeatProbe.h"
#include "GuiWatchdog.h"
#include "LiveSeatView.h"
#include "MonitorSeatProbe.h"
#include "ShareSeatView.h"
#include "VideoSyncWindow.h"

#include "app/AppComposition.h"
#include "classroom/seat/ApplyModule.h"
#include "classroom/seat/CoopHome_PageVModel.h"
#include "classroom/seat/DnsParsed_VModel.h"
#include "classroom/seat/RcmdModule.h"
#include "classroom/seat/ResponderResponseModule.h"
#include "classroom/seat/SeatAgentService.h"
#include "classroom/seat/SeatDnsModule.h"
#include "classroom/seat/SeatLoginPart.h"
#include "platform/ProcessExit.h"
#include "classroom/seat/SignInResponseModule.h"
#include "classroom/seat/TrueOrFalseResponseModule.h"
#include "classroom/seat/VoteResponseModule.h"
#include "classroom/seat/reports/ReportPowerHelper.h"
#include "classroom/seat/reports/ReportScreenHelper.h"
#include "media/audio/VolumeControl.h"
#include "media/player/MediaPlayer.h"
#include "share/seat/VideoSyncPresentModule.h"
#include "core/StorageGlobal.h"
#include "files/receive/FileReceiveHelper.h"
#include "files/stock/FileStock.h"
#include "net/wire/ActivityCommands.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/WireConst.h"
#include "platform/PowerControl.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The seat's log lines of the orders it takes ("cc ...") are shown on stdout too.
void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("cc ")))
        say(QStringLiteral("received ") + text);
    // The receiver's and the agent's own log lines of a distribution round.
    if (text.startsWith(QLatin1String("AssignPeer ")))
        say(QStringLiteral("peer ") + text.mid(11));
    if (text.startsWith(QLatin1String("Vorelind_Finish ")))
        say(QStringLiteral("finish ") + text.mid(16));
    if (text.startsWith(QLatin1String("rr keyframe wanted")))
        say(QStringLiteral("wish sent %1").arg(ShareSeatView::now()));
    // QT_MESSAGE_PATTERN may stamp the lines with the time, to line them up with the central's.
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

static int runNode(int argc, char **argv)
{
    qInstallMessageHandler(onMessage);
    // A test driver never powers a machine off, whatever the settings name.
    qputenv("KESTRANEL_POWER_RECORD_ONLY", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's windows (with --share) need what the program runs on: a QApplication.
    bool windows = false;
    for (int i = 1; i < argc; ++i)
        windows = windows || QByteArray(argv[i]) == "--share" || QByteArray(argv[i]) == "--live";
    std::unique_ptr<QGuiApplication> application =
        windows ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QGuiApplication>(argc, argv);
    QGuiApplication &app = *application;
    // A GUI thread that stops turning prints every thread's stack at once.
    GuiWatchdog watchdog;
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("store"), QStringLiteral("unused: the chart comes over the file link"), QStringLiteral("dir")},
                       {QStringLiteral("password"), QStringLiteral("seat-login password"), QStringLiteral("text")},
                       {QStringLiteral("seconds"), QStringLiteral("longest run"), QStringLiteral("s"), QStringLiteral("90")},
                       {QStringLiteral("handsup-after"), QStringLiteral("raise the hand"), QStringLiteral("s"), QStringLiteral("0")},
                       {QStringLiteral("name-after"), QStringLiteral("ask for a name"), QStringLiteral("s"), QStringLiteral("0")},
                       {QStringLiteral("name"), QStringLiteral("the name asked for"), QStringLiteral("text")},
                       {QStringLiteral("answer"), QStringLiteral("answer the activities")},
                       {QStringLiteral("choice"), QStringLiteral("vote option"), QStringLiteral("n"), QStringLiteral("0")},
                       {QStringLiteral("tf"), QStringLiteral("true/false answer"), QStringLiteral("n"), QStringLiteral("1")},
                       {QStringLiteral("delay-ms"), QStringLiteral("answer delay"), QStringLiteral("ms"), QStringLiteral("200")},
                       {QStringLiteral("crafted"), QStringLiteral("send a crafted vote answer first")},
                       {QStringLiteral("share"), QStringLiteral("open the windows and read the shared screen")},
                       {QStringLiteral("share-read"), QStringLiteral("read the shared screen, without windows")},
                       {QStringLiteral("share-pictures"), QStringLiteral("print every shared picture read")},
                       {QStringLiteral("live"), QStringLiteral("open the windows and watch the live video")},
                       {QStringLiteral("live-written"), QStringLiteral("keep the sound each live stream's player wrote"),
                        QStringLiteral("path prefix")},
                       {QStringLiteral("monitor"), QStringLiteral("a screen of this colour for desktop monitoring"), QStringLiteral("colour")},
                       {QStringLiteral("camera"), QStringLiteral("report the seat's camera sender")},
                       {QStringLiteral("camera-stale"), QStringLiteral("send a late 176 of the previous camera run")},
                       {QStringLiteral("report-ms"), QStringLiteral("report timing"), QStringLiteral("first,every")},
                       {QStringLiteral("video-sync"), QStringLiteral("print the synchronised video's state")},
                       {QStringLiteral("video-sync-shot"), QStringLiteral("show the synchronised video's view and save it here once paused"), QStringLiteral("png")}});
    parser.process(app);

    const bool share = parser.isSet(QStringLiteral("share"));
    const bool live = parser.isSet(QStringLiteral("live"));
    AppComposition::Options options;
    options.withQml = share || live;
    AppComposition composition(options);
    composition.start();
    std::unique_ptr<ShareSeatView> shareView;
    if (share || parser.isSet(QStringLiteral("share-read"))) {
        shareView = std::make_unique<ShareSeatView>(composition, say, share);
        if (parser.isSet(QStringLiteral("share-pictures")))
            shareView->everyPicture();
        say(QStringLiteral("display %1").arg(QString::fromLocal8Bit(qgetenv("DISPLAY"))));
    }
    std::unique_ptr<MonitorSeatProbe> monitorProbe;
    if (parser.isSet(QStringLiteral("monitor"))) {
        monitorProbe = std::make_unique<MonitorSeatProbe>(composition, QColor(parser.value(QStringLiteral("monitor"))), say);
        if (!shareView)
            say(QStringLiteral("display %1").arg(QString::fromLocal8Bit(qgetenv("DISPLAY"))));
    }
    std::unique_ptr<CameraSeatProbe> cameraProbe;
    if (parser.isSet(QStringLiteral("camera")) || parser.isSet(QStringLiteral("camera-stale")))
        cameraProbe = std::make_unique<CameraSeatProbe>(composition, say, parser.isSet(QStringLiteral("camera-stale")));
    std::unique_ptr<LiveSeatView> liveView;
    if (live) {
        liveView = std::make_unique<LiveSeatView>(composition, say, !share, parser.value(QStringLiteral("live-written")));
        if (!shareView && !monitorProbe)
            say(QStringLiteral("display %1").arg(QString::fromLocal8Bit(qgetenv("DISPLAY"))));
    }
    SeatLoginPart &loginPart = *composition.seatLogin();
    SeatDnsModule &dns = *composition.seatDns();
    SeatAgentService &agent = *composition.seatAgent();
    ApplyModule &apply = *composition.applyModule();
    RcmdModule &rcmd = *composition.rcmdModule();
    PowerControl &power = *composition.powerControl();
    VoteResponseModule &vote = *composition.voteResponseModule();
    TrueOrFalseResponseModule &trueOrFalse = *composition.trueOrFalseResponseModule();
    ResponderResponseModule &responder = *composition.responderResponseModule();
    SignInResponseModule &signIn = *composition.signInResponseModule();
    SeatLinkWorker &link = *composition.seatLink();

    // The reports, on a shorter timing when asked, as the session sends them.
    if (parser.isSet(QStringLiteral("report-ms"))) {
        const QStringList ms = parser.value(QStringLiteral("report-ms")).split(QLatin1Char(','));
        const ReportThread::Timing timing{200, ms.value(0).toLongLong(), ms.value(1).toLongLong()};
        agent.screenReporter()->setTiming(timing);
        agent.powerReporter()->setTiming(timing);
    }
    QObject::connect(agent.screenReporter(), &QThread::finished, &agent, [&agent] {
        if (!agent.screenReporter()->uploadedName().isEmpty())
            say(QStringLiteral("screen reported %1").arg(agent.screenReporter()->uploadedName()));
    });
    // The synchronised video as the seat plays it.
    VideoSyncPresentModule &videoSync = *composition.videoSyncPresentModule();
    QTimer videoWatch;
    if (parser.isSet(QStringLiteral("video-sync"))) {
        QObject::connect(&videoSync, &VideoSyncPresentModule::identityChanged, &videoSync, [&videoSync] {
            say(QStringLiteral("video identity %1 at %2").arg(videoSync.identity()).arg(ShareSeatView::now()));
        });
        QObject::connect(&videoSync, &VideoSyncPresentModule::waitingChanged, &videoSync, [&videoSync] {
            say(QStringLiteral("video waiting %1 at %2").arg(videoSync.waiting() ? 1 : 0).arg(ShareSeatView::now()));
        });
        QObject::connect(&videoSync, &VideoSyncPresentModule::receivedCountChanged, &videoSync, [&videoSync] {
            if (videoSync.stockCount() != 0 && videoSync.receivedCount() == videoSync.stockCount())
                say(QStringLiteral("video progress %1 of %2 at %3")
                        .arg(videoSync.receivedCount())
                        .arg(videoSync.stockCount())
                        .arg(ShareSeatView::now()));
        });
        QObject::connect(&videoWatch, &QTimer::timeout, &videoSync, [&videoSync] {
            MediaPlayer *player = videoSync.player();
            if (videoSync.identity() == 0 || !player->opened())
                return;
            say(QStringLiteral("seat pos %1 playing %2 paused %3 mute %4 volume %5 at %6")
                    .arg(player->currentTime())
                    .arg(player->isPlaying() ? 1 : 0)
                    .arg(player->paused() ? 1 : 0)
                    .arg(player->volumeControl()->mute() ? 1 : 0)
                    .arg(player->volumeControl()->volume())
                    .arg(ShareSeatView::now()));
        });
        videoWatch.start(200);
        QObject::connect(&videoSync, &VideoSyncPresentModule::receiveFrame, &videoSync, [&videoSync] {
            if (!videoSync.player()->isPlaying())
                say(QStringLiteral("seat still %1 at %2").arg(videoSync.player()->currentTime()).arg(ShareSeatView::now()));
        });
    }
    // The seat's view in a window of its own, saved once a picture arrived while paused or stopped,
    // and once the copy ended (the last of each kind wins): what the student sees after the
    // teacher moved a paused video, at the end, and after the teacher moved it after the end.
    std::unique_ptr<VideoSyncWindow> videoWindow;
    QTimer videoShot;
    QString videoShotPath;
    if (parser.isSet(QStringLiteral("video-sync-shot"))) {
        videoWindow = std::make_unique<VideoSyncWindow>(QStringLiteral("qrc:///Coop/CoopTop/VideoSync_View.qml"),
                                                        "presenter", &videoSync);
        if (!videoWindow->ok())
            say(QStringLiteral("video window failed: %1").arg(videoWindow->error()));
        const QFileInfo path(parser.value(QStringLiteral("video-sync-shot")));
        const auto variant = [path](const QString &kind) {
            return kind.isEmpty() ? path.filePath()
                                  : path.dir().filePath(path.completeBaseName() + kind + "." + path.suffix());
        };
        videoShot.setSingleShot(true);
        videoShot.setInterval(500);
        QObject::connect(&videoShot, &QTimer::timeout, &videoSync, [&videoWindow, &videoSync, &videoShotPath] {
            say(QStringLiteral("shot %1 %2 at position %3")
                    .arg(videoShotPath,
                         videoWindow->save(videoShotPath) ? QStringLiteral("saved") : QStringLiteral("failed"))
                    .arg(videoSync.player()->currentTime()));
        });
        QObject::connect(&videoSync, &VideoSyncPresentModule::receiveFrame, &videoSync,
                         [&videoSync, &videoShot, &videoShotPath, variant] {
            MediaPlayer *player = videoSync.player();
            if (player->isPlaying() && !player->paused())
                return;
            videoShotPath = variant(player->paused() ? QString() : QStringLiteral("-stopped"));
            videoShot.start();
        });
        QObject::connect(videoSync.player(), &MediaPlayer::playFinished, &videoSync,
                         [&videoShot, &videoShotPath, variant] {
            videoShotPath = variant(QStringLiteral("-end"));
            videoShot.start();
        });
    }
    QObject::connect(agent.powerReporter(), &QThread::finished, &agent, [&agent] {
        say(QStringLiteral("power reported %1 %2")
                .arg(agent.powerReporter()->acLineStatus())
                .arg(agent.powerReporter()->batteryLifePercent()));
    });

    // The received-files side of a distribution round.
    FileReceiveHelper &receiver = *composition.fileReceiver();
    QObject::connect(&receiver, &FileReceiveHelper::staged, [&] { say(QStringLiteral("stage %1").arg(receiver.stage())); });
    QSet<uint> completeFiles;
    // The last twentieth of each file reported: the first report of a file (what this process found
    // on disk) and each further twentieth print a progress line.
    QHash<uint, int> twentieths;
    QObject::connect(&receiver, &FileReceiveHelper::fileProgress, [&](uint identity, uint packets, qlonglong) {
        if (FileStock *stock = receiver.receivingStock().find(identity); stock && stock->pieceCount() > 0) {
            const int twentieth = int(quint64(packets) * 20 / stock->pieceCount());
            if (!twentieths.contains(identity) || twentieths.value(identity) != twentieth) {
                say(QStringLiteral("progress %1 %2 of %3").arg(identity).arg(packets).arg(stock->pieceCount()));
                twentieths.insert(identity, twentieth);
            }
        }
        if (!receiver.isComplete(identity) || completeFiles.contains(identity))
            return;
        FileStock *stock = receiver.receivingStock().find(identity);
        if (!stock)
            return;
        completeFiles.insert(identity);
        say(QStringLiteral("file %1 complete %2").arg(identity).arg(stock->filePath()));
    });
    bool portSaid = false;

    // The seat's home page as its view shows it.
    CoopHome_PageVModel home;
    home.setParts(&loginPart, &apply, &dns, &agent, nullptr);
    QObject::connect(&home, &CoopHome_PageVModel::announcementTitleChanged, [&] {
        if (!home.announcementTitle().isEmpty())
            say(QStringLiteral("announcement title %1").arg(home.announcementTitle()));
    });
    home.componentLoad();

    const int handsUpAfter = parser.value(QStringLiteral("handsup-after")).toInt();
    const int nameAfter = parser.value(QStringLiteral("name-after")).toInt();
    bool handRaised = false;
    bool nameAsked = false;
    QObject::connect(&apply, &ApplyModule::applyNameResultChanged,
                     [&] { say(QStringLiteral("name result %1").arg(apply.applyNameResult())); });
    QObject::connect(&loginPart, &SeatLoginPart::nameChanged, [&] { say(QStringLiteral("seat name %1").arg(loginPart.name())); });
    QObject::connect(&loginPart, &SeatLoginPart::seatKeyChanged, [&] { say(QStringLiteral("chart key %1").arg(loginPart.seatKey())); });
    QObject::connect(&rcmd, &RcmdModule::stateChanged, [&] { say(QStringLiteral("power state %1").arg(rcmd.state())); });
    QStringList powerSeen;
    QTimer powerWatch;
    QObject::connect(&powerWatch, &QTimer::timeout, [&] {
        const QStringList requests = power.requests();
        for (int i = powerSeen.size(); i < requests.size(); ++i)
            say(QStringLiteral("power recorded %1 ran %2").arg(requests.at(i)).arg(power.lastRan() ? 1 : 0));
        powerSeen = requests;
    });
    powerWatch.start(100);
    QObject::connect(&loginPart, &SeatLoginPart::loginStatusChanged, [&] {
        say(QStringLiteral("status %1 attempt %2").arg(loginPart.loginStatus()).arg(loginPart.loginCount()));
        if (loginPart.loginStatus() == 1 && nameAfter > 0 && !nameAsked) {
            nameAsked = true;
            QTimer::singleShot(nameAfter * 1000, &app, [&] {
                apply.setApplyNameEdit(true);
                apply.setApplyNameContent(parser.value(QStringLiteral("name")));
                home.nameApply();
                if (apply.applyName())
                    say(QStringLiteral("name request sent"));
            });
        }
        if (loginPart.loginStatus() != 1 || handsUpAfter <= 0 || handRaised)
            return;
        handRaised = true;
        QTimer::singleShot(handsUpAfter * 1000, &app, [&] {
            home.handsup();
            if (apply.handsUp())
                say(QStringLiteral("handsup sent"));
        });
    });
    QObject::connect(&loginPart, &SeatLoginPart::announcementKeyChanged,
                     [&] { say(QStringLiteral("announcement key=%1").arg(loginPart.announcementKey())); });
    QObject::connect(&agent, &SeatAgentService::isRunningChanged,
                     [&] { say(QStringLiteral("running %1").arg(agent.isRunning() ? 1 : 0)); });

    if (parser.isSet(QStringLiteral("answer"))) {
        const int choice = parser.value(QStringLiteral("choice")).toInt();
        const int tf = parser.value(QStringLiteral("tf")).toInt();
        const int delay = parser.value(QStringLiteral("delay-ms")).toInt();
        const bool crafted = parser.isSet(QStringLiteral("crafted"));
        QObject::connect(&vote, &VoteResponseModule::stateChanged, [&, choice, delay, crafted] {
            if (vote.state() != CountdownRoundModule::Answering)
                return;
            QTimer::singleShot(delay, &app, [&, choice, crafted] {
                if (crafted) {
                    // What no view can send: the same option three times and one past the question.
                    auto *bad = new VoteAnswerCommand;
                    bad->head.type = WireConst::VoteAnswer;
                    bad->head.number = vote.activityNumber();
                    bad->options = {quint8(choice), quint8(choice), 9, quint8(choice)};
                    if (bad->write() && link.outbox().post(bad))
                        say(QStringLiteral("crafted sent"));
                    else
                        delete bad;
                }
                QTimer::singleShot(crafted ? 400 : 0, &app, [&, choice] {
                    vote.makeChoice(choice, true);
                    vote.makeSubmmit();
                });
            });
        });
        QObject::connect(&vote, &VoteResponseModule::rankChanged, [&] {
            if (vote.rank() != 0)
                say(QStringLiteral("vote rank %1").arg(vote.rank()));
        });
        QObject::connect(&trueOrFalse, &TrueOrFalseResponseModule::stateChanged, [&, tf, delay] {
            if (trueOrFalse.state() != CountdownRoundModule::Answering)
                return;
            QTimer::singleShot(delay, &app, [&, tf] {
                trueOrFalse.makeChoice(tf);
                trueOrFalse.makeSubmmit();
            });
        });
        QObject::connect(&trueOrFalse, &TrueOrFalseResponseModule::rankChanged, [&] {
            if (trueOrFalse.rank() != 0)
                say(QStringLiteral("truefalse rank %1").arg(trueOrFalse.rank()));
        });
        QObject::connect(&responder, &ResponderResponseModule::checkCountChanged, [&, delay] {
            if (responder.checkCount() > 0)
                QTimer::singleShot(delay, &app, [&] { responder.responder(); });
        });
        QObject::connect(&responder, &ResponderResponseModule::rankChanged, [&] {
            if (responder.rank() != 0)
                say(QStringLiteral("responder rank %1").arg(responder.rank()));
        });
        QObject::connect(&responder, &ResponderResponseModule::gradeChanged,
                         [&] { say(QStringLiteral("responder grade %1").arg(responder.grade())); });
        QObject::connect(&signIn, &SignInResponseModule::startedChanged, [&, delay] {
            if (signIn.started())
                QTimer::singleShot(delay, &app, [&] { signIn.signIn(); });
        });
        QObject::connect(&signIn, &SignInResponseModule::rankChanged, [&] {
            if (signIn.rank() > 0)
                say(QStringLiteral("signin rank %1").arg(signIn.rank()));
        });
    }

    // The host list's "connect": the version check, the active host and the chart query; then
    // the login button with the typed password, for any free seat.
    bool listed = false;
    bool querySent = false;
    bool chosen = false;
    bool ended = false;
    QString key;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!portSaid && receiver.compensationPort() != 0) {
            portSaid = true;
            say(QStringLiteral("compensation port %1").arg(receiver.compensationPort()));
        }
        if (!chosen && dns.count() > 0) {
            DnsParsed_VModel *host = dns.dnsAt(0);
            if (!listed) {
                listed = true;
                key = host->seatFileName();
                say(QStringLiteral("listed %1 %2 %3x%4 key=%5")
                        .arg(host->deviceName(), host->serverIp())
                        .arg(host->rowCount())
                        .arg(host->columnCount())
                        .arg(key));
                say(QStringLiteral("seat port %1").arg(host->seatPort()));
                say(QStringLiteral("file port %1").arg(host->ftpPort()));
                if (!home.versionCheck(0))
                    say(QStringLiteral("version differs"));
            }
            if (!querySent) {
                querySent = true;
                dns.dnsActive(0);
                home.queryBegin();
                return;
            }
            if (home.querying())
                return;
            const bool loaded = home.queryKey() == key && loginPart.showSeat();
            say(QStringLiteral("chart download status %1").arg(loaded ? 1 : 0));
            if (!loaded) {
                querySent = false;
                return;
            }
            chosen = true;
            say(QStringLiteral("chart %1 seats=%2 key=%3").arg(loginPart.teamName()).arg(loginPart.seatCount()).arg(loginPart.seatKey()));
            loginPart.setPassword(parser.value(QStringLiteral("password")));
            loginPart.setAnySeat(true);
            agent.begin(loginPart.row(), loginPart.column(), loginPart.anySeat());
        }
        if (chosen && !ended && !agent.isRunning()) {
            ended = true;
            QTimer::singleShot(8000, &app, &QCoreApplication::quit);
        }
    });
    poll.start(100);

    QTimer::singleShot(parser.value(QStringLiteral("seconds")).toInt() * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    poll.stop();
    powerWatch.stop();
    videoWatch.stop();
    home.queryEnd();
    agent.end();
    if (shareView)
        shareView->summary();
    if (liveView) {
        liveView->summary();
        liveView->saveWritten();
    }
    say(QStringLiteral("final running %1 attempts %2 status %3")
            .arg(agent.isRunning() ? 1 : 0)
            .arg(loginPart.loginCount())
            .arg(loginPart.loginStatus()));
    say(QStringLiteral("settings %1").arg(StorageGlobal::instance().configFilePath()));
    say(QStringLiteral("ftpclient %1").arg(StorageGlobal::instance().receiveContent()->ftpClientDir()));
    return rc;
}

int main(int argc, char **argv)
{
    // Ends as the program does, once everything of the run has ended.
    ProcessExit::leave(runNode(argc, argv));
}
