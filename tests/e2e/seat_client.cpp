// The seat end of the seat test: the real host list, login part, link and session service with
// the stand-ins of the modules not built yet. Picks the first central it hears, takes its seat
// chart over the file link from the central's file host, types the
// password and logs in to any free seat. Prints what the student would see:
//   listed <device> <address> <rows>x<columns> key=<chart key>
//   seat port <port>, file port <port>   the ports the announcement carried
//   chart <team> seats=<n> key=<key>
//   status <login status> attempt <n>
//   announcement key=<key>
//   announcement title <title>          read by the home page from the file the seat downloaded
//   running <0|1>
//   settings <path of the settings file>
// and ends a few seconds after the session service stopped running.
// With --handsup-after, that long after its first login the seat raises its hand (code 31, the
// request the seat's request module sends), printing "handsup sent". With --name-after and
// --name, it asks for that name the same way ("name request sent") and prints the answer
// ("name result <n>"), its seat's name and the key of the chart it rebuilt ("chart key <key>").
// Power orders print as "received cc ..." when they arrive, "power state <n>" as the countdown
// runs, and "power recorded <shutdown|restart>" once the power layer took the request.
// With --answer the student answers every activity DELAY ms after it opens for answers: the
// vote with option CHOICE, true/false with TF, the responder's button, the sign-in. With
// --crafted the vote answer is first sent as a seat must not (option CHOICE three times and an
// index past the question), and then properly. Prints
//   vote rank <n> / truefalse rank <n> / responder rank <n> grade <g> / signin rank <n>
//   crafted sent
//   seat_client --store DIR --password TEXT --seconds S [--handsup-after S] [--name-after S --name TEXT]
//               [--answer --choice N --tf 0|1 --delay-ms D [--crafted]]
#include "classroom/seat/CoopHome_PageVModel.h"
#include "classroom/seat/DnsParsed_VModel.h"
#include "classroom/seat/SeatAgentService.h"
#include "classroom/seat/SeatDnsModule.h"
#include "classroom/seat/SeatLoginPart.h"
#include "classroom/seat/ApplyModule.h"
#include "classroom/seat/standin/CameraSlaveModule.h"
#include "classroom/seat/standin/FileReceiveHelper.h"
#include "classroom/seat/standin/FileReceiveModule.h"
#include "classroom/seat/FileUploadModule.h"
#include "core/MenuArgPart.h"
#include "core/MenuConsolePart.h"
#include "classroom/seat/standin/MonitorSlaveModule.h"
#include "classroom/seat/RcmdModule.h"
#include "classroom/seat/ResponderResponseModule.h"
#include "classroom/seat/standin/SharePresentModule.h"
#include "classroom/seat/SignInResponseModule.h"
#include "classroom/seat/TrueOrFalseResponseModule.h"
#include "classroom/seat/standin/VideoLivePresentModule.h"
#include "classroom/seat/standin/VideoSyncPresentModule.h"
#include "classroom/seat/VoteResponseModule.h"
#include "files/client/FtpDownloadWorker.h"
#include "platform/PowerControl.h"
#include "core/AppConst.h"
#include "core/StorageGlobal.h"
#include "history/DbCollectionLog.h"
#include "history/HistoryDBModel.h"
#include "history/LogGlobal.h"
#include "net/ActivityCommands.h"
#include "net/BasicCommand.h"
#include "net/DnsDiscovery.h"
#include "net/SeatLinkWorker.h"
#include "net/TransUdper.h"
#include "net/WireConst.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <memory>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The seat's log lines of the orders it takes ("cc ...") are shown on stdout too.
void onMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (text.startsWith(QLatin1String("cc ")))
        say(QStringLiteral("received ") + text);
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(onMessage);
    QCoreApplication app(argc, argv);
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
                       {QStringLiteral("crafted"), QStringLiteral("send a crafted vote answer first")}});
    parser.process(app);

    DbCollectionLog collection;
    collection.createModels();
    HistoryDBModel history;
    QList<BaseDBModel *> prototypes = collection.models();
    prototypes << &history;
    StorageGlobal::instance().open(AppConst::dataFolderName(), prototypes, false);
    collection.clearModels();
    LogGlobal::instance().setDatabase(StorageGlobal::instance().database());

    TransUdper udper(true);
    udper.start(QString::fromLatin1(WireConst::DiscoveryGroup), QStringLiteral("0.0.0.0"), WireConst::DiscoveryPort, 0, true);

    SeatLinkWorker link((1u << 16) | 6u, 2u << 16);
    FileReceiveHelper fileReceiver;
    fileReceiver.port = 4321;
    SeatLoginPart loginPart;
    MenuConsolePart console;
    MenuArgPart arg(nullptr);
    FileUploadModule upload(&loginPart, &LogGlobal::instance());
    SeatDnsModule dns(&udper, &loginPart);
    FileReceiveModule receive;
    SignInResponseModule signIn(&link);
    ApplyModule apply(&link);
    ResponderResponseModule responder(&link, &fileReceiver, &loginPart);
    VideoSyncPresentModule videoSync;
    SharePresentModule share;
    VoteResponseModule vote(&link, &fileReceiver);
    TrueOrFalseResponseModule trueOrFalse(&link, &fileReceiver);
    MonitorSlaveModule monitor;
    PowerControl power; // records only
    RcmdModule rcmd(&power);
    VideoLivePresentModule videoLive;
    CameraSlaveModule camera;
    SeatAgentService agent(&link, &fileReceiver, &loginPart, &console, &arg, &upload, &dns, &receive, &signIn, &apply,
                           &responder, &videoSync, &share, &vote, &trueOrFalse, &monitor, &rcmd, &videoLive, &camera);

    DnsDiscovery discovery(QUuid::createUuid(), &udper);
    discovery.addObserver(&dns);
    discovery.start();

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
                apply.nameApply();
                if (apply.applyName())
                    say(QStringLiteral("name request sent"));
            });
        }
        if (loginPart.loginStatus() != 1 || handsUpAfter <= 0 || handRaised)
            return;
        handRaised = true;
        QTimer::singleShot(handsUpAfter * 1000, &app, [&] {
            auto *hand = new BasicCommand;
            hand->head.type = WireConst::HandsUp;
            hand->head.number = 1;
            if (hand->write() && link.outbox().post(hand))
                say(QStringLiteral("handsup sent"));
            else
                delete hand;
        });
    });
    QObject::connect(&loginPart, &SeatLoginPart::announcementKeyChanged,
                     [&] { say(QStringLiteral("announcement key=%1").arg(loginPart.announcementKey())); });
    // The seat's home page, loaded as its QML page loads it, reads the announcement it shows.
    CoopHome_PageVModel home;
    home.setParts(&loginPart, &apply, &dns, &agent, nullptr);
    QObject::connect(&home, &CoopHome_PageVModel::announcementTitleChanged, [&] {
        if (!home.announcementTitle().isEmpty())
            say(QStringLiteral("announcement title %1").arg(home.announcementTitle()));
    });
    home.componentLoad();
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

    bool chosen = false;
    std::unique_ptr<FtpDownloadWorker> download;
    bool ended = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!chosen && dns.count() > 0) {
            DnsParsed_VModel *host = dns.dnsAt(0);
            const QString key = host->seatFileName();
            say(QStringLiteral("listed %1 %2 %3x%4 key=%5")
                    .arg(host->deviceName(), host->serverIp())
                    .arg(host->rowCount())
                    .arg(host->columnCount())
                    .arg(key));
            say(QStringLiteral("seat port %1").arg(host->seatPort()));
            say(QStringLiteral("file port %1").arg(host->ftpPort()));
            // The chart comes over the file link from the central's file host.
            if (!download) {
                download = std::make_unique<FtpDownloadWorker>();
                download->begin(host->serverIp(), host->ftpPort(), QStringLiteral("Team"), key, 0, 0,
                                StorageGlobal::instance().receiveContent()->ftpClientDir(), QStringLiteral("Team"), key,
                                30000, true);
                return;
            }
            if (download->started() || download->isRunning())
                return;
            say(QStringLiteral("chart download status %1").arg(download->status()));
            if (download->status() != 1) {
                download.reset();
                return;
            }
            chosen = true;
            loginPart.loadSeatFile(key);
            say(QStringLiteral("chart %1 seats=%2 key=%3").arg(loginPart.teamName()).arg(loginPart.seatCount()).arg(loginPart.seatKey()));
            dns.dnsActive(0);
            loginPart.setShowSeat(true);
            loginPart.setPassword(parser.value(QStringLiteral("password")));
            agent.begin(0, 0, true);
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
    agent.end();
    discovery.stop();
    udper.stop();
    say(QStringLiteral("final running %1 attempts %2 status %3")
            .arg(agent.isRunning() ? 1 : 0)
            .arg(loginPart.loginCount())
            .arg(loginPart.loginStatus()));
    say(QStringLiteral("settings %1").arg(StorageGlobal::instance().configFilePath()));
    say(QStringLiteral("ftpclient %1").arg(StorageGlobal::instance().receiveContent()->ftpClientDir()));
    return rc;
}
