#include "SeatRig.h"
#include "LogCapture.h"
#include "RouteWalk.h"

#include "FakeScreenGrabber.h"
#include "LoopbackFileHost.h"

#include "classroom/seat/reports/ReportPowerHelper.h"
#include "classroom/seat/reports/ReportScreenHelper.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/StreamCommands.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <cstring>
#include <memory>
#include <set>

class tst_SeatAgentService : public QObject
{
    Q_OBJECT

    std::unique_ptr<Seat> seat;

private slots:
    void init() { seat = std::make_unique<Seat>(); }
    void cleanup() { seat.reset(); }

    // Every code the seat reads off the wire reaches a route taking the factory's class, but those
    // the link turns into its own events (login result, logout) or serves itself (remote input).
    void everyCodeIsRoutedToTheFactoryClass()
    {
        using namespace WireConst;
        QCOMPARE(routeFaults(seat->agent->routes(), &ProtocolCodes::seatReads,
                             {LoginResult, LoggedOut, MonitorMouseMove, MonitorMouseClick, MonitorKeyboard}),
                 QStringList());
        // Logged in, the link reads exactly the codes the protocol has a seat read.
        seat->logIn();
        for (quint32 code = 0; code < 256; ++code)
            QVERIFY2(seat->link.takesFromCentral(code) == ProtocolCodes::seatReads(code), qPrintable(QString::number(code)));
    }

    // A route of a code the link serves itself is never reached: reported, so the program does
    // not start with it.
    void routesTheLinkNeverHandsOnAreReported()
    {
        using namespace WireConst;
        QCOMPARE(seat->agent->unreachableRoutes(), std::vector<quint32>());
        seat->agent->routes().on<BasicCommand>(LoggedOut, [](BasicCommand *) {});
        seat->agent->routes().on<MonitorKeyboardCommand>(MonitorKeyboard, [](MonitorKeyboardCommand *) {});
        QCOMPARE(seat->agent->unreachableRoutes(), (std::vector<quint32>{LoggedOut, MonitorKeyboard}));
    }

    // Every code a central may put on the wire, sent through a real link, reaches the tick's route
    // when the protocol has a seat read it and the link does not serve it itself (the login
    // result, the logout, the remote input), and nothing otherwise.
    void everyCentralCodeArrivesWhereItsRouteSays()
    {
        using namespace WireConst;
        // The same codes, each routed to a recorder in place of its handler.
        QStringList arrived;
        const std::vector<quint32> tickCodes = seat->agent->routes().codes();
        for (const quint32 code : tickCodes)
            seat->agent->routes().on<BasicCommand>(code, [&](BasicCommand *c) {
                arrived << QString::number(c->head.number);
            });
        seat->logIn();
        QStringList expected;
        const std::set<quint32> servedByTheLink{LoginResult, LoggedOut, MonitorMouseMove, MonitorMouseClick,
                                                MonitorKeyboard};
        for (quint32 code = 1; code < 256; ++code) {
            // The logout ends the login: the other tests send it.
            if (code == LoggedOut)
                continue;
            std::unique_ptr<BasicCommand> command(CommandFactory::createForCode(code));
            if (!command)
                command = std::make_unique<BasicCommand>();
            command->head.type = code;
            command->head.number = code;
            seat->central.send(*command);
            if (ProtocolCodes::seatReads(code) && !servedByTheLink.count(code))
                expected << QString::number(code);
        }
        // Frames are handled in the order they came: once the last one is in, all are.
        BasicIntCommand last;
        last.head.type = AllowExit;
        last.head.number = 9999;
        seat->central.send(last);
        expected << QStringLiteral("9999");
        QTRY_VERIFY_WITH_TIMEOUT(arrived.contains(QStringLiteral("9999")), 20000);
        QCOMPARE(arrived, expected);
    }

    void beginNeedsHostAndFreeRole()
    {
        seat->arg.setLogining(true);
        seat->agent->begin(1, 1, false);
        QVERIFY(!seat->agent->isRunning());
        seat->arg.setLogining(false);
        seat->dns.dnsCancel();
        seat->agent->begin(1, 1, false);
        QVERIFY(!seat->agent->isRunning());
        QVERIFY(!seat->link.isLinkRunning());
    }

    void firstLoginTakesGrantAndRemembersInputs()
    {
        seat->logIn(0, 0, true, 3, 4);
        QVERIFY(seat->agent->isRunning());
        QVERIFY(seat->arg.logining());
        QCOMPARE(seat->statuses, QList<int>({2, 5, 1}));
        QCOMPARE(seat->loginPart.loginCount(), 1);
        QCOMPARE(seat->loginPart.row(), 3);
        QCOMPARE(seat->loginPart.column(), 4);
        QCOMPARE(seat->loginPart.name(), QStringLiteral("S3-4"));
        QVERIFY(seat->loginPart.anySeat());
        QVERIFY(!seat->loginPart.showSeat());
        QCOMPARE(seat->monitor.calls, QStringList({"reset " + seat->link.localAddress()}));
        QCOMPARE(seat->camera.calls, QStringList({"reset " + seat->link.localAddress()}));
        QSettings settings(seat->env.settingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value("Login/Row").toString(), QStringLiteral("3"));
        QCOMPARE(settings.value("Login/SeatKey").toString(), seat->chartKey);
        QVERIFY(!settings.value("Login/Password").toString().isEmpty());
        QVERIFY(!settings.value("Login/Password").toString().contains("class"));
        // The login named the chart the seat holds.
        LoginCommand login;
        const QByteArray frame = seat->central.framesOfCode(WireConst::Login).first();
        login.assign(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size());
        QVERIFY(login.read());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(login.seatFileKey.data()), 48).toHex(),
                 seat->chartKey.toLatin1());
        QCOMPARE(seat->env.log.rowCount(), 4);
    }

    void unknownChartIsEmptiedBeforeItIsRemembered()
    {
        seat->agent->begin(2, 3, false);
        QTRY_COMPARE(seat->central.framesOfCode(WireConst::Login).size(), 1);
        seat->central.grant(900, 2, 3, 0);
        QTRY_COMPARE(seat->loginPart.loginStatus(), 1);
        QCOMPARE(seat->loginPart.seatCount(), 0);
        QCOMPARE(seat->loginPart.seatKey(), QString());
        QSettings settings(seat->env.settingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value("Login/SeatKey").toString(), QString());
    }

    void refusalLeavesNoSessionAndKeepsHost()
    {
        seat->loginPart.setLoginConfirmed(true);
        seat->agent->begin(2, 3, false);
        QTRY_COMPARE(seat->central.framesOfCode(WireConst::Login).size(), 1);
        seat->central.grant(WireConst::RefusedPassword, 0, 0);
        QTRY_VERIFY(!seat->agent->isRunning());
        QCOMPARE(seat->loginPart.loginStatus(), -2);
        QVERIFY(!seat->loginPart.loginConfirmed());
        QVERIFY(!seat->arg.logining());
        QVERIFY(seat->dns.activeDns());
        QVERIFY(!seat->agent->screenReporter()->started());
        QVERIFY(seat->screenPauses.isEmpty());
        QVERIFY(!seat->responder.started());
    }

    void confirmStartsReports()
    {
        // An upload run begun before the login waits; the confirmation starts it.
        QTemporaryDir files;
        QFile picked(files.filePath(QStringLiteral("notes.txt")));
        QVERIFY(picked.open(QIODevice::WriteOnly) && picked.write("notes") == 5);
        picked.close();
        QTcpServer fileHost;
        QVERIFY(fileHost.listen(QHostAddress::LocalHost));
        seat->upload.fileOpen(picked.fileName());
        seat->upload.configAllowUpload(true);
        seat->upload.beginUpload();
        QVERIFY(seat->upload.running());
        seat->logIn();
        seat->send<BasicIntCommand>(WireConst::FilePort, 0, [&](BasicIntCommand &c) { c.value = fileHost.serverPort(); });
        QTRY_COMPARE(seat->loginPart.ftpPort(), fileHost.serverPort());
        QVERIFY(!seat->upload.ftpUploader()->started());
        seat->send<BasicInt64Command>(WireConst::LoginConfirm, 0, [](BasicInt64Command &c) { c.value = 123456; });
        QTRY_VERIFY(seat->loginPart.loginConfirmed());
        // The file port configured the screen reporter; the confirmation started both reporters.
        QVERIFY(seat->agent->screenReporter()->configured());
        QVERIFY(seat->agent->screenReporter()->started());
        QVERIFY(seat->agent->powerReporter()->started());
        QVERIFY(seat->screenPauses.isEmpty());
        QTRY_VERIFY(fileHost.hasPendingConnections());
        QVERIFY(seat->upload.ftpUploader()->started());
    }

    void activityCodesNeedTheirNumber()
    {
        seat->logIn();
        using W = WireConst::CommandCode;
        seat->send<AnswerGeneralCommand>(W::ResponderOpen, 7, [](AnswerGeneralCommand &c) { c.recordNumber = 3; c.round = 1; });
        seat->send<BasicStringCommand>(W::ResponderQuestion, 6, [](BasicStringCommand &c) { c.text.setText("old"); });
        seat->send<BasicStringCommand>(W::ResponderQuestion, 7, [](BasicStringCommand &c) { c.text.setText("Q?"); });
        seat->send<BasicIntCommand>(W::ResponderAnswer, 7, [](BasicIntCommand &c) { c.value = 0; });
        seat->send<BasicIntCommand>(W::ResponderReply, 7, [](BasicIntCommand &c) { c.value = 2; });
        seat->send<BasicIntCommand>(W::ResponderGrade, 8, [](BasicIntCommand &c) { c.value = 1; });
        seat->send<BasicIntCommand>(W::VorelindFinish, 6, [](BasicIntCommand &c) { c.value = 1; });
        seat->send<BasicIntCommand>(W::SignInReply, 1, [](BasicIntCommand &c) { c.value = 1; });
        seat->settle();
        QVERIFY(seat->responder.started());
        QCOMPARE(seat->responder.content(), QStringLiteral("Q?"));
        QCOMPARE(seat->responder.rank(), 2);
        QCOMPARE(seat->responder.grade(), -1);
        QVERIFY(!seat->signIn.started());
        QCOMPARE(seat->signIn.rank(), 0);
        seat->send<BasicIntCommand>(W::VorelindFinish, 7, [](BasicIntCommand &c) { c.value = 1; });
        seat->settle();
        QVERIFY(!seat->responder.started());
    }

    void finishKindsAndStreamStates()
    {
        seat->logIn();
        LogCapture log;
        using W = WireConst::CommandCode;
        auto kind = [](int k) { return [k](BasicIntCommand &c) { c.value = k; }; };
        seat->send<BasicIntCommand>(W::VorelindFinish, 0, kind(4));
        seat->send<BasicIntCommand>(W::VorelindFinish, 0, kind(9));
        seat->settle();
        QVERIFY(seat->screenPauses.isEmpty());
        seat->send<BasicIntCommand>(W::VorelindFinish, 0, kind(5));
        seat->send<MonitorStateCommand>(W::MonitorState, 4, [](MonitorStateCommand &c) { c.state = 2; });
        seat->send<CameraStateCommand>(W::CameraState, 5, [](CameraStateCommand &c) {
            c.state = 0;
            c.port = 1022;
            c.groupAddress = 0xEF010203;
            c.streamId = 77;
        });
        seat->send<CameraStateCommand>(W::CameraState, 6, [](CameraStateCommand &c) {
            c.state = 0;
            c.streamId = 78;
        });
        seat->settle();
        QCOMPARE(log.count(QStringLiteral("FileReceiveModule End")), 1);
        QCOMPARE(seat->screenPauses, QStringList({"resume", "pause", "pause"}));
        QVERIFY(seat->agent->powerReporter()->paused());
        QCOMPARE(seat->share.calls,
                 QStringList({"start 5 77 1022 4009820675 50 from a seat", "start 6 78 0 0 50 from a seat"}));
        QVERIFY(seat->monitor.calls.size() == 1);   // only the reset of the login
    }

    // The share's routes (registered as the program does): the presenter takes 72, the peer of 103
    // while it runs (live video's otherwise), the streams 21 and 172 pass on and the states that end
    // them, the end of the share (70, kind 6) and the end of the login; the reports pause and resume
    // with it.
    void shareRoutesReachThePresenter()
    {
        seat->logIn();
        using W = WireConst::CommandCode;
        auto peer = [this](quint16 port) {
            seat->send<RtpPeerCommand>(W::RtpPeer, 8, [port](RtpPeerCommand &c) {
                c.address.setText("10.0.0.9");
                c.port = port;
            });
        };
        auto monitor = [this](quint32 number, qint16 state) {
            seat->send<MonitorStateCommand>(W::MonitorState, number, [state](MonitorStateCommand &c) {
                c.state = state;
                c.streamId = 31;
                c.port = 1100;
                c.groupAddress = 0xEF000001;
            });
        };
        seat->videoLive.start(8, 1200, 30);
        peer(4000);
        seat->send<ScreenShareCommand>(W::ScreenShare, 9, [](ScreenShareCommand &c) {
            c.ssrc = 21;
            c.port = 1200;
            c.groupAddress = 0xEF000002;
            c.seatCount = 30;
        });
        peer(4001);
        seat->send<BasicIntCommand>(W::VorelindFinish, 9, [](BasicIntCommand &c) { c.value = WireConst::KindScreenShare; });
        monitor(10, 1);
        monitor(11, 1);
        monitor(11, -1);
        monitor(12, -1);
        seat->send<CameraStateCommand>(W::CameraState, 13, [](CameraStateCommand &c) {
            c.state = 0;
            c.streamId = 32;
            c.port = 1300;
            c.groupAddress = 0xEF000003;
        });
        seat->send<CameraStateCommand>(W::CameraState, 13, [](CameraStateCommand &c) { c.state = -1; });
        seat->send<ScreenShareCommand>(W::ScreenShare, 14, [](ScreenShareCommand &c) {
            c.ssrc = 22;
            c.port = 1200;
            c.groupAddress = 0xEF000002;
            c.seatCount = 30;
        });
        seat->settle();
        QCOMPARE(seat->share.calls,
                 QStringList({"start 9 21 1200 4009754626 30", "assignPeer 10.0.0.9 4001", "stop",
                              "start 10 31 1100 4009754625 50 from a seat", "stop",
                              "start 11 31 1100 4009754625 50 from a seat", "stop",
                              "start 13 32 1300 4009754627 50 from a seat", "stop", "start 14 22 1200 4009754626 30"}));
        QCOMPARE(seat->videoLive.calls, QStringList({"start 8 1200 30", "assignPeer"}));
        QCOMPARE(seat->screenPauses,
                 QStringList({"pause", "resume", "pause", "pause", "resume", "resume", "pause", "resume", "pause"}));
        seat->send<BasicCommand>(W::LoggedOut, 0);
        QTRY_VERIFY(!seat->agent->isRunning());
        QCOMPARE(seat->share.calls.last(), QStringLiteral("stop"));
        QVERIFY(!seat->share.started());
    }

    // The teacher's keyboard and mouse reach the seat only while a monitor run is on, and only
    // under that run's number: a stop closes the gate, a new run opens it for its own number.
    // settle() is the marker that the link has handled every frame sent before it.
    void monitorStopClosesRemoteInput()
    {
        seat->logIn();
        auto move = [this](quint32 number, float x) {
            seat->send<MonitorMouseMoveCommand>(WireConst::MonitorMouseMove, number, [x](MonitorMouseMoveCommand &c) {
                c.xRate = x;
                c.yRate = 0.5f;
            });
        };
        auto monitor = [this](quint32 number, qint16 state) {
            seat->send<MonitorStateCommand>(WireConst::MonitorState, number, [state](MonitorStateCommand &c) { c.state = state; });
        };
        move(12, 0.1f); // before any run
        seat->settle();
        QCOMPARE(seat->injector.calls().size(), 0);

        QSignalSpy monitored(seat->agent.get(), &SeatAgentService::monitoredChanged);
        monitor(12, 0);
        QTRY_VERIFY(seat->monitor.started());
        QVERIFY(seat->agent->monitored());
        seat->settle();
        move(12, 0.2f);
        QTRY_COMPARE(seat->injector.calls().size(), 1);

        monitor(12, -1);
        seat->settle();
        QVERIFY(!seat->monitor.started());
        QVERIFY(!seat->agent->monitored());
        QCOMPARE(monitored.size(), 2);
        move(12, 0.3f);
        seat->send<MonitorKeyboardCommand>(WireConst::MonitorKeyboard, 12, [](MonitorKeyboardCommand &c) { c.key = 0x41; });
        seat->settle();
        QCOMPARE(seat->injector.calls().size(), 1);

        monitor(13, 0);
        QTRY_VERIFY(seat->monitor.started());
        seat->settle();
        move(12, 0.4f); // the stopped run's number
        move(13, 0.5f);
        seat->settle();
        QCOMPARE(seat->injector.calls(), QStringList({"move 0.2 0.5", "move 0.5 0.5"}));
    }

    void announcementKeyMustBeAContentKey()
    {
        seat->logIn();
        const QString key = seat->env.storeFile("Announcement", R"({"title":"t","content":"c"})");
        seat->send<BasicStringCommand>(WireConst::AnnouncementKey, 0, [](BasicStringCommand &c) { c.text.setText("../x"); });
        seat->settle();
        QCOMPARE(seat->loginPart.announcementKey(), QString());
        seat->send<BasicStringCommand>(WireConst::AnnouncementKey, 0, [key](BasicStringCommand &c) { c.text.setText(key); });
        seat->settle();
        QCOMPARE(seat->loginPart.announcementKey(), key);
        QVERIFY(seat->loginPart.announcementLatest());
    }

    void teacherNameGoesToChartNotMembers()
    {
        seat->logIn();
        seat->send<CoopNameCommand>(WireConst::CoopName, 0, [](CoopNameCommand &c) {
            c.position = SeatPosition(0, 0);
            c.name.setText("Teacher Zhao");
            c.revision = 3;
            c.flag = true;
        });
        seat->settle();
        QCOMPARE(seat->loginPart.userName(), QStringLiteral("Teacher Zhao"));
        QVERIFY(seat->loginPart.seatKey() != seat->chartKey);
        QVERIFY(ContentKey::isValid(seat->loginPart.seatKey()));
    }

    void blackScreenCoversAndRestores()
    {
        QWindow window;
        window.setGeometry(100, 120, 300, 200);
        seat->agent->configClientWindow(QVariant::fromValue(static_cast<QObject *>(&window)));
        seat->logIn();
        QSignalSpy black(seat->agent.get(), &SeatAgentService::blackScreenChanged);
        seat->send<BasicIntCommand>(WireConst::BlackScreen, 0, [](BasicIntCommand &c) { c.value = 1; });
        seat->settle();
        QVERIFY(seat->agent->blackScreen());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window.geometry(), screen.adjusted(-1, -1, 1, 1));
        QVERIFY(window.flags() & Qt::WindowStaysOnTopHint);
        seat->send<BasicIntCommand>(WireConst::BlackScreen, 0, [](BasicIntCommand &c) { c.value = 2; });
        seat->send<BasicIntCommand>(WireConst::BlackScreen, 0, [](BasicIntCommand &c) { c.value = 0; });
        seat->send<BasicIntCommand>(WireConst::BlackScreen, 0, [](BasicIntCommand &c) { c.value = 0; });
        seat->settle();
        QVERIFY(!seat->agent->blackScreen());
        QCOMPARE(window.geometry(), QRect(100, 120, 300, 200));
        QVERIFY(!(window.flags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(black.count(), 4);
    }

    void linkLossTearsDownThenEnd()
    {
        seat->logIn();
        seat->apply.setHandsUp(true);
        seat->apply.setApplyName(true);
        seat->send<AnswerGeneralCommand>(WireConst::ResponderOpen, 3, [](AnswerGeneralCommand &c) { c.round = 1; });
        seat->send<AnswerGeneralCommand>(WireConst::VoteOpen, 4, [](AnswerGeneralCommand &c) { c.round = 1; });
        seat->send<SignInCommand>(WireConst::SignInStart, 5, [](SignInCommand &c) { c.round = 1; });
        seat->send<BasicIntCommand>(WireConst::BlackScreen, 0, [](BasicIntCommand &c) { c.value = 1; });
        seat->send<BasicIntCommand>(WireConst::AllowExit, 0, [](BasicIntCommand &c) { c.value = 1; });
        seat->send<DistributeStageCommand>(WireConst::DistributeStage, 6, [](DistributeStageCommand &c) { c.stage = 1; });
        seat->send<MonitorStateCommand>(WireConst::MonitorState, 12, [](MonitorStateCommand &c) { c.state = 0; });
        QTRY_VERIFY(seat->monitor.started());
        QCOMPARE(seat->fileReceiver.stage(), quint16(1));
        MonitorMouseMoveCommand move;
        move.head.type = WireConst::MonitorMouseMove;
        move.head.number = 12;
        move.xRate = 0.5f;
        move.yRate = 0.5f;
        seat->central.send(move);
        QTRY_COMPARE(seat->injector.calls().size(), 1);
        seat->send<BasicIntCommand>(WireConst::AllowUpload, 0, [](BasicIntCommand &c) { c.value = 1; });
        QTRY_VERIFY(seat->upload.allowUpload());
        seat->central.peer->close();
        QTRY_COMPARE(seat->loginPart.loginStatus(), 4);
        QCOMPARE(seat->apply.handsUpResult(), 3);
        QCOMPARE(seat->apply.applyNameResult(), 4);
        QVERIFY(!seat->agent->blackScreen());
        QVERIFY(seat->agent->allowExit());
        QVERIFY(!seat->responder.started());
        QVERIFY(!seat->vote.started());
        QVERIFY(!seat->signIn.started());
        QCOMPARE(seat->fileReceiver.stage(), quint16(0));
        QVERIFY(!seat->upload.allowUpload());
        QVERIFY(seat->camera.calls.endsWith("stop"));
        QVERIFY(!seat->monitor.started());
        QVERIFY(!seat->agent->monitored());
        seat->agent->end();
        QVERIFY(!seat->agent->isRunning());
        QVERIFY(!seat->link.isLinkRunning());
        QVERIFY(!seat->arg.logining());
        QVERIFY(!seat->dns.activeDns());
        QVERIFY(!seat->upload.running());
    }

    void reconnectionStartsNewBatchOnly()
    {
        seat->logIn();
        seat->loginPart.setRow(9);
        seat->central.peer->close();
        QTRY_COMPARE(seat->loginPart.loginStatus(), 4);
        QTRY_COMPARE(seat->central.framesOfCode(WireConst::Login).size(), 2);
        seat->central.grant(901, 2, 3);
        QTRY_COMPARE(seat->loginPart.loginStatus(), 1);
        QCOMPARE(seat->loginPart.loginCount(), 2);
        QCOMPARE(seat->loginPart.row(), 9);
        QSettings settings(seat->env.settingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value("Login/Row").toString(), QStringLiteral("2"));
        QCOMPARE(seat->statuses, QList<int>({2, 5, 1, 4, 2, 5, 1}));
        seat->send<BasicCommand>(WireConst::LoggedOut, 0);
        QTRY_VERIFY(!seat->agent->isRunning());
        QCOMPARE(seat->loginPart.loginStatus(), 7);
        QVERIFY(seat->dns.activeDns());
    }

    // The synchronised video's state (20), each announced file of a round (52, with whether the
    // seat could take it) and the host clock of the login's confirmation (4) reach the seat's
    // video; the end of the login stops it.
    void syncVideoRoutes()
    {
        seat->logIn();
        using W = WireConst::CommandCode;
        seat->send<SyncVideoStateCommand>(W::SyncVideoState, 4, [](SyncVideoStateCommand &c) {
            c.identity = 77;
            c.position = 1500;
            c.playing = true;
        });
        seat->send<DistributeAttributeCommand>(W::DistributeAttribute, 4, [](DistributeAttributeCommand &c) {
            c.fileId = 77;
            c.size = 3000;
            c.fileName.setText("lesson.mp4");
        });
        seat->settle();
        seat->send<BasicInt64Command>(W::LoginConfirm, 0, [](BasicInt64Command &c) { c.value = 1700000000000; });
        seat->settle();
        QCOMPARE(seat->videoSync.calls,
                 QStringList({"toState 77 1500", "onFileAppended 4 77 0", "onHostClock 1700000000000"}));
        seat->send<BasicCommand>(W::LoggedOut, 0);
        QTRY_VERIFY(!seat->agent->isRunning());
        QCOMPARE(seat->videoSync.calls.last(), QStringLiteral("stop"));
    }

    // Both reporters run for real on a logged-in seat: the power state of a supply folder and a
    // picture of a screen uploaded to a file host on the loopback reach the central as 42 and 41.
    void reportsGoToTheCentral()
    {
        QTemporaryDir dir;
        const QString supplies = dir.filePath(QStringLiteral("power_supply"));
        const auto put = [&](const QString &file, const QByteArray &value) {
            QDir().mkpath(QFileInfo(supplies + "/" + file).path());
            QFile f(supplies + "/" + file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(value + "\n") > 0);
        };
        put("AC/type", "Mains");
        put("AC/online", "0");
        put("BAT0/type", "Battery");
        put("BAT0/capacity", "87");
        LoopbackFileHost host(dir.filePath(QStringLiteral("central")));
        FakeScreenGrabber::State screen;
        std::atomic<qint64> now{0};
        ReportPowerHelper *power = seat->agent->powerReporter();
        ReportScreenHelper *shots = seat->agent->screenReporter();
        power->setSupplyFolder(supplies);
        power->setClock([&now] { return now.load(); });
        shots->setClock([&now] { return now.load(); });
        shots->setGrabberFactory([&screen] { return std::make_unique<FakeScreenGrabber>(64, 48, &screen); });

        seat->logIn(1, 1, false, 1, 1);
        seat->send<BasicIntCommand>(WireConst::FilePort, 0, [&](BasicIntCommand &c) { c.value = host.port; });
        seat->send<BasicInt64Command>(WireConst::LoginConfirm, 0, [](BasicInt64Command &c) { c.value = 1; });
        QTRY_VERIFY(power->started() && shots->configured() && shots->started());
        now = 10000;
        power->onTimeout();
        shots->onTimeout();
        QVERIFY(!power->running() && !shots->running());
        now = 10001;
        power->onTimeout();
        shots->onTimeout();
        QVERIFY(power->running() && shots->running());
        QTRY_COMPARE(seat->central.framesOfCode(WireConst::PowerReport).size(), 1);
        QCOMPARE(hex(seat->central.framesOfCode(WireConst::PowerReport).first()),
                 QByteArray("00 00 00 2a 00 00 00 00 00 00 00 00 00 00 00 57"));
        QTRY_COMPARE_WITH_TIMEOUT(seat->central.framesOfCode(WireConst::ScreenReport).size(), 1, 15000);
        BasicStringCommand report;
        const QByteArray frame = seat->central.framesOfCode(WireConst::ScreenReport).first();
        report.assign(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size());
        QVERIFY(report.read());
        const QString name = report.text.toString();
        QVERIFY2(name.endsWith(QStringLiteral("_1_1_1.jpg")), qPrintable(name));
        QVERIFY(QImage(host.published + "/Screen/" + name).width() == 64);
    }
};

QTEST_MAIN(tst_SeatAgentService)
#include "tst_SeatAgentService.moc"
