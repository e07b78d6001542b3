#include "classroom/central/roster/Monitor_VModel.h"
#include "classroom/central/roster/StreamTile_VModel.h"
#include "media/receive/RtpPacker.h"
#include "media/relay/P2pRtpExHandle.h"
#include "media/rtp/H264Packer.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/RtpFrameWriter.h"
#include "net/udp/TransUdper.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"
#include "net/link/SeatLinkWorker.h"
#include "share/central/MonitorMasterModule.h"
#include "share/central/MonitorSeatStream.h"
#include "share/seat/MonitorSlaveModule.h"
#include "share/stream/StreamIdentity.h"

#include "ShareCentralRig.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

constexpr quint16 MonitorMasterModuleCentralPort = 27471;

// The newest command 21 a seat's standing-state box holds (state -2: none).
struct State
{
    quint32 number = 0;
    qint16 state = -2;
    quint16 payloadSize = 0;
    quint32 group = 0;
    float factor = 0.0f;
    quint32 streamId = 0;
};

State stateOf(CentralSeat_VModel *seat)
{
    State found;
    while (BasicCommand *command = seat->state().take()) {
        if (auto *s = dynamic_cast<MonitorStateCommand *>(command)) {
            found.number = s->head.number;
            found.state = s->state;
            found.payloadSize = s->port;
            found.group = s->groupAddress;
            found.factor = s->bitrateFactor;
            found.streamId = s->streamId;
        }
    }
    return found;
}

// The 122s in a seat's direct box (others are dropped).
QList<MonitorResponseCommand *> responsesOf(CentralSeat_VModel *seat, std::vector<std::unique_ptr<BasicCommand>> &keep)
{
    QList<MonitorResponseCommand *> found;
    while (BasicCommand *command = seat->direct().take()) {
        keep.emplace_back(command);
        if (auto *r = dynamic_cast<MonitorResponseCommand *>(command))
            found << r;
    }
    return found;
}

std::unique_ptr<MonitorRequestCommand> request(quint32 number, quint16 port)
{
    auto command = std::make_unique<MonitorRequestCommand>();
    command->head.type = WireConst::MonitorRequest;
    command->head.number = number;
    command->port = port;
    return command;
}

} // namespace

// The teacher's watch over seat desktops: the refusals of start, the limits of five windows and
// ten watched seats on every path that shows a window, the stream set-up with each seat (21, 121,
// 122, run numbers), sharing a watched seat with others, and the end of the activity. The last
// case streams a seat's desktop into the central's tile over the loopback.
class tst_MonitorMasterModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShareCentralRig> rig;
    std::unique_ptr<TransUdper> udper;
    std::unique_ptr<MonitorMasterModule> module;

    void build(int seats, bool session = true)
    {
        rig = std::make_unique<ShareCentralRig>(seats);
        for (CentralSeat_VModel *tile : rig->tiles) {
            tile->state().open();
            tile->direct().open(1);
        }
        udper = std::make_unique<TransUdper>(true);
        udper->setWatchAdapters(false);
        udper->start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), MonitorMasterModuleCentralPort, 0, true);
        QTRY_VERIFY(udper->unicastPort() != 0);
        module = std::make_unique<MonitorMasterModule>(QString(), &rig->seatHost, &rig->files, udper.get(),
                                                       &rig->roster);
        if (session)
            QVERIFY(rig->startSession());
    }
    CentralSeat_VModel *seat(int column) const { return rig->roster.seatAt(1, column); }
    // Shares watched seat `column` with seat `presenter` through the share-choice dialog.
    void shareWith(int column, int presenter)
    {
        module->prepareShare(1, column);
        seat(presenter)->monitor()->setShareChecked(true);
        module->completeShare(1, column);
    }

private slots:
    void cleanup()
    {
        module.reset();
        if (udper)
            udper->stop();
        udper.reset();
        rig.reset();
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no class session") << "no session" << 1 << "未加载团队";
        QTest::newRow("no seat selected") << "" << 0 << "未选择成员";
        QTest::newRow("no such seat") << "" << 9 << "未选择成员";
        QTest::newRow("presents another seat") << "presenting" << 2 << "分享中";
        QTest::newRow("another activity") << "vote" << 1 << "正在互动中";
    }
    // A refused start tells why and changes nothing: no activity claimed, no command sent.
    void refusals()
    {
        QFETCH(QString, situation);
        QFETCH(int, column);
        QFETCH(QString, refusal);
        build(3, situation != "no session");
        if (situation == "presenting") {
            seat(2)->monitor()->setShareRow(1);
            seat(2)->monitor()->setShareColumn(3);
        }
        if (situation == "vote")
            rig->seatHost.beginVorelind(WireConst::KindVote);
        QCOMPARE(module->start(column == 0 ? 0 : 1, column), refusal);
        QVERIFY(!module->started());
        QCOMPARE(module->count(), 0);
        if (situation != "vote")
            QCOMPARE(rig->seatHost.vorelindKind(), 0);
        for (CentralSeat_VModel *tile : rig->tiles)
            QCOMPARE(stateOf(tile).state, qint16(-2));
    }

    // start(0, 0) watches the first selected seat in roster order and asks it for its desktop:
    // command 21 state 0 to the central (group 0) with the tile's run number, the payload size and
    // the bitrate factor of the settings.
    void watchesTheFirstSelectedSeat()
    {
        build(3);
        seat(2)->setSelected(true);
        seat(3)->setSelected(true);
        QSignalSpy seats(module.get(), &MonitorMasterModule::monitorSeatsChanged);
        QCOMPARE(module->start(0, 0), QString());
        QVERIFY(module->started());
        QCOMPARE(rig->seatHost.vorelindKind(), int(WireConst::KindDesktopMonitor));
        QVERIFY(module->streamOf(1, 2));
        QVERIFY(!module->streamOf(1, 3));
        QCOMPARE(module->count(), 1);
        QCOMPARE(module->displayedCount(), 1);
        QVERIFY(module->hasWindow(1, 2));
        QCOMPARE(seats.size(), 1);
        QCOMPARE(module->monitorSeats(), QVariantList{QVariant::fromValue(seat(2))});
        Monitor_VModel *tile = seat(2)->monitor();
        QCOMPARE(tile->status(), int(Monitor_VModel::Watched));
        const State asked = stateOf(seat(2));
        QCOMPARE(asked.state, qint16(0));
        QCOMPARE(asked.number, quint32(tile->runNumber()));
        QCOMPARE(asked.group, 0u);
        QCOMPARE(asked.payloadSize, quint16(WireConst::MediaPayloadSize));
        QCOMPARE(asked.factor, 1.5f);
        QVERIFY(module->groups().contains(tile->groupText()));
        // Starting it again only brings its window forward.
        QCOMPARE(module->start(1, 2), QString());
        QCOMPARE(module->count(), 1);
        QCOMPARE(stateOf(seat(2)).state, qint16(-2));
    }

    // Five windows at most on every path that shows one (a new seat, showing a hidden seat, and
    // starting a hidden seat again); ten watched seats at most, also with fewer windows open.
    void limits()
    {
        build(20);
        for (int column = 1; column <= 5; ++column)
            QCOMPARE(module->start(1, column), QString());
        QCOMPARE(module->start(1, 6), QStringLiteral("最多同时显示5个"));
        QCOMPARE(module->count(), 5);
        // Shared seats may be hidden (while another window stays open).
        for (int column = 1; column <= 5; ++column) {
            shareWith(column, 10 + column);
            QCOMPARE(seat(column)->monitor()->status(), int(Monitor_VModel::Shared));
        }
        for (int column = 1; column <= 4; ++column)
            module->hide(1, column);
        module->hide(1, 5); // the last window stays
        QCOMPARE(module->displayedCount(), 1);
        QCOMPARE(seat(1)->monitor()->status(), int(Monitor_VModel::SharedHidden));
        QVERIFY(!module->hasWindow(1, 1));
        for (int column = 6; column <= 9; ++column)
            QCOMPARE(module->start(1, column), QString());
        QCOMPARE(module->displayedCount(), 5);
        QCOMPARE(module->show(1, 1), QStringLiteral("最多同时显示5个"));
        QCOMPARE(module->start(1, 1), QStringLiteral("最多同时显示5个"));
        QCOMPARE(seat(1)->monitor()->status(), int(Monitor_VModel::SharedHidden));
        QVERIFY(!module->hasWindow(1, 1));
        // Seats 6 and 7 shared and hidden: ten watched, four windows.
        shareWith(6, 16);
        module->hide(1, 6);
        QCOMPARE(module->start(1, 10), QString());
        shareWith(7, 17);
        module->hide(1, 7);
        QCOMPARE(module->count(), 10);
        QCOMPARE(module->displayedCount(), 4);
        QCOMPARE(module->start(1, 18), QStringLiteral("最多同时监控10个"));
        // A hidden seat comes back with a window (the fifth).
        QCOMPARE(module->show(1, 1), QString());
        QCOMPARE(seat(1)->monitor()->status(), int(Monitor_VModel::Shared));
        QVERIFY(module->hasWindow(1, 1));
        QCOMPARE(module->displayedCount(), 5);
        // Every watched seat has a group of its own.
        QCOMPARE(module->groups().size(), 10);
    }

    // A 121 counts only for the tile's current run; it gets a fresh stream id and planner, and
    // the 122 names the id, the central's port and the group. A repeated 121 of the run replaces
    // both, and the seats presenting the stream are told the new id.
    void streamSetUp()
    {
        build(3);
        QCOMPARE(module->start(1, 1), QString());
        Monitor_VModel *tile = seat(1)->monitor();
        const quint32 run = quint32(tile->runNumber());
        std::vector<std::unique_ptr<BasicCommand>> keep;

        auto stale = request(run + 1, 4000);
        module->toRequest(1, 1, stale.get());
        module->toRequest(1, 2, request(run, 4000).get()); // a seat that is not watched
        QCOMPARE(responsesOf(seat(1), keep).size(), 0);
        QCOMPARE(tile->streamId(), 0u);

        module->toRequest(1, 1, request(run, 4000).get());
        QList<MonitorResponseCommand *> answers = responsesOf(seat(1), keep);
        QCOMPARE(answers.size(), 1);
        QVERIFY(tile->streamId() != 0);
        QCOMPARE(answers[0]->streamId, tile->streamId());
        QCOMPARE(answers[0]->head.number, run);
        QCOMPARE(answers[0]->port, udper->unicastPort());
        QCOMPARE(answers[0]->groupAddress, tile->groupAddress());
        QVERIFY(tile->started());
        P2pRtpExHandle *firstRelay = module->streamOf(1, 1)->relay();
        QVERIFY(firstRelay);

        shareWith(1, 2);
        QCOMPARE(seat(2)->monitor()->shareColumn(), 1);
        State presented = stateOf(seat(2));
        QCOMPARE(presented.state, qint16(1));
        QCOMPARE(presented.streamId, tile->streamId());
        QCOMPARE(presented.group, tile->groupAddress());
        QCOMPARE(stateOf(seat(1)).group, tile->groupAddress()); // the watched seat sends to the group
        const quint32 firstId = tile->streamId();

        module->toRequest(1, 1, request(run, 4001).get());
        answers = responsesOf(seat(1), keep);
        QCOMPARE(answers.size(), 1);
        QVERIFY(tile->streamId() != firstId);
        QCOMPARE(answers[0]->streamId, tile->streamId());
        QVERIFY(module->streamOf(1, 1)->relay()->entry(seat(2)->position().seatValue()));
        presented = stateOf(seat(2));
        QCOMPARE(presented.state, qint16(1));
        QCOMPARE(presented.streamId, tile->streamId());
    }

    // Every request of a watched seat gives its stream a new id, 1..100 past the last one given,
    // never 0; near 2^32 the ids start again from 0, and a new id then skips the ids the watched
    // streams still have.
    void streamIds()
    {
        // Ten watched seats (the most), five of them shared and hidden, as in limits().
        build(20);
        for (int column = 1; column <= 5; ++column)
            QCOMPARE(module->start(1, column), QString());
        for (int column = 1; column <= 5; ++column)
            shareWith(column, 10 + column);
        for (int column = 2; column <= 5; ++column)
            module->hide(1, column);
        for (int column = 6; column <= 9; ++column)
            QCOMPARE(module->start(1, column), QString());
        shareWith(6, 16);
        module->hide(1, 6);
        QCOMPARE(module->start(1, 10), QString());
        QCOMPARE(module->count(), 10);
        std::vector<std::unique_ptr<BasicCommand>> keep;
        const auto renew = [&](int column) {
            Monitor_VModel *tile = seat(column)->monitor();
            module->toRequest(1, column, request(quint32(tile->runNumber()), 4000).get());
            const int answers = responsesOf(seat(column), keep).size();
            keep.clear();
            return answers == 1 ? tile->streamId() : 0u;
        };

        quint32 last = renew(1);
        quint32 longest = 0;
        for (int i = 0; i < 60; ++i) {
            const quint32 id = renew(1);
            const quint32 from = last > StreamIdentity::Watch.restartAbove ? 0 : last;
            QVERIFY2(id > from && id - from <= StreamIdentity::Watch.step,
                     qPrintable(QStringLiteral("%1 after %2").arg(id).arg(last)));
            longest = std::max(longest, id - from);
            last = id;
        }
        // Sixty steps of 1..10 only have a chance of one in 10^60.
        QVERIFY2(longest > 10, qPrintable(QString::number(longest)));

        // The ids of seats 2 to 10 from the restart on: every new id of seat 1 after a restart is
        // drawn among them.
        QSet<quint32> others;
        for (int column = 2; column <= 10; ++column) {
            module->setLastStreamId(0xFFFFFFFFu);
            others << renew(column);
        }
        QCOMPARE(others.size(), 9);
        // Started again from 0: each id in use that a draw hits moves it on by one more step.
        for (const quint32 id : others)
            QVERIFY2(id >= 1 && id <= 10 * StreamIdentity::Watch.step, qPrintable(QString::number(id)));
        // Each draw hits one of the ten ids in use one time in ten: a draw taken without looking
        // shows within these rounds but for a chance of about one in 10^18.
        for (int round = 0; round < 400; ++round) {
            const quint32 before = seat(1)->monitor()->streamId();
            module->setLastStreamId(0xFFFFFFFFu);
            const quint32 id = renew(1);
            QVERIFY2(id != 0 && id != before && !others.contains(id),
                     qPrintable(QStringLiteral("round %1: %2 is in use").arg(round).arg(id)));
        }
    }

    // The share button passes a watched seat to every idle seat and back; the dialog's choice
    // moves a seat from one watched stream to another, and it leaves the old stream's plan.
    void sharing()
    {
        build(4);
        QCOMPARE(module->start(1, 1), QString());
        QCOMPARE(module->start(1, 2), QString());
        for (int column : {1, 2}) {
            Monitor_VModel *tile = seat(column)->monitor();
            module->toRequest(1, column, request(quint32(tile->runNumber()), 4000).get());
            stateOf(seat(column));
        }
        module->changeShare(1, 1);
        Monitor_VModel *watched = seat(1)->monitor();
        QCOMPARE(watched->status(), int(Monitor_VModel::Shared));
        for (int column : {3, 4}) {
            QCOMPARE(seat(column)->monitor()->shareColumn(), 1);
            QCOMPARE(stateOf(seat(column)).state, qint16(1));
        }
        QCOMPARE(seat(2)->monitor()->shareColumn(), 0); // watched itself: not idle
        QCOMPARE(stateOf(seat(1)).group, watched->groupAddress());

        // Seat 4 moves to seat 2's stream: it leaves seat 1's plan.
        module->prepareShare(1, 2);
        QVERIFY(!seat(3)->monitor()->shareChecked());
        seat(4)->monitor()->setShareChecked(true);
        module->completeShare(1, 2);
        QCOMPARE(seat(4)->monitor()->shareColumn(), 2);
        QCOMPARE(stateOf(seat(4)).streamId, seat(2)->monitor()->streamId());
        const quint16 four = seat(4)->position().seatValue();
        QVERIFY(!module->streamOf(1, 1)->relay()->entry(four));
        QVERIFY(module->streamOf(1, 2)->relay()->entry(four));
        QCOMPARE(seat(2)->monitor()->status(), int(Monitor_VModel::Shared));

        // Unsharing seat 1 ends seat 3's presentation only.
        module->changeShare(1, 1);
        QCOMPARE(watched->status(), int(Monitor_VModel::Watched));
        QCOMPARE(seat(3)->monitor()->shareColumn(), 0);
        QCOMPARE(stateOf(seat(3)).state, qint16(-1));
        QCOMPARE(seat(4)->monitor()->shareColumn(), 2);
        QCOMPARE(stateOf(seat(4)).state, qint16(-2));
        const State back = stateOf(seat(1));
        QCOMPARE(back.state, qint16(0));
        QCOMPARE(back.group, 0u);

        // Seat 1 shared with seat 3, which then moves to seat 2: seat 1, presented by nobody,
        // goes back to sending to the central.
        shareWith(1, 3);
        QCOMPARE(watched->status(), int(Monitor_VModel::Shared));
        stateOf(seat(1));
        module->prepareShare(1, 2);
        seat(3)->monitor()->setShareChecked(true);
        module->completeShare(1, 2);
        QCOMPARE(seat(3)->monitor()->shareColumn(), 2);
        QCOMPARE(watched->status(), int(Monitor_VModel::Watched));
        QCOMPARE(stateOf(seat(1)).group, 0u);
        QVERIFY(!module->streamOf(1, 1)->relay()->entry(seat(3)->position().seatValue()));
    }

    // The "全选" box ticks every eligible seat, the status follows single ticks.
    void shareChoice()
    {
        build(4);
        QCOMPARE(module->start(1, 1), QString());
        QSignalSpy all(module.get(), &MonitorMasterModule::allChildrenCheckedChanged);
        module->updateAllCheck(1, 1);
        QVERIFY(module->allChildrenChecked());
        QVERIFY(module->anyChildChecked());
        for (int column : {2, 3, 4})
            QVERIFY(seat(column)->monitor()->shareChecked());
        QVERIFY(!seat(1)->monitor()->shareChecked());
        seat(3)->monitor()->setShareChecked(false);
        module->updateAllCheckStatus();
        QVERIFY(!module->allChildrenChecked());
        QVERIFY(module->anyChildChecked());
        module->updateAllCheck(1, 1);
        QVERIFY(module->allChildrenChecked());
        module->updateAllCheck(1, 1);
        QVERIFY(!module->anyChildChecked());
        for (int column : {2, 3, 4})
            QVERIFY(!seat(column)->monitor()->shareChecked());
        QCOMPARE(all.size(), 4);
    }

    void closingTheLastEndsTheActivity_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("the first seat shown") << false;
        QTest::newRow("the first seat shared and hidden") << true;
    }

    // Closing a seat frees its group for the next; the other seat's window stays (a hidden seat
    // had none to close); closing the last ends the activity: the kind is free and the seat is
    // told to stop.
    void closingTheLastEndsTheActivity()
    {
        QFETCH(bool, hidden);
        build(3);
        QCOMPARE(module->start(1, 1), QString());
        QCOMPARE(module->start(1, 2), QString());
        if (hidden) {
            shareWith(1, 3);
            module->hide(1, 1);
            QCOMPARE(module->displayedCount(), 1);
        }
        const QString group = seat(1)->monitor()->groupText();
        stateOf(seat(1));
        module->remove(1, 1);
        QCOMPARE(stateOf(seat(1)).state, qint16(-1));
        QVERIFY(!module->groups().contains(group));
        QCOMPARE(seat(1)->monitor()->status(), int(Monitor_VModel::Idle));
        QVERIFY(module->started());
        QCOMPARE(module->displayedCount(), 1);
        QVERIFY(module->hasWindow(1, 2));
        module->remove(1, 2);
        QVERIFY(!module->started());
        QCOMPARE(rig->seatHost.vorelindKind(), 0);
        QCOMPARE(stateOf(seat(2)).state, qint16(-1));
        QCOMPARE(module->count(), 0);
        QVERIFY(module->monitorSeats().isEmpty());
        // A new watch starts a new activity with a new run number.
        const int run = seat(1)->monitor()->runNumber();
        QCOMPARE(module->start(1, 1), QString());
        QCOMPARE(seat(1)->monitor()->runNumber(), run + 1);
        QCOMPARE(rig->seatHost.vorelindKind(), int(WireConst::KindDesktopMonitor));
    }

    void seatDesktopReachesTheTile_data()
    {
        QTest::addColumn<bool>("forgedFirst");
        QTest::newRow("the seat's desktop") << false;
        QTest::newRow("after a run of its packets from another address") << true;
    }

    // Both ends over the loopback: the central's 21 starts the seat's sender, its 121 reaches the
    // central, whose 122 launches it, and the seat's desktop shows in the tile. The seat sends
    // from the address its link comes from: a run of the stream's packets from another address,
    // sent before the seat's first one, is dropped rather than learned as the stream's sender.
    void seatDesktopReachesTheTile()
    {
        QFETCH(bool, forgedFirst);
        build(2);
        seat(1)->setIp(QStringLiteral("127.0.0.1"));
        FakeScreenGrabber::State screen;
        SeatLinkWorker link((1u << 16) | 6u, 0);
        link.outbox().open();
        MonitorSlaveModule sender(&link);
        sender.setCapturerFactory([&screen] {
            return std::make_unique<DesktopCapturer>([&screen] { return std::make_unique<FakeScreenGrabber>(320, 240, &screen); });
        });
        sender.reset(QStringLiteral("127.0.0.1"));
        QTimer painting;
        QObject::connect(&painting, &QTimer::timeout, [&screen] {
            screen.grey = (screen.grey.load() + 9) % 230;
            screen.changed = true;
        });
        painting.start(20);
        int shown = 0;
        QSize size;
        QObject::connect(seat(1)->monitor(), &Monitor_VModel::receiveFrame, [&](int w, int h, const QByteArray &) {
            ++shown;
            size = QSize(w, h);
        });

        QCOMPARE(module->start(1, 1), QString());
        while (BasicCommand *command = seat(1)->state().take()) {
            if (auto *state = dynamic_cast<MonitorStateCommand *>(command))
                sender.start(state);
        }
        QVERIFY(sender.started());
        std::unique_ptr<BasicCommand> asked;
        auto take = [&] {
            if (!asked)
                asked.reset(link.outbox().take());
            return asked != nullptr;
        };
        QTRY_VERIFY(take());
        auto *port = dynamic_cast<MonitorRequestCommand *>(asked.get());
        QVERIFY(port);
        module->toRequest(1, 1, port);
        std::vector<std::unique_ptr<BasicCommand>> keep;
        const QList<MonitorResponseCommand *> answers = responsesOf(seat(1), keep);
        QCOMPARE(answers.size(), 1);
        MonitorSeatStream *watched = module->streamOf(1, 1);
        QVERIFY(watched);
        RtpPacker *packer = watched->stream().receiver().packer();
        QVERIFY(packer);
        int forged = 0;
        if (forgedFirst) {
            // The group is joined on the receiver's own thread: a run sent before that is lost.
            QTRY_VERIFY(udper->joinedGroups().contains(watched->tile()->groupText()));
            QUdpSocket forger;
            QVERIFY(forger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
            RtpFrameWriter writer(watched->tile()->streamId(), watched->tile()->payloadSize(), 500);
            for (int frame = 0; frame < 4; ++frame) {
                QByteArray body(3000, char(0x41 + frame));
                body[0] = char(frame ? 0x41 : 0x65);
                const H264NalUnit unit{reinterpret_cast<const unsigned char *>(body.constData()), int(body.size()), 0};
                const qint64 time = 1000 + frame * 40;
                const int kind = frame ? 3 : 1;
                const auto packets = writer.writeFrame(
                    H264Packer::pack({kind, time, time}, {unit}, watched->tile()->payloadSize(), true), kind);
                for (const auto &p : packets) {
                    QCOMPARE(forger.writeDatagram(reinterpret_cast<const char *>(p->buffer), p->wireLength(),
                                                  QHostAddress(watched->tile()->groupText()),
                                                  MonitorMasterModuleCentralPort),
                             qint64(p->wireLength()));
                    ++forged;
                }
            }
            QVERIFY(forged >= 8);
            QTRY_COMPARE(packer->foreignCount(), forged);
        }
        sender.launch(answers[0], QStringLiteral("127.0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(shown >= 10, 15000);
        QCOMPARE(size, QSize(320, 240));
        QCOMPARE(packer->foreignCount(), forged);

        module->stop();
        QVERIFY(!seat(1)->monitor()->started());
        while (BasicCommand *command = seat(1)->state().take()) {
            if (auto *state = dynamic_cast<MonitorStateCommand *>(command)) {
                QCOMPARE(state->state, qint16(-1));
                sender.stop();
            }
        }
        QVERIFY(!sender.started());
    }
};

QTEST_MAIN(tst_MonitorMasterModule)
#include "tst_MonitorMasterModule.moc"
