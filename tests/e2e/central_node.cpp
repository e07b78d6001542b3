// The central end of the multi-host tests: the program's own composition without its windows,
// driven through the calls the pages make. It scans the network cards and picks the one with
// the given address, loads a 2 x 3 team "Class 7" and starts the class session on it.
//   central_node --address A --seconds S [--password P] [--announcement KEY] [--logout-after S]
// Prints:
//   store <file host folder>            where the seat charts are published
//   files <file host port>
//   listening <seat port>
//   chart <key>                         each seat chart the announcer published
//   login <row> <column> from <address>
//   offline <row> <column>
//   handsup <row> <column> <number>
//   logout <row> <column>               with --logout-after, that long after a login
//   database <path>                     the central's record store
// With --lesson N, once N seats are online the teacher runs a lesson through the activity
// modules as the views do: a sign-in, a vote (option B marked right), a true/false question
// (true is right), a responder (the first graded right) and a second sign-in, printing
//   step <name> ok|timeout              each step and whether what it waited for came
//   vote counts <a> <b> <c> <d>         and the other results the views show
//   lesson done
// With --shots DIR the four result views are drawn in windows of their own and saved there.
// With --crash-after STEP the central dies (SIGKILL) once that lesson step is done, printing
//   crash after <step>
// With --records it prints the records page's newest entries after the start and quits:
//   record <number> type <log type> interrupted <0|1> notice <0|1>   (notice: the page's notice
//                                                                     when the entry is selected)
// With --announce TITLE the announcement page, before the session starts, saves two announcements
// of that title and one text as the teacher does in its editor, and once a seat is online shows
// the newest, printing
//   announcement saved <key>            for each save, the key its row names
//   announcements <n>                   the rows the page lists
//   announcement shown <key> <title>    the one displayed during the session
// With --rows and --columns the team has that many rows and columns (2 x 3 by default).
// With --commands FILE the central reads teacher actions from FILE, one per line as they are
// appended, and runs the file distribution through the calls its page makes:
//   select R,C R,C ...   selects those seat tiles on the map (no pair: none, so every seat)
//   round PATH ...       enter (finish by itself) if not shown, fileClear, fileAppend each path,
//                        reload and begin
//   offline-done [off]   the page's switch "offline seats count as done"
//   end | leave | quit   the page's stop and leave buttons; quit ends the program
// and prints
//   round begin targets <n> files <n> number <activity number>
//   file <identity> <size> <path>       each file of the round
//   stage <n> <ms since begin>          every stage of the driver, as the tick sees it
//   completed <n> <ms since begin>      seats that hold every file
//   round end <ms since begin> completed <n>/<targets>
//   result <identity> skipped <0|1> multicast <last piece issued> complete <seats> failed <0|1>
//   outcome <identity> complete <seats> failed <seats> offline <seats>   who got the file and who not
// The same file takes "share" and "unshare", the console's share button (ShareCentralPage.h),
// "live ...", the video page's network cinema (LiveCentralPage.h), "keep PATH ..." (a round that
// stays open until it is ended) and the synchronised video's controls (VideoSyncCentralPage.h).
// With --window the composition opens the program's windows as the program does (its launcher,
// and the console on the video page, which draws the live video or a local play).
// With --term-quits a SIGTERM quits as it does in the program (the run then ends as at --seconds).
#include "GuiWatchdog.h"
#include "LiveCentralPage.h"
#include "ShareCentralPage.h"
#include "VideoSyncCentralPage.h"

#include "app/AppComposition.h"
#include "classroom/central/session/Announcement_SubPageVModel.h"
#include "classroom/central/activities/ResponderModule.h"
#include "classroom/central/activities/ResponseOfResponder_VModel.h"
#include "classroom/central/activities/ResponseOfSignIn_VModel.h"
#include "classroom/central/activities/SignInModule.h"
#include "classroom/central/activities/TrueOrFalseModule.h"
#include "classroom/central/activities/VoteModule.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "core/ThemeSingletons.h"
#include "core/VoteOption_VModel.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/CentralTeamDBModel.h"
#include "files/distribute/central/DistributeFile_VModel.h"
#include "files/distribute/central/FileDistributeHelper.h"
#include "classroom/central/distribution/FileDistributeModule.h"
#include "classroom/central/session/ILinkLogPage.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/NetCardIp_VModel.h"
#include "classroom/central/session/NetHostPart.h"
#include "classroom/central/session/SeatDispatchService.h"
#include "platform/ProcessExit.h"
#include "files/link/DownloadResumeRecord.h"
#include "files/link/FtpHostWorker.h"
#include "history/HistoryDBModel.h"
#include "history/Record_PageItem.h"
#include "history/Record_PageVModel.h"
#include "core/MenuArgPart.h"
#include "net/link/SeatHostWorker.h"

#include <QAbstractListModel>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <csignal>
#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class LinkLog : public ILinkLogPage
{
public:
    LinkLog(MemberPart *roster, int logoutAfter) : roster(roster), logoutAfter(logoutAfter) {}
    void sessionStarted(qint64) override {}
    void seatOnline(int row, int column, qint64) override
    {
        CentralSeat_VModel *seat = roster->seatAt(row, column);
        say(QStringLiteral("login %1 %2 from %3").arg(row).arg(column).arg(seat ? seat->ip() : QString()));
        if (logoutAfter <= 0)
            return;
        QTimer::singleShot(logoutAfter * 1000, roster, [this, row, column] {
            if (CentralSeat_VModel *seat = roster->seatAt(row, column)) {
                say(QStringLiteral("logout %1 %2").arg(row).arg(column));
                roster->logout(seat);
            }
        });
    }
    void seatOffline(int row, int column, qint64) override { say(QStringLiteral("offline %1 %2").arg(row).arg(column)); }

private:
    MemberPart *roster;
    int logoutAfter;
};

// A lesson as a list of steps: each does what the teacher clicks, then waits (polling) until
// what it expects has come or its time is up.
class Lesson
{
public:
    struct Step
    {
        QString name;
        std::function<void()> act;
        std::function<bool()> until;
        int timeoutMs;
    };
    void add(const QString &name, std::function<void()> act, std::function<bool()> until, int timeoutMs = 15000)
    {
        steps.push_back({name, std::move(act), std::move(until), timeoutMs});
    }
    void run(std::function<void()> done)
    {
        finished = std::move(done);
        next();
    }
    // The process dies (SIGKILL, nothing cleaned up) once that step has what it waited for.
    void crashAfter(const QString &name) { crashStep = name; }

private:
    void next()
    {
        if (at >= steps.size()) {
            say(QStringLiteral("lesson done"));
            finished();
            return;
        }
        Step &step = steps[at];
        step.act();
        waited = 0;
        poll();
    }
    void poll()
    {
        Step &step = steps[at];
        const bool ok = step.until();
        if (ok || waited >= step.timeoutMs) {
            say(QStringLiteral("step %1 %2").arg(step.name, ok ? QStringLiteral("ok") : QStringLiteral("timeout")));
            if (step.name == crashStep) {
                say(QStringLiteral("crash after %1").arg(step.name));
                ::raise(SIGKILL);
            }
            ++at;
            QTimer::singleShot(300, [this] { next(); });
            return;
        }
        waited += 50;
        QTimer::singleShot(50, [this] { poll(); });
    }

    std::vector<Step> steps;
    QString crashStep;
    size_t at = 0;
    int waited = 0;
    std::function<void()> finished;
};

// The central's result views, each in a window of its own, drawn from the live modules.
class ResultViews
{
public:
    ResultViews(AppComposition &c, const QString &folder) : folder(folder)
    {
        registerQmlSingleton("VoteModule", c.voteModule());
        registerQmlSingleton("TrueOrFalseModule", c.trueOrFalseModule());
        registerQmlSingleton("ResponderModule", c.responderModule());
        registerQmlSingleton("SignInModule", c.signInModule());
        registerQmlSingleton("MemberPart", c.memberPart());
        ThemeSingletons::registerTypes();
        for (const char *name : {"Vote_View", "TrueOrFalse_View", "Responder_View", "SignIn_View"}) {
            QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:///CentralControl/Vorelindion/%1.qml").arg(QLatin1String(name))));
            auto *item = qobject_cast<QQuickItem *>(component.create());
            if (!item) {
                say(QStringLiteral("view %1 failed: %2").arg(QLatin1String(name), component.errorString()));
                continue;
            }
            auto window = std::make_unique<QQuickWindow>();
            window->resize(760, 720);
            window->setColor(QColor(QStringLiteral("#f4f6fa")));
            item->setParentItem(window->contentItem());
            item->setPosition(QPointF(20, 20));
            window->show();
            windows[QLatin1String(name)] = std::move(window);
        }
    }
    void shoot(const QString &name, const QString &file)
    {
        auto it = windows.find(name);
        if (it == windows.end())
            return;
        const QImage image = it->second->grabWindow();
        const QString path = folder + QLatin1Char('/') + file;
        say(QStringLiteral("shot %1 %2").arg(path).arg(image.save(path) ? QStringLiteral("saved") : QStringLiteral("failed")));
    }

private:
    QString folder;
    QQmlEngine engine;
    std::map<QString, std::unique_ptr<QQuickWindow>> windows;
};

// The teacher's actions on the distribution page, read from a file that the test script appends
// to (as the file changes), with what the page shows printed as it changes.
class DistributionPage
{
public:
    DistributionPage(AppComposition &c, const QString &commandFile, QCoreApplication &app)
        : module(c.fileDistributeModule()), driver(c.fileDistributeHelper()), roster(c.memberPart()),
          commands(commandFile), app(app), share(c, say), live(c, say), videoSync(c, say)
    {
        clock.start();
        QObject::connect(module, &FileDistributeModule::completedCountChanged,
                         [this] { say(QStringLiteral("completed %1 %2").arg(module->completedCount()).arg(clock.elapsed())); });
        QObject::connect(module, &FileDistributeModule::startedChanged, [this] {
            if (!module->started() && running)
                roundEnded();
        });
        // The driver's stage has no signal: it is looked at every 10 ms while a round runs.
        QObject::connect(&stageWatch, &QTimer::timeout, [this] { sayStage(); });
        // The file (or, until it is there, its folder) wakes the reader when the script writes.
        QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, [this] { readCommands(); });
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [this] { readCommands(); });
        if (QFile::exists(commandFile))
            watcher.addPath(commandFile);
        else
            watcher.addPath(QFileInfo(commandFile).absolutePath());
        readCommands();
    }

private:
    void sayStage()
    {
        if (running && driver->stage() != lastStage) {
            lastStage = driver->stage();
            say(QStringLiteral("stage %1 %2").arg(lastStage).arg(clock.elapsed()));
        }
    }
    // New whole lines of the command file, each run in turn.
    void readCommands()
    {
        if (!commands.isOpen()) {
            if (!QFile::exists(commands.fileName()) || !commands.open(QIODevice::ReadOnly))
                return;
            if (!watcher.files().contains(commands.fileName())) {
                watcher.removePaths(watcher.directories());
                watcher.addPath(commands.fileName());
            }
        }
        while (true) {
            const qint64 at = commands.pos();
            QByteArray line = commands.readLine();
            if (line.isEmpty())
                return;
            if (!line.endsWith('\n')) {
                // Half written: read it again once its end is there.
                commands.seek(at);
                return;
            }
            run(QString::fromUtf8(line).trimmed());
        }
    }

    void run(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const QString verb = words.first();
        if (verb == QLatin1String("select")) {
            QSet<QString> wanted;
            for (int i = 1; i < words.size(); ++i)
                wanted.insert(words.at(i));
            for (CentralSeat_VModel *seat : roster->seatList())
                seat->setSelected(wanted.contains(QStringLiteral("%1,%2").arg(seat->row()).arg(seat->column())));
            say(QStringLiteral("selected %1").arg(wanted.size()));
        } else if (verb == QLatin1String("round") || verb == QLatin1String("keep")) {
            if (!module->displayed())
                module->enter(true);
            module->changeCheckToFinish(verb == QLatin1String("round"));
            module->fileClear();
            for (int i = 1; i < words.size(); ++i)
                module->fileAppend(words.at(i));
            module->reload();
            clock.start();
            lastStage = -1;
            module->begin();
            running = module->started();
            if (running)
                stageWatch.start(10);
            say(QStringLiteral("round begin targets %1 files %2 number %3")
                    .arg(module->totalCount())
                    .arg(module->fileCount())
                    .arg(driver->sessionId()));
            for (DistributeFile_VModel *file : module->fileList())
                say(QStringLiteral("file %1 %2 %3").arg(file->identity()).arg(file->totalSize()).arg(file->fileFullPath()));
        } else if (verb == QLatin1String("offline-done")) {
            // The page's switch: seats that go away count as done. Opening the page turns it on,
            // so the page is opened first, as the teacher does before flipping it.
            if (!module->displayed())
                module->enter(true);
            module->changeOffLineToFinish(words.value(1) != QLatin1String("off"));
            say(QStringLiteral("offline done %1").arg(words.value(1) != QLatin1String("off") ? 1 : 0));
        } else if (verb == QLatin1String("end")) {
            module->end();
        } else if (verb == QLatin1String("leave")) {
            module->leave();
        } else if (verb == QLatin1String("quit")) {
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        } else if (!share.run(words) && !live.run(words) && !videoSync.run(words)) {
            say(QStringLiteral("unknown command %1").arg(verb));
        }
    }
    void roundEnded()
    {
        running = false;
        stageWatch.stop();
        say(QStringLiteral("stage %1 %2").arg(driver->stage()).arg(clock.elapsed()));
        say(QStringLiteral("round end %1 completed %2/%3").arg(clock.elapsed()).arg(module->completedCount()).arg(module->totalCount()));
        for (DistributeFile_VModel *file : module->fileList())
            say(QStringLiteral("result %1 skipped %2 multicast %3 complete %4 failed %5")
                    .arg(file->identity())
                    .arg(file->issueSkiped() ? 1 : 0)
                    .arg(file->issueMulticastCount())
                    .arg(file->completedCount())
                    .arg(file->fileException() ? 1 : 0));
        for (DistributeFile_VModel *file : module->fileList())
            say(QStringLiteral("outcome %1 complete %2 failed %3 offline %4")
                    .arg(file->identity())
                    .arg(file->completedCount())
                    .arg(file->failedCount())
                    .arg(file->offlineCount()));
    }

    FileDistributeModule *module;
    FileDistributeHelper *driver;
    MemberPart *roster;
    QFile commands;
    QCoreApplication &app;
    QFileSystemWatcher watcher;
    QTimer stageWatch;
    ShareCentralPage share;
    LiveCentralPage live;
    VideoSyncCentralPage videoSync;
    QElapsedTimer clock;
    bool running = false;
    int lastStage = -1;
};

} // namespace

static int runNode(int argc, char **argv)
{
    // The program's windows need what the program runs on: a QApplication.
    bool windows = false;
    for (int i = 1; i < argc; ++i)
        windows = windows || QByteArray(argv[i]) == "--window";
    std::unique_ptr<QGuiApplication> application =
        windows ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QGuiApplication>(argc, argv);
    QGuiApplication &app = *application;
    // A GUI thread that stops turning prints every thread's stack at once.
    GuiWatchdog watchdog;
    app.setOrganizationName(QStringLiteral("Vorelind"));
    app.setApplicationName(QStringLiteral("VorelindKestranel"));
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("address"), QStringLiteral("session card address"), QStringLiteral("a")},
                       {QStringLiteral("seconds"), QStringLiteral("run time"), QStringLiteral("s"), QStringLiteral("60")},
                       {QStringLiteral("password"), QStringLiteral("seat-login password"), QStringLiteral("p")},
                       {QStringLiteral("announcement"), QStringLiteral("announcement key"), QStringLiteral("k")},
                       {QStringLiteral("logout-after"), QStringLiteral("log a seat out"), QStringLiteral("s"), QStringLiteral("0")},
                       {QStringLiteral("lesson"), QStringLiteral("run a lesson once this many seats are online"), QStringLiteral("n"), QStringLiteral("0")},
                       {QStringLiteral("shots"), QStringLiteral("save the result views here"), QStringLiteral("dir")},
                       {QStringLiteral("announce"), QStringLiteral("save and show an announcement of this title"), QStringLiteral("title")},
                       {QStringLiteral("rows"), QStringLiteral("team rows"), QStringLiteral("n"), QStringLiteral("2")},
                       {QStringLiteral("columns"), QStringLiteral("team columns"), QStringLiteral("n"), QStringLiteral("3")},
                       {QStringLiteral("commands"), QStringLiteral("read distribution actions from this file"), QStringLiteral("file")},
                       {QStringLiteral("crash-after"), QStringLiteral("die (SIGKILL) once this lesson step is done"), QStringLiteral("step")},
                       {QStringLiteral("records"), QStringLiteral("print the records page's newest entries and quit")},
                       {QStringLiteral("window"), QStringLiteral("open the program's windows, the console on the video page")},
                       {QStringLiteral("term-quits"), QStringLiteral("SIGTERM quits as it does in the program")}});
    parser.process(app);
    const QString address = parser.value(QStringLiteral("address"));

    AppComposition::Options options;
    options.withQml = windows;
    options.quitOnTermination = parser.isSet(QStringLiteral("term-quits"));
    AppComposition composition(options);
    composition.start();
    NetHostPart *net = composition.netHost();
    MemberPart *roster = composition.memberPart();
    SeatDispatchService *session = composition.dispatchService();
    say(QStringLiteral("store %1").arg(net->rootFolder()));
    say(QStringLiteral("database %1").arg(StorageGlobal::instance().databasePath()));
    if (parser.isSet(QStringLiteral("records"))) {
        // The records page as it opens once the program serves: its newest entries, as its list
        // shows them, and whether the page's notice shows when each is selected.
        Record_PageVModel records;
        records.setMenuArg(composition.menuArg());
        QTimer served;
        QObject::connect(&served, &QTimer::timeout, [&] {
            if (!composition.isServing())
                return;
            served.stop();
            records.componentLoad();
            records.refresh();
            for (int i = 0; i < records.rows().size(); ++i) {
                const Record_PageItem *row = records.rows().at(i);
                records.selectRecord(i);
                say(QStringLiteral("record %1 type %2 interrupted %3 notice %4")
                        .arg(row->number())
                        .arg(row->logType())
                        .arg(row->interrupted() ? 1 : 0)
                        .arg(records.selectedInterrupted() ? 1 : 0));
            }
            app.quit();
        });
        served.start(50);
        QTimer::singleShot(parser.value(QStringLiteral("seconds")).toInt() * 1000, &app, &QCoreApplication::quit);
        return app.exec();
    }
    std::unique_ptr<ResultViews> views;
    if (parser.isSet(QStringLiteral("shots")))
        views = std::make_unique<ResultViews>(composition, parser.value(QStringLiteral("shots")));

    roster->configPassword(parser.value(QStringLiteral("password")));
    roster->configUserName(QStringLiteral("Teacher Han"));
    LinkLog linkLog(roster, parser.value(QStringLiteral("logout-after")).toInt());
    session->setLinkLogPage(&linkLog);

    // The announcement page as its QML page drives it: the editor opened on a new entry, filled
    // in and saved, twice with the same text.
    Announcement_SubPageVModel announcements;
    const bool announce = parser.isSet(QStringLiteral("announce"));
    if (announce) {
        announcements.setServices(session, roster);
        announcements.setRootFolder(net->rootFolder());
        announcements.setFileHost(composition.ftpHost());
        announcements.componentLoad();
        for (int i = 0; i < 2; ++i) {
            announcements.editAnnouncement(0);
            announcements.setEditAnnouncementTag(QStringLiteral("Week 3"));
            announcements.setEditAnnouncementTitle(parser.value(QStringLiteral("announce")));
            announcements.setEditAnnouncementContent(QStringLiteral("Bring the lab notebook on Friday."));
            announcements.saveAnnouncement();
            say(QStringLiteral("announcement saved %1")
                    .arg(announcements.rows().isEmpty() ? QString() : announcements.rows().first()->content()));
        }
        say(QStringLiteral("announcements %1").arg(announcements.rows().size()));
    }
    bool announced = false;

    CentralTeamDBModel team;
    team.setId(1);
    team.setName(QStringLiteral("Class 7"));
    const int rows = qBound(1, parser.value(QStringLiteral("rows")).toInt(), 8);
    const int columns = qBound(1, parser.value(QStringLiteral("columns")).toInt(), 8);
    team.setRowCount(rows);
    team.setColumnCount(columns);
    team.setMemberCount(rows * columns);

    auto startSession = [&] {
        const QList<NetCardIp_VModel *> cards = net->netCardList();
        for (int i = 0; i < cards.size(); ++i)
            if (cards.at(i)->ip() == address)
                net->selectNetCard(i);
        QList<CentralSeat_VModel *> tiles;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c) {
                auto *tile = new CentralSeat_VModel;
                tile->setRow(r);
                tile->setColumn(c);
                tile->setName(QStringLiteral("Seat %1-%2").arg(r).arg(c));
                // The number follows the flag, so the line waits for it.
                QObject::connect(tile, &CentralSeat_VModel::handsUpNumberChanged, [tile] {
                    if (tile->handsUp())
                        say(QStringLiteral("handsup %1 %2 %3").arg(tile->row()).arg(tile->column()).arg(tile->handsUpNumber()));
                });
                tiles << tile;
            }
        if (!session->start(tiles, &team, parser.value(QStringLiteral("announcement")))) {
            say(QStringLiteral("start refused"));
            qDeleteAll(tiles);
            QTimer::singleShot(0, &app, [&app] { app.exit(2); });
        }
    };
    // A scan that found adapters publishes them and selects the first.
    QObject::connect(net, &NetHostPart::netCardsChanged, [&] { startSession(); });
    net->beginNetCardQuery();

    VoteModule *vote = composition.voteModule();
    TrueOrFalseModule *trueOrFalse = composition.trueOrFalseModule();
    ResponderModule *responder = composition.responderModule();
    SignInModule *signIn = composition.signInModule();
    auto onlineSeats = [&] {
        QList<CentralSeat_VModel *> out;
        for (CentralSeat_VModel *seat : roster->seatList())
            if (seat->online())
                out << seat;
        return out;
    };
    auto shoot = [&](const char *view, const char *file) {
        if (views)
            views->shoot(QLatin1String(view), QLatin1String(file));
    };
    Lesson lesson;
    auto signInRound = [&](int round) {
        lesson.add(QStringLiteral("signin%1").arg(round), [&] { signIn->start(); },
                   [&] { return signIn->responses().size() >= onlineSeats().size(); });
        lesson.add(QStringLiteral("signin%1-stop").arg(round), [&, round] {
            for (ResponseOfSignIn_VModel *r : signIn->responses())
                say(QStringLiteral("signin %1 rank %2 seat %3 %4").arg(round).arg(r->rank()).arg(r->row()).arg(r->column()));
            if (round == 2)
                shoot("SignIn_View", "central-signin.png");
            signIn->stop();
        }, [] { return true; });
    };
    signInRound(1);
    lesson.add(QStringLiteral("vote"), [&] {
        vote->init();
        vote->changeTopic(QStringLiteral("Which fruit is yellow?"));
        const QStringList texts{QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Cherry"), QStringLiteral("Grape")};
        for (int i = 0; i < texts.size(); ++i)
            vote->configOptionList().at(i)->setContent(texts.at(i));
        vote->changeConfig(true);
        vote->begin();
    }, [&] {
        for (CentralSeat_VModel *seat : onlineSeats())
            if (seat->voteRank() <= 0)
                return false;
        return true;
    });
    lesson.add(QStringLiteral("vote-collect"), [&] { vote->collect(); },
               [&] { return vote->state() == VoteModule::Ended; }, 5000);
    lesson.add(QStringLiteral("vote-right"), [&] { vote->changeResultRight(1, true); },
               [&] {
                   return vote->resultOptionList().size() > 1 && vote->resultOptionList().at(1)->isRight();
               }, 2000);
    lesson.add(QStringLiteral("vote-release"), [&] {
        QStringList counts;
        for (VoteOption_VModel *o : vote->resultOptionList())
            counts << QString::number(o->count());
        say(QStringLiteral("vote counts %1").arg(counts.join(QLatin1Char(' '))));
        for (CentralSeat_VModel *seat : roster->seatList())
            if (seat->voteRank() > 0)
                say(QStringLiteral("vote seat %1 %2 rank %3").arg(seat->row()).arg(seat->column()).arg(seat->voteRank()));
        shoot("Vote_View", "central-vote.png");
        vote->release();
    }, [] { return true; });
    lesson.add(QStringLiteral("truefalse"), [&] {
        trueOrFalse->init();
        trueOrFalse->changeContent(QStringLiteral("Water boils at 100 degrees at sea level."));
        trueOrFalse->begin();
    }, [&] {
        for (CentralSeat_VModel *seat : onlineSeats())
            if (seat->trueOfFalseRank() <= 0)
                return false;
        return true;
    });
    lesson.add(QStringLiteral("truefalse-end"), [&] {
        trueOrFalse->end();
        trueOrFalse->changeResultRight(1);
    }, [&] { return trueOrFalse->state() == TrueOrFalseModule::Ended; }, 2000);
    lesson.add(QStringLiteral("truefalse-release"), [&] {
        say(QStringLiteral("truefalse counts %1 %2").arg(trueOrFalse->resultTrueCount()).arg(trueOrFalse->resultFalseCount()));
        shoot("TrueOrFalse_View", "central-truefalse.png");
        trueOrFalse->release();
    }, [] { return true; }, 1000);
    lesson.add(QStringLiteral("responder"), [&] {
        responder->start();
        responder->configContent(QStringLiteral("Name a prime number above 90."));
        responder->activate(false);
    }, [&] { return responder->responses().size() >= qMin(3, onlineSeats().size()); });
    lesson.add(QStringLiteral("responder-stop"), [&] {
        if (!responder->responses().isEmpty()) {
            // As the view's grade button does: through the list, then to the seat.
            ResponseOfResponder_VModel *first = responder->responses().first();
            auto *list = qvariant_cast<QAbstractListModel *>(responder->responderResponse());
            list->setData(list->index(0, 0), 1, int(ResponseOfResponder_VModel::ResponderResponseType::grade));
            responder->grade(first->row(), first->column(), true);
        }
        for (ResponseOfResponder_VModel *r : responder->responses())
            say(QStringLiteral("responder rank %1 seat %2 %3").arg(r->rank()).arg(r->row()).arg(r->column()));
        shoot("Responder_View", "central-responder.png");
        responder->stop();
    }, [] { return true; });
    signInRound(2);
    if (parser.isSet(QStringLiteral("crash-after")))
        lesson.crashAfter(parser.value(QStringLiteral("crash-after")));
    const int lessonSeats = parser.value(QStringLiteral("lesson")).toInt();
    bool lessonStarted = false;

    QStringList charts;
    QTimer watch;
    bool listening = false;
    bool serving = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (lessonSeats > 0 && !lessonStarted && onlineSeats().size() >= lessonSeats) {
            lessonStarted = true;
            // The seats' own pages settle first (names, chart, confirmation).
            QTimer::singleShot(1500, [&] { lesson.run([&] { QTimer::singleShot(3000, &app, &QCoreApplication::quit); }); });
        }
        if (announce && !announced && !onlineSeats().isEmpty()) {
            announced = true;
            // The seat settles its login first; then the teacher shows the newest announcement.
            QTimer::singleShot(1000, [&] {
                announcements.loadAnnouncement(0);
                say(QStringLiteral("announcement shown %1 %2")
                        .arg(announcements.rows().isEmpty() ? QString() : announcements.rows().first()->content(),
                             announcements.displayedAnnouncementTitle()));
            });
        }
        // The file host listens from start-up; the announcer publishes its port.
        if (!serving && composition.ftpHost()->port() != 0) {
            serving = true;
            say(QStringLiteral("files %1").arg(composition.ftpHost()->port()));
        }
        if (!listening && composition.seatHost()->seatPort() != 0) {
            listening = true;
            say(QStringLiteral("listening %1").arg(composition.seatHost()->seatPort()));
        }
        for (const QString &chart : QDir(net->teamFolder()).entryList(QDir::Files)) {
            if (charts.contains(chart))
                continue;
            // Reported once published: its sidecar tells the file host the chart is whole.
            const DownloadResumeRecord published(net->rootFolder(), QStringLiteral("Team"), chart);
            if (published.holdsComplete(quint64(QFileInfo(published.dataPath()).size()))) {
                charts << chart;
                say(QStringLiteral("chart %1").arg(chart));
            }
        }
    });
    watch.start(50);

    std::unique_ptr<DistributionPage> page;
    if (parser.isSet(QStringLiteral("commands")))
        page = std::make_unique<DistributionPage>(composition, parser.value(QStringLiteral("commands")), app);

    QTimer::singleShot(parser.value(QStringLiteral("seconds")).toInt() * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    watch.stop();
    page.reset();
    session->stop();
    return rc;
}

int main(int argc, char **argv)
{
    // Ends as the program does, once everything of the run has ended.
    ProcessExit::leave(runNode(argc, argv));
}
