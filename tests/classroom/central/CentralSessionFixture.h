#pragma once

#include "CentralTestEnv.h"
#include "app/ActivityLists.h"
#include "ManualActivityClock.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/session/ILinkLogPage.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/NetHostPart.h"
#include "classroom/central/activities/ResponderModule.h"
#include "classroom/central/session/SeatDispatchService.h"
#include "classroom/central/activities/SignInModule.h"
#include "classroom/central/activities/TrueOrFalseModule.h"
#include "classroom/central/activities/VoteModule.h"
#include "RecordingCameraMaster.h"
#include "classroom/central/collection/FileCollectionModule.h"
#include "files/distribute/central/FileDistributeHelper.h"
#include "classroom/central/distribution/FileDistributeModule.h"
#include "RecordingVideoSync.h"
#include "core/MenuArgPart.h"
#include "files/link/FtpHostWorker.h"
#include "net/link/SeatHostWorker.h"
#include "PrivateNetns.h"
#include "RecordingMonitorMaster.h"
#include "RecordingSessionStream.h"

#include <QStringList>
#include <QtTest>

struct RecordingLinkLog : ILinkLogPage
{
    void sessionStarted(qint64 identity) override { lines << QStringLiteral("session %1").arg(identity != 0); }
    void seatOnline(int row, int column, qint64 time) override
    {
        lines << QStringLiteral("online %1 %2 %3").arg(row).arg(column).arg(time);
    }
    void seatOffline(int row, int column, qint64 time) override
    {
        lines << QStringLiteral("offline %1 %2 %3").arg(row).arg(column).arg(time);
    }
    QStringList lines;
};

// The central session with its real roster, network part, link worker, tiles and activity
// modules and distribution driver, the streaming activities as recording ones, on a test database and a hand-moved host clock.
struct CentralSession
{
    // The session drives the given distribution driver, or its own one without issuer, peer
    // exchange or compensation service.
    explicit CentralSession(FileDistributeHelper *driver = nullptr)
        : seatHost((1u << 16) | 6u, 2u << 16),
          menuArg(nullptr),
          netHost(nullptr, [] { return quint16(4321); }, &seatHost),
          roster(&seatHost),
          clock(&env.now),
          sender(&seatHost),
          signIn(&seatHost, &roster),
          responder(&seatHost, &roster),
          files(QStringLiteral("127.0.0.1"), 0, env.ftpServer, env.ftpServer, QStringLiteral("Seat_%1_%2"), &seatHost),
          distribution(&seatHost, &files, driver ? driver : &sender, &roster, &videoSync),
          vote(&seatHost, &roster, &clock),
          trueOrFalse(&seatHost, &roster, &clock),
          service(driver ? driver : &sender, &roster, &netHost, &menuArg, &seatHost, &collection)
    {
        // The session's activities: the program's own list.
        for (ISessionActivity *activity : ActivityLists::central(*this))
            service.addActivity(*activity);
        netHost.setRootFolder(env.ftpServer);
        netHost.setDatabase(env.database.db);
        roster.setLog(&env.log);
        roster.setDatabase(env.database.db);
        service.setLog(&env.log);
        for (ActivityRunner *runner : {&signIn.runner(), &responder.runner(), &vote.runner(), &trueOrFalse.runner()}) {
            runner->setLog(&env.log);
            runner->setTemplateDatabase(env.database.db);
        }
        service.setLinkLogPage(&linkLog);
        sender.makeMulticastAddress();
        // The question activities hand their pictures to the seats through the session's driver.
        FileDistributeHelper *pictures = driver ? driver : &sender;
        vote.setDistribution(pictures, nullptr);
        responder.setDistribution(pictures, nullptr);
        trueOrFalse.setDistribution(pictures, nullptr);
        // The host clock runs from a session's begin on.
        env.log.beginSession(0, 0, 0);
    }

    // Installs tiles for the given positions as the roster of a running session would.
    QList<CentralSeat_VModel *> seat(const QList<QPair<int, int>> &positions)
    {
        QList<CentralSeat_VModel *> tiles;
        for (const auto &p : positions)
            tiles << CentralTestEnv::tile(p.first, p.second);
        roster.setSeats(tiles);
        return tiles;
    }

    // Gives the test's own network namespace a card with the address and lets the network part
    // choose it, as the teacher does before a session. Needs PrivateNetns::enter() first.
    bool chooseCard(const QString &address = QStringLiteral("10.44.0.1"))
    {
        PrivateNetns::ip(QStringLiteral("link del ks0"));
        PrivateNetns::ip(QStringLiteral("link add ks0 type veth peer name ks1"));
        if (!PrivateNetns::ip(QStringLiteral("addr add %1/24 dev ks0").arg(address))
            || !PrivateNetns::ip(QStringLiteral("link set ks0 up")) || !PrivateNetns::ip(QStringLiteral("link set ks1 up")))
            return false;
        // A fresh link may take a moment to report its carrier; the scan lists only working cards.
        for (int attempt = 0; attempt < 20 && !netHost.selectedNetCard(); ++attempt) {
            if (attempt > 0)
                QTest::qWait(100);
            netHost.beginNetCardQuery();
            if (!QTest::qWaitFor([this] { return !netHost.netCardQuerying(); }, 10000))
                return false;
        }
        return netHost.selectedNetCard() != nullptr;
    }

    CentralTestEnv env;
    SeatHostWorker seatHost;
    MenuArgPart menuArg;
    NetHostPart netHost;
    MemberPart roster;
    // Moves the vote and true/false timers and, with them, the host clock.
    ManualActivityClock clock;
    FileDistributeHelper sender;
    RecordingSessionStream videoLive;
    RecordingSessionStream shareCamera;
    RecordingSessionStream shareDesktop;
    SignInModule signIn;
    ResponderModule responder;
    RecordingVideoSync videoSync;
    // The file host's seat tables (the host itself is not started).
    FtpHostWorker files;
    FileDistributeModule distribution;
    VoteModule vote;
    TrueOrFalseModule trueOrFalse;
    RecordingMonitorMaster monitor;
    FileCollectionModule collection{nullptr};
    RecordingCameraMaster camera;
    RecordingLinkLog linkLog;
    SeatDispatchService service;
};
