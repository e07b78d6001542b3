#include "classroom/central/roster/CameraDevice_VModel.h"
#include "classroom/central/roster/MonitorCamera_VModel.h"
#include "core/ConfigHelper.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/central/CameraMasterModule.h"
#include "share/central/MonitorSeatStream.h"
#include "share/seat/CameraSlaveModule.h"
#include "share/seat/SharePresentModule.h"

#include "ShareCentralRig.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr quint16 CentralPort = 27495;

// The commands 172 and 171 a seat's standing-state box holds, oldest first, as "number state group
// id" or "query number" (the box keeps them for a seat that logs in again).
QStringList statesOf(CentralSeat_VModel *seat)
{
    QStringList found;
    while (BasicCommand *command = seat->state().take()) {
        if (auto *s = dynamic_cast<CameraStateCommand *>(command))
            found << QStringLiteral("%1 %2 %3 %4").arg(s->head.number).arg(s->state).arg(s->groupAddress).arg(s->streamId);
        else if (command->head.type == WireConst::CameraQuery)
            found << QStringLiteral("query %1").arg(command->head.number);
    }
    return found;
}

// The commands in a seat's direct box (177, 178, 179), as text.
QStringList directOf(CentralSeat_VModel *seat)
{
    QStringList found;
    while (BasicCommand *command = seat->direct().take()) {
        if (auto *r = dynamic_cast<CameraResponseCommand *>(command))
            found << QStringLiteral("177 %1 %2").arg(r->head.number).arg(r->streamId);
        else if (auto *f = dynamic_cast<CameraFocusCommand *>(command))
            found << QStringLiteral("178 %1 %2 %3 %4 %5").arg(f->head.number).arg(f->x).arg(f->y).arg(f->width).arg(f->height);
        else
            found << QStringLiteral("%1 %2").arg(command->head.type).arg(command->head.number);
        delete command;
    }
    return found;
}

std::unique_ptr<CameraRequestCommand> request(quint32 number, quint8 index, quint8 position, quint16 port = 4000)
{
    auto command = std::make_unique<CameraRequestCommand>();
    command->head.type = WireConst::CameraRequest;
    command->head.number = number;
    command->port = port;
    command->cameraIndex = index;
    command->cameraPosition = position;
    return command;
}

// A seat's report of two cameras, as the dispatch tick applies it.
void reportTwoCameras(MonitorCamera_VModel *tile)
{
    tile->clearCameras();
    const QStringList names{QStringLiteral("Front <b>cam</b>"), QStringLiteral("Back cam")};
    for (int i = 0; i < names.size(); ++i) {
        auto *row = new CameraDevice_VModel;
        row->setName(names[i]);
        row->setPosition(i == 0 ? 2 : 1);
        row->setRank(i);
        row->updateDisplayName(tile->cameraMonitorIndex());
        tile->appendCamera(row);
    }
    emit tile->camerasChanged();
    tile->setCameraQueryCompleted(true);
}

} // namespace

// The teacher's watch over seat cameras, where it differs from the desktop watch (whose rules the
// two share and tst_MonitorMasterModule covers): the 172 that names the chosen camera, the 176
// that names the opened one, the switch to another camera under a new run number with the seats
// presenting it, the camera queries, the focus commands of the seat tile, and both ends over the
// loopback with a lavfi camera, watched and shared with another seat.
class tst_CameraMasterModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShareCentralRig> rig;
    std::unique_ptr<TransUdper> udper;
    std::unique_ptr<CameraMasterModule> module;

    void build(int seats)
    {
        rig = std::make_unique<ShareCentralRig>(seats);
        for (CentralSeat_VModel *tile : rig->tiles) {
            tile->state().open();
            tile->direct().open(1);
        }
        udper = std::make_unique<TransUdper>(true);
        udper->setWatchAdapters(false);
        udper->start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), CentralPort, 0, true);
        QTRY_VERIFY(udper->unicastPort() != 0);
        module = std::make_unique<CameraMasterModule>(QString(), &rig->seatHost, &rig->files, udper.get(),
                                                      &rig->roster);
        QVERIFY(rig->startSession());
    }
    CentralSeat_VModel *seat(int column) const { return rig->roster.seatAt(1, column); }
    MonitorCamera_VModel *camera(int column) const { return seat(column)->monitorCamera(); }

private slots:
    void cleanup()
    {
        module.reset();
        if (udper)
            udper->stop();
        udper.reset();
        rig.reset();
    }

    // The chosen camera goes in 172 (index + 1) with the camera bitrate setting; the 176 of the run
    // names the opened camera, which the rows mark, and is answered with 177; a 176 of another run
    // is not.
    void watchesTheChosenCamera()
    {
        build(2);
        QVERIFY(ConfigHelper::of<ConfigHelper::BitrateInfoTypes>()->write(ConfigHelper::BitrateInfoTypes::CameraMonitor,
                                                                           QStringLiteral("1")));
        reportTwoCameras(camera(1));
        camera(1)->setCameraIndex(1);
        QCOMPARE(module->start(1, 1), QString());
        QCOMPARE(rig->seatHost.vorelindKind(), int(WireConst::KindCameraMonitor));
        QCOMPARE(module->factor(), 2.0f);
        const int run = camera(1)->runNumber();
        QCOMPARE(statesOf(seat(1)), QStringList{QStringLiteral("%1 2 0 0").arg(run)});
        QCOMPARE(camera(1)->status(), int(StreamTile_VModel::Watched));

        QSignalSpy opened(camera(1), &MonitorCamera_VModel::cameraOpened);
        module->toRequest(1, 1, request(quint32(run - 1), 2, 1).get());
        QVERIFY(directOf(seat(1)).isEmpty());
        module->toRequest(1, 1, request(quint32(run), 2, 1).get());
        QCOMPARE(opened.size(), 1);
        const quint32 id = camera(1)->streamId();
        QVERIFY(id != 0);
        QCOMPARE(directOf(seat(1)), QStringList{QStringLiteral("177 %1 %2").arg(run).arg(id)});
        QCOMPARE(camera(1)->cameraMonitorIndex(), 1);
        QCOMPARE(camera(1)->cameraMonitorPosition(), 1);
        QCOMPARE(camera(1)->cameraMonitorName(), QStringLiteral("Back cam (背面) 监控中"));
        QCOMPARE(qvariant_cast<CameraDevice_VModel *>(camera(1)->cameras()[0])->displayName(),
                 QStringLiteral("Front <b>cam</b> (正面)"));

        module->stop();
        QCOMPARE(statesOf(seat(1)), QStringList{QStringLiteral("%1 -1 0 0").arg(run)});
        QCOMPARE(camera(1)->cameraMonitorIndex(), -1);
        QCOMPARE(rig->seatHost.vorelindKind(), 0);
    }

    // Choosing another camera of a watched, shared seat restarts its stream under a new run: the
    // presenting seat stops with the old run, the seat opens the other camera, a 176 of the old run
    // is ignored, and the new stream reaches the presenting seat again.
    void switchesCameras()
    {
        build(3);
        reportTwoCameras(camera(1));
        QCOMPARE(module->start(1, 1), QString());
        const int first = camera(1)->runNumber();
        module->toRequest(1, 1, request(quint32(first), 1, 2).get());
        const quint32 firstId = camera(1)->streamId();
        module->changeShare(1, 1);
        QCOMPARE(camera(1)->status(), int(StreamTile_VModel::Shared));
        QCOMPARE(camera(2)->shareColumn(), 1);
        statesOf(seat(1));
        statesOf(seat(2));
        directOf(seat(1));

        camera(1)->setCameraIndex(1);
        QCOMPARE(module->start(1, 1), QString());
        const int second = camera(1)->runNumber();
        QCOMPARE(second, first + 1);
        const quint32 group = camera(1)->groupAddress();
        QCOMPARE(statesOf(seat(1)), QStringList{QStringLiteral("%1 2 %2 0").arg(second).arg(group)});
        QCOMPARE(statesOf(seat(2)), QStringList{QStringLiteral("%1 -1 0 0").arg(first)});
        QCOMPARE(camera(2)->shareColumn(), 1); // still assigned to the seat's stream
        QCOMPARE(camera(1)->streamId(), 0u);
        // The seat keeps its group, and no other seat may draw it meanwhile.
        QVERIFY(module->groups().contains(camera(1)->groupText()));

        module->toRequest(1, 1, request(quint32(first), 1, 2).get());
        QCOMPARE(camera(1)->streamId(), 0u);
        module->toRequest(1, 1, request(quint32(second), 2, 1).get());
        const quint32 secondId = camera(1)->streamId();
        QVERIFY(secondId != 0 && secondId != firstId);
        QCOMPARE(statesOf(seat(2)), QStringList{QStringLiteral("%1 0 %2 %3").arg(second).arg(group).arg(secondId)});
        QCOMPARE(directOf(seat(1)), QStringList{QStringLiteral("177 %1 %2").arg(second).arg(secondId)});
        // The same camera again changes nothing.
        QCOMPARE(module->start(1, 1), QString());
        QVERIFY(statesOf(seat(1)).isEmpty());
    }

    // A query goes only when the seat's last one was answered; query2 asks every seat when none is
    // ticked, queryChecked only the ticked ones.
    void queries()
    {
        build(3);
        module->query(1, 1); // the roster's first query is unanswered
        QVERIFY(statesOf(seat(1)).isEmpty());
        for (int column = 1; column <= 3; ++column) {
            camera(column)->setCameraQueryNumber(1);
            camera(column)->setCameraQueryCompleted(true);
        }
        module->query(1, 1);
        QCOMPARE(statesOf(seat(1)), QStringList{"query 2"});
        QVERIFY(!camera(1)->cameraQueryCompleted());
        module->query2();
        QVERIFY(statesOf(seat(1)).isEmpty());
        QCOMPARE(statesOf(seat(2)), QStringList{"query 2"});
        QCOMPARE(statesOf(seat(3)), QStringList{"query 2"});
        camera(3)->setCameraQueryCompleted(true);
        camera(2)->setCameraQueryCompleted(true);
        seat(3)->setSelected(true);
        module->queryChecked();
        QVERIFY(statesOf(seat(2)).isEmpty());
        QCOMPARE(statesOf(seat(3)), QStringList{"query 3"});
        camera(3)->setCameraQueryNumber(std::numeric_limits<int>::max());
        camera(3)->setCameraQueryCompleted(true);
        module->query2();
        QCOMPARE(statesOf(seat(3)), QStringList{"query 1"});
    }

    // The teacher's press on the picture: 178 with the tile's run number and the area in camera
    // pixels, only once a picture was shown; the release sends 179.
    void focusCommands()
    {
        build(1);
        reportTwoCameras(camera(1));
        QCOMPARE(module->start(1, 1), QString());
        directOf(seat(1));
        const int run = camera(1)->runNumber();
        seat(1)->focusBegin(320, 180, 640, 360);
        QVERIFY(directOf(seat(1)).isEmpty());
        QByteArray picture(1280 * 720 * 3 / 2, '\0');
        camera(1)->present(1280, 720, picture);
        seat(1)->focusBegin(320, 180, 640, 360);
        seat(1)->focusEnd();
        QCOMPARE(directOf(seat(1)),
                 (QStringList{QStringLiteral("178 %1 576 296 128 128").arg(run),
                              QStringLiteral("%1 %2").arg(WireConst::CameraFocusEnd).arg(run)}));
    }

    // Both ends over the loopback: the seat's lavfi camera shows in the central's tile.
    void seatCameraReachesTheTile()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("needs the ffmpeg program (scripts/packages.txt)");
        build(1);
        QVERIFY(ConfigHelper::of<ConfigHelper::CameraInfoTypes>()->write(
            ConfigHelper::CameraInfoTypes::TestSources,
            QStringLiteral("Front@front=testsrc=size=320x240:rate=15|Back@back=testsrc2=size=176x144:rate=15")));
        SeatLinkWorker link((1u << 16) | 6u, 0);
        link.outbox().open();
        CameraSlaveModule sender(&link);
        sender.reset(QStringLiteral("127.0.0.1"));
        int shown = 0;
        QSize size;
        QObject::connect(camera(1), &MonitorCamera_VModel::receiveFrame, [&](int w, int h, const QByteArray &) {
            ++shown;
            size = QSize(w, h);
        });
        auto deliver = [&] {
            while (BasicCommand *command = seat(1)->state().take()) {
                if (auto *state = dynamic_cast<CameraStateCommand *>(command))
                    sender.changeState(state);
            }
        };
        auto answer = [&] {
            std::unique_ptr<BasicCommand> asked;
            auto pull = [&] {
                if (!dynamic_cast<CameraRequestCommand *>(asked.get()))
                    asked.reset(link.outbox().take());
                return dynamic_cast<CameraRequestCommand *>(asked.get()) != nullptr;
            };
            [&] { QTRY_VERIFY_WITH_TIMEOUT(pull(), 20000); }();
            if (auto *opened = dynamic_cast<CameraRequestCommand *>(asked.get()))
                module->toRequest(1, 1, opened);
            while (BasicCommand *command = seat(1)->direct().take()) {
                if (auto *response = dynamic_cast<CameraResponseCommand *>(command))
                    sender.launch(response, QStringLiteral("127.0.0.1"));
                delete command;
            }
        };

        camera(1)->setCameraIndex(0);
        QCOMPARE(module->start(1, 1), QString());
        deliver();
        answer();
        QTRY_VERIFY_WITH_TIMEOUT(shown >= 10, 20000);
        QCOMPARE(size, QSize(320, 240));

        // The other camera, under a new run number.
        camera(1)->setCameraIndex(1);
        QCOMPARE(module->start(1, 1), QString());
        deliver();
        answer();
        QTRY_VERIFY_WITH_TIMEOUT(size == QSize(176, 144), 20000);
        QCOMPARE(sender.runNumber(), quint32(camera(1)->runNumber()));

        module->stop();
        deliver();
        QVERIFY(!sender.started());
    }

    // Three real ends over the loopback: the watched seat's lavfi camera, the central's window of
    // it and another seat's share presenter. Shared with that seat, the camera streams to the
    // group the central drew: the other seat shows its pictures and the central's window goes on;
    // the share's end stops the presenter while the watch goes on.
    void sharedCameraReachesAnotherSeat()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("needs the ffmpeg program (scripts/packages.txt)");
        build(2);
        QVERIFY(ConfigHelper::of<ConfigHelper::CameraInfoTypes>()->write(
            ConfigHelper::CameraInfoTypes::TestSources, QStringLiteral("Front@front=testsrc=size=320x240:rate=15")));
        // The watched seat: its camera's group stream goes to the port every end listens on.
        SeatLinkWorker link((1u << 16) | 6u, 0);
        link.outbox().open();
        CameraSlaveModule sender(&link);
        sender.reset(QStringLiteral("127.0.0.1"));
        sender.setGroupPort(CentralPort);
        // The other seat, on the same port as the central (one machine here, one port on a LAN).
        TransUdper otherUdper(true);
        otherUdper.setWatchAdapters(false);
        otherUdper.start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), CentralPort, 0, true);
        SeatLinkWorker otherLink((1u << 16) | 6u, 0);
        otherLink.outbox().open();
        SharePresentModule presenter(&otherLink, &otherUdper);
        int presented = 0;
        QSize presentedSize;
        QObject::connect(&presenter, &SharePresentModule::receiveFrame, [&](int w, int h, const QByteArray &) {
            ++presented;
            presentedSize = QSize(w, h);
        });
        int watched = 0;
        QObject::connect(camera(1), &MonitorCamera_VModel::receiveFrame, [&](int, int, const QByteArray &) { ++watched; });

        // What reaches each seat, as its routes hand it on: the states and the central's replies.
        std::unique_ptr<BasicCommand> asked;
        const auto deliver = [&] {
            while (BasicCommand *command = seat(1)->state().take()) {
                if (auto *state = dynamic_cast<CameraStateCommand *>(command))
                    sender.changeState(state);
            }
            while (BasicCommand *command = seat(2)->state().take()) {
                auto *state = dynamic_cast<CameraStateCommand *>(command);
                if (state && state->state == 0)
                    presenter.start(state->head.number, state->streamId, state->port, state->groupAddress, 50,
                                    ISharePresent::Sender::WatchedSeat);
                else if (state && presenter.started())
                    presenter.stop();
            }
            if (!dynamic_cast<CameraRequestCommand *>(asked.get()))
                asked.reset(link.outbox().take());
            if (auto *opened = dynamic_cast<CameraRequestCommand *>(asked.get())) {
                module->toRequest(1, 1, opened);
                asked.reset();
            }
            while (BasicCommand *command = seat(1)->direct().take()) {
                std::unique_ptr<BasicCommand> owned(command);
                if (auto *response = dynamic_cast<CameraResponseCommand *>(command))
                    sender.launch(response, QStringLiteral("127.0.0.1"));
                else if (command->head.type == WireConst::KeyFrameRequest)
                    sender.refreshKeyFrame(command->head.number);
            }
            while (BasicCommand *command = seat(2)->direct().take()) {
                std::unique_ptr<BasicCommand> owned(command);
                if (auto *peer = dynamic_cast<RtpPeerCommand *>(command))
                    presenter.assignPeer(*peer);
            }
            // The other seat's reception reports, as the central's link hands them to the seat's
            // context: the planner reads them, and a wish for a key frame reaches the camera.
            while (RtpReportCommand *report = otherLink.outbox().takeReport()) {
                if (report->hasExtra)
                    seat(2)->context().reportPort = report->port;
                if (!seat(2)->context().postRtpReport(report))
                    delete report;
            }
        };
        QTimer delivering;
        QObject::connect(&delivering, &QTimer::timeout, deliver);
        delivering.start(20);

        camera(1)->setCameraIndex(0);
        QCOMPARE(module->start(1, 1), QString());
        QTRY_VERIFY_WITH_TIMEOUT(watched >= 10, 20000);

        module->changeShare(1, 1);
        QCOMPARE(camera(1)->status(), int(StreamTile_VModel::Shared));
        QCOMPARE(camera(2)->shareColumn(), 1);
        QTRY_VERIFY(presenter.started());
        QTRY_VERIFY_WITH_TIMEOUT(sender.multicast(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(presented >= 10, 20000);
        QCOMPARE(presentedSize, QSize(320, 240));
        const int watchedWhileShared = watched;
        QTRY_VERIFY_WITH_TIMEOUT(watched >= watchedWhileShared + 10, 20000);

        // The share ends: the other seat stops presenting, the central's window goes on.
        module->changeShare(1, 1);
        QCOMPARE(camera(1)->status(), int(StreamTile_VModel::Watched));
        QTRY_VERIFY(!presenter.started());
        const int watchedAfter = watched;
        QTRY_VERIFY_WITH_TIMEOUT(watched >= watchedAfter + 10, 20000);

        module->stop();
        QTRY_VERIFY(!sender.started());
        delivering.stop();
        otherUdper.stop();
    }
};

QTEST_MAIN(tst_CameraMasterModule)
#include "tst_CameraMasterModule.moc"
