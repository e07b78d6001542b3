#pragma once

#include "SeatTestEnv.h"
#include "app/ActivityLists.h"

#include "FakeCentral.h"
#include "RecordingInputInjector.h"
#include "RecordingSharePresent.h"
#include "RecordingVideoSyncPresent.h"

#include "classroom/seat/ApplyModule.h"
#include "classroom/seat/DnsParsed_VModel.h"
#include "classroom/seat/RcmdModule.h"
#include "classroom/seat/ResponderResponseModule.h"
#include "classroom/seat/SeatAgentService.h"
#include "classroom/seat/SeatDnsModule.h"
#include "classroom/seat/SeatLoginPart.h"
#include "classroom/seat/SignInResponseModule.h"
#include "classroom/seat/reports/ReportScreenHelper.h"
#include "classroom/seat/TrueOrFalseResponseModule.h"
#include "classroom/seat/VoteResponseModule.h"
#include "RecordingCameraSlave.h"
#include "files/receive/FileReceiveHelper.h"
#include "classroom/seat/FileReceiveModule.h"
#include "classroom/seat/FileUploadModule.h"
#include "RecordingMonitorSlave.h"
#include "RecordingVideoLivePresent.h"
#include "core/MenuArgPart.h"
#include "core/MenuConsolePart.h"
#include "core/QmlSingleton.h"
#include "history/ILogClock.h"
#include "net/wire/ActivityCommands.h"
#include "net/discovery/DnsAnnouncement.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "platform/PowerControl.h"
#include "share/seat/CameraSlaveRoutes.h"
#include "share/seat/MonitorSlaveRoutes.h"
#include "share/seat/SharePresentRoutes.h"
#include "share/seat/VideoLivePresentRoutes.h"
#include "share/seat/VideoSyncPresentRoutes.h"

#include <QtTest>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>

// A session writer's clock that moves only when the test moves it.
class TestLogClock : public ILogClock
{
public:
    qint64 wallMSecs() override { return wall; }
    qint64 monotonicMSecs() override { return monotonic; }
    qint64 wall = 1700000000000;
    qint64 monotonic = 0;
};

// One seat as the program composes it, logged in to a central that the test drives by hand.
struct Seat
{
    SeatTestEnv env;
    SeatLinkWorker link{(1u << 16) | 4u, 0};
    // The seat's UDP receiver, started only by tests that send it file pieces.
    TransUdper udper{true};
    FileReceiveHelper fileReceiver{&link, &udper, env.database.dir.filePath(QStringLiteral("FileReceive")),
                                   QStringLiteral("FileMeta")};
    SeatLoginPart loginPart;
    MenuConsolePart console;
    MenuArgPart arg {nullptr};
    FileUploadModule upload{&loginPart, &env.log};
    SeatDnsModule dns{nullptr, &loginPart};
    FileReceiveModule receive{&fileReceiver};
    SignInResponseModule signIn{&link};
    ApplyModule apply{&link};
    ResponderResponseModule responder{&link, &fileReceiver, &loginPart};
    RecordingVideoSyncPresent videoSync;
    RecordingSharePresent share;
    VoteResponseModule vote{&link, &fileReceiver};
    TrueOrFalseResponseModule trueOrFalse{&link, &fileReceiver};
    RecordingMonitorSlave monitor;
    PowerControl power;
    RcmdModule rcmd{&power};
    RecordingVideoLivePresent videoLive;
    RecordingCameraSlave camera;
    RecordingInputInjector injector;
    // The streaming modules' routes, as the program adds them, over the recording modules.
    VideoSyncPresentRoutes videoSyncRoutes{videoSync, fileReceiver};
    SharePresentRoutes shareRoutes{share};
    MonitorSlaveRoutes monitorRoutes{monitor};
    VideoLivePresentRoutes videoLiveRoutes{videoLive};
    CameraSlaveRoutes cameraRoutes{camera};
    qint64 clock = 1000000;
    // The monotonic clock the answering countdowns read.
    qint64 monotonic = 5000000;
    // The wall and monotonic clock of the seat's session writer.
    TestLogClock *logClock = nullptr;
    std::unique_ptr<SeatAgentService> agent;
    FakeCentral central;
    QList<int> statuses;
    // Every pause and resume the session asked of the screen reporter, in order.
    QStringList screenPauses;
    QString chartKey;

    Seat()
    {
        loginPart.setStorage(env.ftpClient, env.database.db, &env.log);
        SeatLinkTiming timing;
        timing.realDivisor = 20;
        link.setTiming(timing);
        link.setInputInjector(&injector);
        dns.setClock([this] { return clock; });
        udper.setWatchAdapters(false);
        // The link logs in once the seat's compensation service listens.
        fileReceiver.startCompensationHost();
        agent = std::make_unique<SeatAgentService>(&link, &fileReceiver, &loginPart, &arg, &upload, &dns, &receive);
        // The activities: the program's own list.
        for (ISeatActivity *activity : ActivityLists::seat(*this))
            agent->addActivity(*activity);
        receive.setConsole(&console);
        agent->setLogGlobal(&env.log);
        auto clockOwned = std::make_unique<TestLogClock>();
        logClock = clockOwned.get();
        env.log.setClock(std::move(clockOwned));
        for (SeatRoundModule *module : std::initializer_list<SeatRoundModule *>{&vote, &trueOrFalse, &responder, &signIn}) {
            module->setLogGlobal(&env.log);
            module->setClock([this] { return monotonic; });
        }
        QObject::connect(&loginPart, &SeatLoginPart::loginStatusChanged, &loginPart,
                         [this] { statuses << loginPart.loginStatus(); });
        QObject::connect(agent->screenReporter(), &ReportThread::pauseRequested, agent.get(),
                         [this](bool paused) { screenPauses << (paused ? "pause" : "resume"); });
        chartKey = env.storeChart(SeatTestEnv::chart(4, 5, true));
        DnsAnnouncement heard;
        std::memset(heard.identity.casterId, 3, sizeof heard.identity.casterId);
        heard.senderAddress = "127.0.0.1";
        heard.seatInfo.rowCount = 4;
        heard.seatInfo.columnCount = 5;
        heard.seatInfo.seatPort = central.port();
        const QByteArray key = QByteArray::fromHex(chartKey.toLatin1());
        std::memcpy(heard.seatInfo.seatFileKey, key.constData(), 48);
        dns.onAnnouncement({&heard});
        dns.dnsActive(0);
        loginPart.setPassword(QStringLiteral("class pw"));
        loginPart.loadSeatFile(chartKey);
    }
    ~Seat() { agent.reset(); }

    void logIn(int row = 2, int column = 3, bool any = false, quint8 grantRow = 2, quint8 grantColumn = 3)
    {
        agent->begin(row, column, any);
        QTRY_COMPARE(central.framesOfCode(WireConst::Login).size(), 1);
        central.grant(900, grantRow, grantColumn);
        QTRY_COMPARE(loginPart.loginStatus(), 1);
    }
    template<typename C>
    void send(quint32 code, quint32 number, std::function<void(C &)> fill = nullptr)
    {
        C command;
        command.head.type = code;
        command.head.number = number;
        if (fill)
            fill(command);
        central.send(command);
    }
    // The seat's session and answering modules as the QML singletons its pages import.
    void registerQmlSingletons()
    {
        registerQmlSingleton("SeatLoginPart", &loginPart);
        registerQmlSingleton("SeatAgentService", agent.get());
        registerQmlSingleton("RcmdModule", &rcmd);
        registerQmlSingleton("VoteResponseModule", &vote);
        registerQmlSingleton("TrueOrFalseResponseModule", &trueOrFalse);
        registerQmlSingleton("ResponderResponseModule", &responder);
        registerQmlSingleton("SignInResponseModule", &signIn);
        registerQmlSingleton("SeatDnsModule", &dns);
        registerQmlSingleton("ApplyModule", &apply);
        registerQmlSingleton("FileUploadModule", &upload);
    }
    // Waits until the tick handled everything sent so far: a marker allowExit toggles.
    void settle()
    {
        const bool before = agent->allowExit();
        send<BasicIntCommand>(WireConst::AllowExit, 0, [before](BasicIntCommand &c) { c.value = before ? 0 : 1; });
        QTRY_COMPARE(agent->allowExit(), !before);
    }
};
