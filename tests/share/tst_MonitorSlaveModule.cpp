#include "media/capture/DesktopCapturer.h"
#include "media/receive/RtpPackManager.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/CommandFactory.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"
#include "share/seat/MonitorSlaveModule.h"
#include "share/stream/VideoReceiveStream.h"

#include "FakeScreenGrabber.h"
#include "IdleSeatAgent.h"
#include "StreamWatcher.h"

#include <QTimer>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// The central's port and the shared streams' port of this test.
constexpr quint16 MonitorSlaveModuleCentralPort = 27461;
constexpr quint16 MonitorSlaveModuleGroupPort = 27462;
constexpr quint32 MonitorSlaveModuleGroup = (230u << 24) | (9u << 16) | (9u << 8) | 9u;
const QString MonitorSlaveModuleGroupText = QStringLiteral("230.9.9.9");
constexpr quint32 MonitorSlaveModuleStreamId = 0x4D0A;

} // namespace

// The seat's desktop streamed to the central while it is watched: the 21 that starts it, the 121
// that names the retransmission server (which prefers the central), the 122 that launches it towards the central, the
// switches to the shared group and back, the run numbers that tell a stale command from the
// current one, and the commands whose contents a seat must not follow.
class tst_MonitorSlaveModule : public QObject
{
    Q_OBJECT

    FakeScreenGrabber::State screen;
    QTimer painting;
    IdleSeatAgent agent;
    std::unique_ptr<SeatLinkWorker> link;
    std::unique_ptr<MonitorSlaveModule> module;

    static std::unique_ptr<MonitorStateCommand> state(quint32 run, qint16 value, quint32 group = 0,
                                                      float factor = 1.5f, quint16 payloadSize = 1022)
    {
        auto command = std::make_unique<MonitorStateCommand>();
        command->head.type = WireConst::MonitorState;
        command->head.number = run;
        command->state = value;
        command->port = payloadSize;
        command->groupAddress = group;
        command->bitrateFactor = factor;
        return command;
    }
    static std::unique_ptr<MonitorResponseCommand> response(quint32 run, quint16 port, quint32 group = MonitorSlaveModuleGroup,
                                                            quint32 id = MonitorSlaveModuleStreamId)
    {
        auto command = std::make_unique<MonitorResponseCommand>();
        command->head.type = WireConst::MonitorResponse;
        command->head.number = run;
        command->streamId = id;
        command->port = port;
        command->groupAddress = group;
        return command;
    }
    // The 121s the seat posted so far, as (run, port), read from the bytes that go on the wire.
    QList<QPair<quint32, quint16>> requests()
    {
        QList<QPair<quint32, quint16>> found;
        while (BasicCommand *command = link->outbox().take()) {
            std::unique_ptr<BasicCommand> sent(command);
            std::unique_ptr<BasicCommand> received(
                CommandFactory::fromFrame(command->data, int(command->length)));
            if (auto *request = dynamic_cast<MonitorRequestCommand *>(received.get()))
                found << qMakePair(request->head.number, request->port);
        }
        return found;
    }
    QPair<quint32, quint16> nextRequest()
    {
        QList<QPair<quint32, quint16>> found;
        [&] { QTRY_VERIFY((found += requests()).size() > 0); }();
        return found.isEmpty() ? qMakePair(0u, quint16(0)) : found.last();
    }

private slots:
    void init()
    {
        screen.unavailable = false;
        screen.grey = 10;
        painting.setInterval(20);
        QObject::connect(&painting, &QTimer::timeout, [this] {
            screen.grey = (screen.grey.load() + 7) % 230;
            screen.changed = true;
        });
        painting.start();
        link = std::make_unique<SeatLinkWorker>((1u << 16) | 6u, 0);
        // A link to a central on this host that never connects: the test takes what it sends.
        link->begin(&agent, QStringLiteral("127.0.0.1"), 1, 1, 1, false, QString());
        link->outbox().open();
        module = std::make_unique<MonitorSlaveModule>(link.get());
        module->setCapturerFactory([this] {
            return std::make_unique<DesktopCapturer>([this] { return std::make_unique<FakeScreenGrabber>(320, 240, &screen); });
        });
        module->setGroupPort(MonitorSlaveModuleGroupPort);
        module->reset(QStringLiteral("127.0.0.1"));
    }
    void cleanup()
    {
        painting.stop();
        painting.disconnect();
        module.reset();
        link.reset();
    }

    // The stream goes to the central's port until the teacher shares it, then to its group, and
    // back to the central when the share ends; the central's wish for a key frame lets a receiver
    // that joins in the middle start.
    void streamsToTheCentralAndTheGroup()
    {
        StreamWatcher central(MonitorSlaveModuleCentralPort);
        StreamWatcher group(MonitorSlaveModuleGroupPort);
        QTRY_VERIFY(central.udper.unicastPort() != 0);
        QVERIFY(central.start(MonitorSlaveModuleStreamId, MonitorSlaveModuleGroupText));
        QVERIFY(group.start(MonitorSlaveModuleStreamId, MonitorSlaveModuleGroupText));

        QSignalSpy started(module.get(), &MonitorSlaveModule::startedChanged);
        module->start(state(7, 0).get());
        QVERIFY(module->started());
        QCOMPARE(started.size(), 1);
        const auto request = nextRequest();
        QCOMPARE(request.first, 7u);
        QVERIFY(request.second != 0);
        QCOMPARE(request.second, module->stream().serverPort());
        // Its retransmission server serves the central on a budget of its own; the seats that show
        // the stream share one with any other host.
        const AdmissionPool::Preferred &centralFirst = module->stream().config().preferred;
        QVERIFY(centralFirst && centralFirst(QStringLiteral("127.0.0.1")));
        QVERIFY(!centralFirst(QStringLiteral("127.0.0.2")));
        central.stream.connectTo(QStringLiteral("127.0.0.1"), request.second);

        module->launch(response(7, central.udper.unicastPort()).get(), QStringLiteral("127.0.0.1"));
        QVERIFY(module->isLaunched());
        QCOMPARE(module->groupText(), MonitorSlaveModuleGroupText);
        QTRY_VERIFY_WITH_TIMEOUT(central.pictures() >= 10, 15000);
        QCOMPARE(central.size, QSize(320, 240));
        QCOMPARE(group.pictures(), 0);

        module->start(state(7, 0, MonitorSlaveModuleGroup).get());
        QVERIFY(module->multicast());
        module->refreshKeyFrame(0);
        QTRY_VERIFY_WITH_TIMEOUT(group.pictures() >= 10, 15000);
        QCOMPARE(started.size(), 1);

        module->start(state(7, 0, 0).get());
        QVERIFY(!module->multicast());
        module->refreshKeyFrame(0);
        const int before = central.pictures();
        QTRY_VERIFY_WITH_TIMEOUT(central.pictures() >= before + 10, 15000);
        QVERIFY(requests().isEmpty()); // a switch is no new stream

        module->stop();
        QVERIFY(!module->started());
        QCOMPARE(started.size(), 2);
        QVERIFY(!module->stream().isStarted());
        QVERIFY(!module->captureLoop());
        QCOMPARE(module->runNumber(), 0u);
    }

    // A 122 before the 21 or of another run changes nothing; a 21 of a new run while one streams
    // ends the old stream and starts the new one, whose 121 carries the new number; the old
    // stream's server, reporting late, names no port.
    void runNumbers()
    {
        module->launch(response(7, 4000).get(), QStringLiteral("127.0.0.1"));
        QVERIFY(!module->started());
        module->start(state(7, 0).get());
        const auto first = nextRequest();
        module->launch(response(6, 4000).get(), QStringLiteral("127.0.0.1"));
        QVERIFY(!module->isLaunched());
        QVERIFY(!module->stream().isSending());
        module->launch(response(7, 4000, MonitorSlaveModuleGroup, 0).get(), QStringLiteral("127.0.0.1"));
        QVERIFY(!module->isLaunched());
        module->launch(response(7, 4000).get(), QStringLiteral("127.0.0.1"));
        QVERIFY(module->isLaunched());

        module->start(state(8, 0).get());
        QVERIFY(module->started());
        QCOMPARE(module->runNumber(), 8u);
        QVERIFY(!module->isLaunched());
        const auto second = nextRequest();
        QCOMPARE(second.first, 8u);
        QVERIFY(second.second != 0);
        QCOMPARE(first.first, 7u);
        module->launch(response(7, 4000).get(), QStringLiteral("127.0.0.1"));
        QVERIFY(!module->isLaunched());
        // The old run's server reports its port late: no 121 names it.
        module->onLaunched(7, 4000);
        QVERIFY(requests().isEmpty());
        // A negative state is not the module's to start.
        module->start(state(8, -1).get());
        QCOMPARE(module->runNumber(), 8u);
    }

    void refusedCommands_data()
    {
        QTest::addColumn<quint16>("payloadSize");
        QTest::addColumn<float>("factor");
        QTest::addColumn<quint32>("group");
        QTest::newRow("payload size 63") << quint16(63) << 1.5f << 0u;
        QTest::newRow("payload size 1401") << quint16(1401) << 1.5f << 0u;
        QTest::newRow("factor NaN") << quint16(1022) << std::numeric_limits<float>::quiet_NaN() << 0u;
        QTest::newRow("factor infinite") << quint16(1022) << std::numeric_limits<float>::infinity() << 0u;
        QTest::newRow("factor 0") << quint16(1022) << 0.0f << 0u;
        QTest::newRow("factor -2") << quint16(1022) << -2.0f << 0u;
        QTest::newRow("factor 9") << quint16(1022) << 9.0f << 0u;
        QTest::newRow("unicast destination") << quint16(1022) << 1.5f << 0x0A000001u;
    }
    // What the central sends comes from the network: a 21 that names no usable stream starts
    // nothing and sends nothing.
    void refusedCommands()
    {
        QFETCH(quint16, payloadSize);
        QFETCH(float, factor);
        QFETCH(quint32, group);
        module->start(state(3, 0, group, factor, payloadSize).get());
        QVERIFY(!module->started());
        QCOMPARE(module->refusedCount(), 1);
        QTest::qWait(100);
        QVERIFY(requests().isEmpty());
    }

    // Neither a switch nor a launch sends the stream to an address that is no multicast group.
    void keepsUnicastAddressesOut()
    {
        module->start(state(4, 0).get());
        nextRequest();
        module->launch(response(4, 4000, 0x0A000001u).get(), QStringLiteral("127.0.0.1"));
        QVERIFY(module->isLaunched());
        QVERIFY(module->groupText().isEmpty());
        QCOMPARE(module->refusedCount(), 1);
        module->start(state(4, 0, 0xC0A80001u).get());
        QVERIFY(!module->multicast());
        QCOMPARE(module->refusedCount(), 2);
        QVERIFY(module->started());
    }

    // A desktop that cannot be captured serves no watch: nothing starts and no 121 goes out.
    void desktopUnavailable()
    {
        screen.unavailable = true;
        module->start(state(5, 0).get());
        QVERIFY(!module->started());
        QTest::qWait(100);
        QVERIFY(requests().isEmpty());
        module->stop();
    }
};

QTEST_MAIN(tst_MonitorSlaveModule)
#include "tst_MonitorSlaveModule.moc"
