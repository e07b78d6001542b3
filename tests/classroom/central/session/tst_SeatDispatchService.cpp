#include "CentralSessionFixture.h"
#include "ClaimedJpeg.h"
#include "HoldGate.h"
#include "RouteWalk.h"
#include "PrivateNetns.h"
#include "SeatLinkFixture.h"

#include "classroom/central/roster/CameraDevice_VModel.h"
#include "classroom/central/roster/InfoHandsUp_VModel.h"
#include "classroom/central/roster/InfoNameEdit_VModel.h"
#include "classroom/central/roster/MonitorCamera_VModel.h"
#include "net/link/ISeatChannel.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

BasicCommand *header(quint32 code, quint32 number = 0, qint64 time = 0)
{
    auto *c = new BasicCommand;
    c->head.type = code;
    c->head.number = number;
    c->time = time;
    return c;
}

BasicCommand *text(quint32 code, const QString &value, quint32 number = 0)
{
    auto *c = new BasicStringCommand;
    c->head.type = code;
    c->head.number = number;
    c->text.setText(value);
    return c;
}

BasicCommand *login(const QString &address, const QString &mac, quint8 system, qint64 time)
{
    auto *c = new LoginCmdEvent;
    c->head.type = WireConst::Login;
    c->mac.setText(mac);
    c->systemType = system;
    c->peerAddress = address;
    c->time = time;
    return c;
}

BasicCommand *cameras(quint32 number, const QStringList &names, const std::vector<quint8> &positions)
{
    auto *c = new CameraReportCommand;
    c->head.type = WireConst::CameraReport;
    c->head.number = number;
    for (const QString &n : names)
        c->names.emplace_back(n);
    c->positions = positions;
    return c;
}

void push(CentralSeat_VModel *tile, BasicCommand *command)
{
    QVERIFY(tile->context().inbound().push(command));
}

QStringList statuses(const CentralSeat_VModel *tile)
{
    QStringList out;
    for (InfoHandsUp_VModel *i : tile->handsUpLog())
        out << QStringLiteral("h%1:%2:%3").arg(i->cmdNumber()).arg(i->status()).arg(i->cancelTime() != 0);
    for (InfoNameEdit_VModel *i : tile->nameEditLog())
        out << QStringLiteral("n%1:%2:%3:%4").arg(i->cmdNumber()).arg(i->status()).arg(i->cancelTime() != 0).arg(i->nameContent());
    return out;
}

// Commands the roster queued for one seat's state box while the seat was away (its kept newest
// per code), read out by opening the box as an admission does.
QList<quint32> stateCodes(CentralSeat_VModel *tile)
{
    QList<quint32> codes;
    tile->state().open();
    while (BasicCommand *c = tile->state().take())
        codes << c->head.type;
    tile->state().close();
    return codes;
}

} // namespace

// What the central makes of a seat's screen report.
enum class ScreenVerdict { Shown, NameRefused, PictureRefused };
Q_DECLARE_METATYPE(ScreenVerdict)

// The central session's tick and its start and stop, with the seats' inbound rings preloaded the
// way the link threads fill them.

class tst_SeatDispatchService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CentralSession> s;
    bool ownNetns = false;

    // Starts a session of one seat, 1,1, on the chosen card; true once its link listens.
    bool startOneSeat(CentralTeamDBModel &team, const QList<CentralSeat_VModel *> &tiles)
    {
        team.setRowCount(1);
        team.setColumnCount(1);
        team.setMemberCount(1);
        return s->service.start(tiles, &team, QString())
               && QTest::qWaitFor([this] { return s->seatHost.seatPort() != 0; }, 5000);
    }

private slots:
    void initTestCase() { ownNetns = PrivateNetns::enter(); }
    void init() { s = std::make_unique<CentralSession>(); }
    void cleanup() { s.reset(); }

    // A login sets the tile online and takes its address, MAC and system; a second login for a
    // tile already online keeps the screen and online state but updates the rest and is logged.
    void loginAndRepeatedLogin()
    {
        auto tiles = s->seat({{1, 1}});
        CentralSeat_VModel *t = tiles.first();
        t->setScreenUrl(QStringLiteral("/old.jpg"));
        QSignalSpy online(t, &CentralSeat_VModel::onlineChanged);
        push(t, login(QStringLiteral("10.0.0.7"), QStringLiteral("aa:bb"), 1, 111));
        s->service.dispatch();
        QVERIFY(t->online());
        QCOMPARE(t->screenUrl(), QString());
        QCOMPARE(t->ip(), QStringLiteral("10.0.0.7"));
        QCOMPARE(t->mac(), QStringLiteral("aa:bb"));
        QCOMPARE(t->systemType(), 1);

        t->setScreenUrl(QStringLiteral("/kept.jpg"));
        push(t, login(QStringLiteral("10.0.0.8"), QStringLiteral("cc:dd"), 2, 222));
        s->service.dispatch();
        QCOMPARE(online.count(), 1);
        QCOMPARE(t->screenUrl(), QStringLiteral("/kept.jpg"));
        QCOMPARE(t->ip(), QStringLiteral("10.0.0.8"));
        QCOMPARE(t->mac(), QStringLiteral("cc:dd"));
        QCOMPARE(t->systemType(), 2);
        QCOMPARE(s->linkLog.lines, (QStringList{QStringLiteral("online 1 1 111"), QStringLiteral("online 1 1 222")}));
    }

    // Eleven hands-up in a row keep the ten newest, newest first; each raises the change signals.
    void handsUpLogKeepsTenNewest()
    {
        CentralSeat_VModel *t = s->seat({{2, 3}}).first();
        QSignalSpy hands(t, &CentralSeat_VModel::handsUpChanged);
        QSignalSpy log(t, &CentralSeat_VModel::logHandsUpChanged);
        QPointer<InfoHandsUp_VModel> oldest;
        for (quint32 n = 1; n <= 11; ++n) {
            push(t, header(WireConst::HandsUp, n));
            s->service.dispatch();
            if (n == 1)
                oldest = t->handsUpLog().first();
        }
        QCOMPARE(hands.count(), 11);
        QCOMPARE(log.count(), 11);
        QVERIFY(t->handsUp());
        QCOMPARE(t->handsUpNumber(), 11);
        QCOMPARE(t->handsUpLog().size(), 10);
        QCOMPARE(t->handsUpLog().first()->cmdNumber(), 11);
        QCOMPARE(t->handsUpLog().last()->cmdNumber(), 2);
        QCOMPARE(t->handsUpLog().first()->createTime(), s->env.now.load());
        QVERIFY(oldest.isNull());
        QCOMPARE(t->logHandsUp().size(), 10);
    }

    void requests_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("handsUp");
        QTest::addColumn<bool>("nameEdit");
        // Steps: u<n> hands-up, d hands down, n<n> name request, c name withdrawn, o offline,
        // t teacher clears the hand, i teacher ignores the name, x code 34 from the seat.
        QTest::newRow("hand withdrawn") << "u4 d" << QStringList{"h4:1:1"} << false << false;
        QTest::newRow("name withdrawn") << "n5 c" << QStringList{"n5:1:1:Lin"} << false << false;
        QTest::newRow("offline closes both") << "u4 n5 o" << QStringList{"h4:3:1", "n5:4:1:Lin"} << false << false;
        QTest::newRow("withdrawal after teacher cleared") << "u4 t d" << QStringList{"h4:2:1"} << false << false;
        QTest::newRow("withdrawal after teacher ignored") << "n5 i c" << QStringList{"n5:2:1:Lin"} << false << false;
        QTest::newRow("offline leaves closed items") << "u4 d u6 d o" << QStringList{"h6:1:1", "h4:1:1"} << false << false;
        QTest::newRow("open requests stay open") << "u4 n5" << QStringList{"h4:0:0", "n5:0:0:Lin"} << true << true;
        QTest::newRow("code 34 from a seat changes nothing") << "n5 x" << QStringList{"n5:0:0:Lin"} << false << true;
    }

    // Withdrawals and the offline notice close only the newest request, and only while it is open.
    void requests()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, log);
        QFETCH(bool, handsUp);
        QFETCH(bool, nameEdit);
        CentralSeat_VModel *t = s->seat({{1, 2}}).first();
        t->setOnline(true);
        for (const QString &step : script.split(QLatin1Char(' '))) {
            s->env.now += 10;
            const quint32 n = step.mid(1).toUInt();
            switch (step.at(0).toLatin1()) {
            case 'u': push(t, header(WireConst::HandsUp, n)); break;
            case 'd': push(t, header(WireConst::HandsDown)); break;
            case 'n': push(t, text(WireConst::NameEditRequest, QStringLiteral("Lin"), n)); break;
            case 'c': push(t, header(WireConst::NameEditCancel)); break;
            case 'o': push(t, header(WireConst::LoggedOut, 0, 99)); break;
            case 'x': push(t, header(WireConst::NameEditAccepted, 5)); break;
            case 't': s->roster.cancelHandsup(t); break;
            case 'i': s->roster.ignoreNameEdit(t); break;
            }
            s->service.dispatch();
        }
        QCOMPARE(statuses(t), log);
        QCOMPARE(t->handsUp(), handsUp);
        QCOMPARE(t->nameEdit(), nameEdit);
        if (script.contains(QLatin1Char('o'))) {
            QVERIFY(!t->online());
            QCOMPARE(s->linkLog.lines.last(), QStringLiteral("offline 1 2 99"));
        }
        if (script.contains(QLatin1Char('n')))
            QCOMPARE(t->nameEditContent(), QStringLiteral("Lin"));
    }

    // The offline notice clears the reports and the camera list.
    void offlineClearsReportsAndCameras()
    {
        CentralSeat_VModel *t = s->seat({{1, 1}}).first();
        push(t, login(QStringLiteral("10.0.0.7"), QStringLiteral("aa"), 1, 1));
        auto *power = new PowerReportCommand;
        power->head.type = WireConst::PowerReport;
        power->acLine = 1;
        power->battery = 77;
        push(t, power);
        t->monitorCamera()->setCameraQueryNumber(1);
        push(t, cameras(1, {QStringLiteral("Cam")}, {2}));
        s->service.dispatch();
        QVERIFY(t->batteryReported());
        QCOMPARE(t->acLineStatus(), 1);
        QCOMPARE(t->batteryLifePercent(), 77);
        QCOMPARE(t->monitorCamera()->cameraList().size(), 1);

        QSignalSpy camerasChanged(t->monitorCamera(), &MonitorCamera_VModel::camerasChanged);
        push(t, header(WireConst::LoggedOut));
        s->service.dispatch();
        QVERIFY(!t->online());
        QVERIFY(!t->batteryReported());
        QVERIFY(!t->screenReported());
        QCOMPARE(t->monitorCamera()->cameraList().size(), 0);
        QCOMPARE(camerasChanged.count(), 1);
        QVERIFY(!t->monitorCamera()->cameraQueryCompleted());
    }

    // A camera report counts only with the tile's query number; it replaces the list and keeps
    // the chosen camera inside it.
    void cameraReports()
    {
        CentralSeat_VModel *t = s->seat({{1, 1}}).first();
        MonitorCamera_VModel *cam = t->monitorCamera();
        cam->setCameraQueryNumber(3);
        cam->setCameraIndex(4);
        push(t, cameras(2, {QStringLiteral("Old")}, {1}));
        s->service.dispatch();
        QCOMPARE(cam->cameraList().size(), 0);
        QVERIFY(!cam->cameraQueryCompleted());

        cam->setCameraMonitorIndex(1);
        push(t, cameras(3, {QStringLiteral("Front"), QStringLiteral("Back"), QStringLiteral("Usb")}, {2, 1, 0}));
        s->service.dispatch();
        QStringList names;
        for (CameraDevice_VModel *d : cam->cameraList())
            names << QStringLiteral("%1|%2").arg(d->rank()).arg(d->displayName());
        QCOMPARE(names, (QStringList{QStringLiteral("0|Front (正面)"), QStringLiteral("1|Back (背面) 监控中"),
                                     QStringLiteral("2|Usb (-)")}));
        QCOMPARE(cam->cameraIndex(), 2);
        QVERIFY(cam->cameraQueryCompleted());
    }

    void screenReports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<ScreenVerdict>("verdict");
        const QByteArray jpeg = ClaimedJpeg::picture();
        QTest::newRow("plain jpg") << "Seat_1_1_shot.jpg" << jpeg << ScreenVerdict::Shown;
        QTest::newRow("parent folder") << "../x.jpg" << jpeg << ScreenVerdict::NameRefused;
        QTest::newRow("sub folder") << "a/b.jpg" << jpeg << ScreenVerdict::NameRefused;
        QTest::newRow("backslash") << "a\\b.jpg" << jpeg << ScreenVerdict::NameRefused;
        QTest::newRow("two dots") << "a..jpg" << jpeg << ScreenVerdict::NameRefused;
        QTest::newRow("absolute") << "/etc/passwd.jpg" << jpeg << ScreenVerdict::NameRefused;
        QTest::newRow("other type") << "shot.png" << jpeg << ScreenVerdict::NameRefused;
        QTest::newRow("only the suffix") << ".jpg" << jpeg << ScreenVerdict::NameRefused;
        QTest::newRow("escaped name") << "a%2F.jpg" << jpeg << ScreenVerdict::NameRefused;
        QTest::newRow("largest screen side") << "wide.jpg" << ClaimedJpeg::claiming(8192, 1080) << ScreenVerdict::Shown;
        QTest::newRow("header claims 16000 x 16000") << "huge.jpg" << ClaimedJpeg::claiming(16000, 16000)
                                                     << ScreenVerdict::PictureRefused;
        QTest::newRow("header claims 46000 x 46000") << "huge.jpg" << ClaimedJpeg::claiming(46000, 46000)
                                                     << ScreenVerdict::PictureRefused;
        QTest::newRow("not a picture") << "text.jpg" << QByteArray("jpg") << ScreenVerdict::PictureRefused;
        QTest::newRow("progressive, 2000 more scans") << "scans.jpg" << ClaimedJpeg::scanBomb(256, 256, 2000)
                                                      << ScreenVerdict::PictureRefused;
    }

    // A report names a file in the file host's "Screen" folder; the next report deletes the file
    // the previous one named. A name that is not a plain ".jpg" file name is dropped and deletes
    // nothing; a file whose JPEG layout is not a seat's (one baseline scan), or claims a picture
    // larger than any screen, is refused (and deleted) before anything decodes it, and the previous
    // report stays.
    void screenReports()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, picture);
        QFETCH(ScreenVerdict, verdict);
        const bool accepted = verdict == ScreenVerdict::Shown;
        CentralSeat_VModel *t = s->seat({{1, 1}}).first();
        const QString screen = s->env.ftpServer + QStringLiteral("/Screen");
        QDir().mkpath(screen);
        auto touch = [](const QString &path, const QByteArray &bytes) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        QVERIFY(touch(screen + QStringLiteral("/first.jpg"), ClaimedJpeg::picture()));
        // The file host's resume record of the upload.
        QDir().mkpath(screen + QStringLiteral("/FileMeta"));
        QVERIFY(touch(screen + QStringLiteral("/FileMeta/first.jpg"), "meta"));
        push(t, text(WireConst::ScreenReport, QStringLiteral("first.jpg")));
        s->service.dispatch();
        QVERIFY(t->screenReported());
        QCOMPARE(t->screenUrl(), screen + QStringLiteral("/first.jpg"));
        QVERIFY(QFile::exists(screen + QStringLiteral("/first.jpg")));

        QVERIFY(touch(s->env.ftpServer + QStringLiteral("/x.jpg"), picture));
        if (verdict != ScreenVerdict::NameRefused)
            QVERIFY(touch(screen + QLatin1Char('/') + name, picture));
        push(t, text(WireConst::ScreenReport, name));
        s->service.dispatch();
        QCOMPARE(QFile::exists(screen + QStringLiteral("/first.jpg")), !accepted);
        QCOMPARE(QFile::exists(screen + QStringLiteral("/FileMeta/first.jpg")), !accepted);
        QCOMPARE(t->screenUrl(), accepted ? screen + QLatin1Char('/') + name : screen + QStringLiteral("/first.jpg"));
        QVERIFY(QFile::exists(s->env.ftpServer + QStringLiteral("/x.jpg")));
        if (verdict != ScreenVerdict::NameRefused)
            QCOMPARE(QFile::exists(screen + QLatin1Char('/') + name), accepted);
    }

    // Each code the tick routes takes the class the factory makes for it (the link worker queues
    // the factory's commands, and its notices of the same classes).
    void everyRouteTakesTheFactoryClass() { QCOMPARE(routeFaults(s->service.routes()), QStringList()); }

    // The session's tick and the link's own table together have the link read exactly the codes
    // the protocol has a central read, and every route of either is reached.
    void linkReadsWhatTheProtocolHasTheCentralRead()
    {
        for (quint32 code = 0; code < 256; ++code)
            QVERIFY2(s->seatHost.takesFromSeat(code) == ProtocolCodes::centralReads(code),
                     qPrintable(QString::number(code)));
        QCOMPARE(s->seatHost.unreachableRoutes(), std::vector<quint32>());
    }

    void routing_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("call");
        // Without a running round the driver leaves a report alone (its own tests route one).
        QTest::newRow("54 distribution report") << 54u << "" << "";
        QTest::newRow("121 monitor request") << 121u << "monitor" << "toRequest 2 1 121";
        QTest::newRow("176 camera request") << 176u << "camera" << "toRequest 2 1 176";
        // Activity codes without their body (not what the link queues) are dropped unread; the
        // activity modules' own tests route the real ones through this tick.
        QTest::newRow("85 bare") << 85u << "" << "";
        QTest::newRow("94 bare") << 94u << "" << "";
        QTest::newRow("193 bare") << 193u << "" << "";
        QTest::newRow("34 dropped") << 34u << "" << "";
        QTest::newRow("unknown dropped") << 77u << "" << "";
    }

    // Answers, notices and requests go to the module that owns them, every command is deleted
    // after it was handled (the sanitizer checks).
    void routing()
    {
        QFETCH(quint32, code);
        QFETCH(QString, module);
        QFETCH(QString, call);
        s->seat({{1, 1}, {2, 1}});
        // The monitor's and camera's requests are read as their own classes; the others only by
        // their header.
        BasicCommand *command = code == WireConst::MonitorRequest  ? new MonitorRequestCommand
                                : code == WireConst::CameraRequest ? new CameraRequestCommand
                                                                   : header(code);
        command->head.type = code;
        push(s->roster.seatAt(2, 1), command);
        s->service.dispatch();
        const QMap<QString, QStringList> calls{{"monitor", s->monitor.calls},
                                               {"camera", s->camera.calls}};
        for (auto it = calls.begin(); it != calls.end(); ++it)
            QCOMPARE(it.value(), it.key() == module ? QStringList{call} : QStringList());
        QCOMPARE(int(s->service.tickCount()), 1);
        QVERIFY(s->roster.seatAt(2, 1)->context().inbound().pop() == nullptr);
    }

    // Any number of wake requests from the link threads before the GUI thread gets to run cost one
    // tick.
    void instructIsCoalesced()
    {
        s->seat({{1, 1}});
        std::thread link([&] {
            for (int i = 0; i < 50; ++i)
                s->service.instruct();
        });
        link.join();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(int(s->service.tickCount()), 1);
        s->service.instruct();
        QCoreApplication::processEvents();
        QCOMPARE(int(s->service.tickCount()), 2);
    }

    // Start is refused while a seat login or session holds the instance and without a chosen card.
    void startRefused()
    {
        QList<CentralSeat_VModel *> tiles{CentralTestEnv::tile(1, 1)};
        CentralTeamDBModel team;
        team.setRowCount(1);
        team.setColumnCount(1);
        QVERIFY(!s->service.start(tiles, &team, QString()));
        QVERIFY(!s->service.started());
        QCOMPARE(s->roster.seatCount(), 0);
        s->service.stop();
        QVERIFY(!s->menuArg.logining());
        qDeleteAll(tiles);
    }

    // A started session: logining set, the link server listening on the chosen card, the opening
    // commands queued for every seat; stop consumes what the rings still hold, drops the roster and
    // clears logining; a second start while started and a stop while stopped change nothing.
    void startAndStop()
    {
        if (!ownNetns)
            QSKIP("needs a network namespace of its own (root)");
        PrivateNetns::ip(QStringLiteral("link add ks0 type veth peer name ks1"));
        QVERIFY(PrivateNetns::ip(QStringLiteral("addr add 10.44.0.1/24 dev ks0")));
        QVERIFY(PrivateNetns::ip(QStringLiteral("link set ks0 up")));
        QVERIFY(PrivateNetns::ip(QStringLiteral("link set ks1 up")));
        QVERIFY(PrivateNetns::waitRunning(QStringLiteral("ks0")));
        s->netHost.beginNetCardQuery();
        QTRY_VERIFY(!s->netHost.netCardQuerying());
        QVERIFY(s->netHost.selectedNetCard());

        s->roster.configPassword(QStringLiteral("pw"));
        QList<CentralSeat_VModel *> tiles{CentralTestEnv::tile(1, 1), CentralTestEnv::tile(1, 2)};
        CentralTeamDBModel team;
        team.setId(42);
        team.setName(QStringLiteral("Class 9"));
        team.setRowCount(1);
        team.setColumnCount(2);
        team.setMemberCount(2);
        s->menuArg.setLogining(true);
        QVERIFY(!s->service.start(tiles, &team, QString()));
        s->menuArg.setLogining(false);

        QSignalSpy started(&s->service, &SeatDispatchService::startedChanged);
        QVERIFY(s->service.start(tiles, &team, QStringLiteral("key")));
        QVERIFY(!s->service.start(tiles, &team, QString()));
        QCOMPARE(started.count(), 1);
        QVERIFY(s->menuArg.logining());
        QCOMPARE(s->roster.team()->id(), 42);
        QCOMPARE(s->roster.seatCount(), 2);
        QTRY_VERIFY(s->seatHost.seatPort() != 0);
        QCOMPARE(s->netHost.dnsNetCardAddress(), QStringLiteral("10.44.0.1"));
        QCOMPARE(s->netHost.dnsSeatPort(), s->seatHost.seatPort());
        QVERIFY(s->netHost.dnsPasswordRequired());
        QCOMPARE(s->collection.status(), 1);
        QCOMPARE(s->collection.identity(), s->env.log.identity());
        QCOMPARE(s->sender.localAddress(), QStringLiteral("10.44.0.1"));
        // Names go to the name box; the switches and the camera query wait in the state box.
        QCOMPARE(stateCodes(tiles.first()),
                 (QList<quint32>{WireConst::AnnouncementKey, WireConst::AllowExit, WireConst::FilePort,
                                 WireConst::MulticastGroup, WireConst::AllowUpload, WireConst::CameraQuery,
                                 WireConst::CoopName}));

        QPointer<CentralSeat_VModel> second = tiles.at(1);
        push(tiles.at(1), header(WireConst::HandsUp, 3));
        push(tiles.at(1), header(WireConst::VoteAnswer));
        const int ticks = int(s->service.tickCount());
        s->service.stop();
        // One last tick drained the rings before the roster let the tiles go.
        QCOMPARE(int(s->service.tickCount()), ticks + 1);
        QVERIFY(!s->service.started());
        QVERIFY(!s->menuArg.logining());
        QVERIFY(!s->seatHost.isSessionRunning());
        QCOMPARE(s->roster.seatCount(), 0);
        QCOMPARE(s->roster.team()->id(), 0);
        QVERIFY(second.isNull());
        QCOMPARE(s->netHost.dnsSeatPort(), quint16(0));
        s->service.stop();
        QCOMPARE(started.count(), 2);
        PrivateNetns::ip(QStringLiteral("link del ks0"));
    }

    // A seat's request still in its connection thread when the session stops, past the link
    // worker's stop bound: the tiles leave the roster, but live until the link worker's thread
    // has ended, since that connection still reaches their boxes.
    // Every code a seat may put on the wire, sent through a real link, arrives where the routes
    // say: at the link's own route when it has one, else at the tick's, and nowhere when the
    // protocol has the central not read it (the notices of the link among them).
    void everySeatCodeArrivesWhereItsRouteSays()
    {
        if (!ownNetns)
            QSKIP("needs a network namespace of its own (root)");
        QVERIFY(s->chooseCard());
        QVERIFY(PrivateNetns::ip(QStringLiteral("link set lo up")));
        // The same codes, each routed to a recorder in place of its handler.
        std::mutex arrivedMutex; // guards arrived, filled by the channel thread and the tick
        QStringList arrived;
        const auto record = [&](const char *where, const BasicCommand &command) {
            std::lock_guard<std::mutex> lock(arrivedMutex);
            arrived << QStringLiteral("%1 %2").arg(command.head.number).arg(QLatin1String(where));
        };
        const std::vector<quint32> linkCodes = s->seatHost.routes().codes();
        const std::vector<quint32> tickCodes = s->service.routes().codes();
        for (const quint32 code : linkCodes)
            s->seatHost.routes().on<BasicCommand>(code, [&](ISeatChannel *, std::unique_ptr<BasicCommand> c) {
                record("link", *c);
            });
        for (const quint32 code : tickCodes)
            s->service.routes().on<BasicCommand>(code, [&](CentralSeat_VModel *, BasicCommand *c) { record("tick", *c); });
        QList<CentralSeat_VModel *> tiles{CentralTestEnv::tile(1, 1)};
        CentralTeamDBModel team;
        QVERIFY(startOneSeat(team, tiles));
        SeatClient seat;
        seat.socket.connectToHost(QHostAddress(QStringLiteral("10.44.0.1")), s->seatHost.seatPort());
        QVERIFY(seat.socket.waitForConnected(3000));
        QVERIFY(seat.sendRaw(makeLogin(1, 1)));
        QVERIFY(resultOf(seat.waitFor(WireConst::LoginResult)).result > 0);

        const auto contains = [](const std::vector<quint32> &codes, quint32 code) {
            return std::find(codes.begin(), codes.end(), code) != codes.end();
        };
        QStringList expected{QStringLiteral("77 tick")}; // the admitted login, under its number
        for (quint32 code = 2; code < 256; ++code) {
            std::unique_ptr<BasicCommand> command(CommandFactory::createForCode(code));
            if (!command)
                command = std::make_unique<BasicCommand>();
            command->head.type = code;
            command->head.number = code;
            QVERIFY(seat.send(*command));
            if (!ProtocolCodes::centralReads(code))
                continue;
            QVERIFY2(contains(linkCodes, code) || contains(tickCodes, code), qPrintable(QString::number(code)));
            expected << QStringLiteral("%1 %2").arg(code).arg(contains(linkCodes, code) ? "link" : "tick");
        }
        // Frames are handled in the order they came: once the last one is in, all are.
        BasicCommand last;
        last.head.type = WireConst::HandsUp;
        last.head.number = 9999;
        QVERIFY(seat.send(last));
        expected << QStringLiteral("9999 tick");
        const auto arrivedNow = [&] {
            std::lock_guard<std::mutex> lock(arrivedMutex);
            return arrived;
        };
        QTRY_VERIFY_WITH_TIMEOUT(arrivedNow().contains(QStringLiteral("9999 tick")), 20000);
        // The link's arrivals in its thread, the tick's in the GUI thread, each in the order sent.
        const auto at = [](const QStringList &lines, const QString &where) {
            return lines.filter(QRegularExpression(QStringLiteral(" %1$").arg(where)));
        };
        QCOMPARE(at(arrivedNow(), QStringLiteral("link")), at(expected, QStringLiteral("link")));
        QCOMPARE(at(arrivedNow(), QStringLiteral("tick")), at(expected, QStringLiteral("tick")));
        s->service.stop();
        PrivateNetns::ip(QStringLiteral("link del ks0"));
    }

    // While nothing needs its period the session's tick sleeps: a command the link queues wakes
    // it, and so does one pushed while it was falling asleep. A round that watches the seats'
    // answers, or the distribution's page, keeps it on its period until the round ends; a round
    // that needs no tick lets it sleep.
    void tickSleepsUntilNeeded_data()
    {
        QTest::addColumn<QString>("activity");
        QTest::addColumn<bool>("period");
        QTest::newRow("vote round") << "vote" << true;
        QTest::newRow("true or false round") << "trueOrFalse" << true;
        QTest::newRow("distribution page") << "distribution" << true;
        QTest::newRow("responder round") << "responder" << false;
    }

    void tickSleepsUntilNeeded()
    {
        QFETCH(QString, activity);
        QFETCH(bool, period);
        if (!ownNetns)
            QSKIP("needs a network namespace of its own (root)");
        QVERIFY(s->chooseCard());
        QList<CentralSeat_VModel *> tiles{CentralTestEnv::tile(1, 1)};
        CentralSeat_VModel *tile = tiles.first();
        CentralTeamDBModel team;
        QVERIFY(startOneSeat(team, tiles));
        QVERIFY(!s->service.ticking());

        std::thread link([&] {
            push(tile, header(WireConst::HandsUp, 3));
            s->service.commandQueued();
        });
        link.join();
        QTRY_VERIFY(tile->handsUp());
        QVERIFY(!s->service.ticking());
        // Pushed before the tick's last look, announced too early for it to see.
        push(tile, header(WireConst::HandsDown));
        emit s->seatHost.vorelindChanged();
        QTRY_VERIFY(!tile->handsUp());

        const QMap<QString, std::function<void()>> begin{
            {"vote", [&] { s->vote.init(); }},
            {"trueOrFalse", [&] { s->trueOrFalse.init(); }},
            {"distribution", [&] { s->distribution.enter(false); }},
            {"responder", [&] { s->responder.start(); }}};
        const QMap<QString, std::function<void()>> end{
            {"vote", [&] { s->vote.release(); }},
            {"trueOrFalse", [&] { s->trueOrFalse.release(); }},
            {"distribution", [&] { s->distribution.leave(); }},
            {"responder", [&] { s->responder.stop(); }}};
        begin[activity]();
        QVERIFY(s->seatHost.vorelindKind() != WireConst::KindNone);
        QCOMPARE(s->service.ticking(), period);
        s->service.onDispathTick();
        QCOMPARE(s->service.ticking(), period);
        end[activity]();
        QCOMPARE(s->seatHost.vorelindKind(), int(WireConst::KindNone));
        QVERIFY(!s->service.ticking());
        s->service.stop();
        QVERIFY(!s->service.ticking());
        PrivateNetns::ip(QStringLiteral("link del ks0"));
    }

    void busyLinkKeepsTheTilesUntilItEnds()
    {
        if (!ownNetns)
            QSKIP("needs a network namespace of its own (root)");
        QVERIFY(s->chooseCard());
        // The seat connects from this namespace to its own card's address, over loopback.
        QVERIFY(PrivateNetns::ip(QStringLiteral("link set lo up")));
        s->seatHost.setStopWait(100);
        // Shared with the route, which may still run in the connection thread if a check fails.
        auto held = std::make_shared<HoldGate>();
        const auto releaseHeld = qScopeGuard([held] { held->release(); });
        s->seatHost.routes().on<BasicCommand>(
            WireConst::HandsUp, [held](ISeatChannel *channel, std::unique_ptr<BasicCommand> hands) {
                held->hold();
                // Then, as every request, it goes to the seat's inbound ring.
                if (channel->seat().context->inbound().push(hands.get()))
                    hands.release();
            });
        QList<CentralSeat_VModel *> tiles{CentralTestEnv::tile(1, 1)};
        CentralTeamDBModel team;
        QVERIFY(startOneSeat(team, tiles));

        SeatClient seat;
        seat.socket.connectToHost(QHostAddress(QStringLiteral("10.44.0.1")), s->seatHost.seatPort());
        QVERIFY(seat.socket.waitForConnected(3000));
        QVERIFY(seat.sendRaw(makeLogin(1, 1)));
        QVERIFY(resultOf(seat.waitFor(WireConst::LoginResult)).result > 0);
        BasicCommand hands;
        hands.head.type = WireConst::HandsUp;
        QVERIFY(seat.send(hands));
        QVERIFY(held->waitEntered());

        QPointer<CentralSeat_VModel> tile = tiles.first();
        s->service.stop();
        QVERIFY(!s->service.started());
        QCOMPARE(s->roster.seatCount(), 0);
        QVERIFY(s->seatHost.isRunning());
        QVERIFY(!tile.isNull());

        held->release();
        QTRY_VERIFY_WITH_TIMEOUT(tile.isNull(), 30000);
        QVERIFY(!s->seatHost.isRunning());
        // The link worker no longer names the freed seats: the next session starts as usual.
        QList<CentralSeat_VModel *> next{CentralTestEnv::tile(1, 1)};
        QVERIFY(s->service.start(next, &team, QString()));
        QTRY_VERIFY(s->seatHost.seatPort() != 0);
        QCOMPARE(s->seatHost.linkedCount(), 0);
        s->service.stop();
        PrivateNetns::ip(QStringLiteral("link del ks0"));
    }
};

QTEST_GUILESS_MAIN(tst_SeatDispatchService)
#include "tst_SeatDispatchService.moc"
