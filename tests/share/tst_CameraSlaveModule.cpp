#include "core/ConfigHelper.h"
#include "core/Notice_Floating.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/WireConst.h"
#include "share/seat/CameraSlaveModule.h"

#include "IdleSeatAgent.h"
#include "StreamWatcher.h"
#include "TemporaryHome.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr quint16 CameraSlaveModuleCentralPort = 27493;
constexpr quint16 GroupPort = 27494;
constexpr quint32 Group = (231u << 24) | (9u << 16) | (9u << 8) | 9u;
const QString GroupText = QStringLiteral("231.9.9.9");
constexpr quint32 StreamId = 0x5C0B;

// What the seat sent on its control link, in order.
struct Sent
{
    QList<quint32> pending;                     // 173: the number that was pending
    QList<QPair<quint32, QStringList>> reports; // 175: number, "name position"
    QList<std::array<quint32, 4>> requests;     // 176: run, port, index + 1, position
};

} // namespace

// The seat's cameras watched by the central, on two lavfi test pictures that the settings offer as
// a front and a back camera and a third whose picture is gone once listed: the camera query and
// its report turn, the stream of the chosen camera to the central and to the group, the switch to
// the other camera under a new run number, the commands a seat must not follow, the camera that
// does not open, and the focus areas of both ends.
class tst_CameraSlaveModule : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    QString m_gonePicture;
    IdleSeatAgent agent;
    std::unique_ptr<SeatLinkWorker> link;
    std::unique_ptr<CameraSlaveModule> module;
    Notice_Floating notice;

    static std::unique_ptr<CameraStateCommand> state(quint32 run, qint16 value, quint32 group = 0, float factor = 1.5f,
                                                     quint16 payloadSize = 1022)
    {
        auto command = std::make_unique<CameraStateCommand>();
        command->head.type = WireConst::CameraState;
        command->head.number = run;
        command->state = value;
        command->port = payloadSize;
        command->groupAddress = group;
        command->bitrateFactor = factor;
        return command;
    }
    static std::unique_ptr<CameraResponseCommand> response(quint32 run, quint16 port, quint32 group = Group)
    {
        auto command = std::make_unique<CameraResponseCommand>();
        command->head.type = WireConst::CameraResponse;
        command->head.number = run;
        command->streamId = StreamId;
        command->port = port;
        command->groupAddress = group;
        return command;
    }
    void drain(Sent &sent)
    {
        while (BasicCommand *command = link->outbox().take()) {
            if (auto *request = dynamic_cast<CameraRequestCommand *>(command)) {
                sent.requests.append({request->head.number, request->port, request->cameraIndex,
                                      request->cameraPosition});
            } else if (auto *report = dynamic_cast<CameraReportCommand *>(command)) {
                QStringList rows;
                for (size_t i = 0; i < report->names.size(); ++i)
                    rows << QStringLiteral("%1 %2").arg(report->names[i].toString()).arg(report->positions[i]);
                sent.reports.append({report->head.number, rows});
            } else if (command->head.type == WireConst::CameraPending) {
                sent.pending.append(command->head.number);
            }
            delete command;
        }
    }
    // Waits for the next 176.
    std::array<quint32, 4> nextRequest()
    {
        Sent sent;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((drain(sent), !sent.requests.isEmpty()), 10000); }();
        return sent.requests.isEmpty() ? std::array<quint32, 4>{} : sent.requests.last();
    }
    void listCameras()
    {
        module->queryCameras(1);
        QTRY_VERIFY_WITH_TIMEOUT(!module->enumerating() && module->cameras().size() == 3, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(rootDataInTemporaryHome());
        // A picture file the third camera shows; removed once listed, the camera no longer opens.
        m_gonePicture = m_files.filePath(QStringLiteral("gone.png"));
        QImage picture(64, 48, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_gonePicture));
        const QString sources = QStringLiteral("Front camera@front=testsrc=size=322x241:rate=15"
                                               "|Back camera@back=testsrc2=size=160x120:rate=15"
                                               "|Gone camera=movie=%1,loop=0")
                                    .arg(m_gonePicture);
        QVERIFY(ConfigHelper::of<ConfigHelper::CameraInfoTypes>()->write(ConfigHelper::CameraInfoTypes::TestSources,
                                                                          sources));
    }
    void init()
    {
        if (!QFile::exists(m_gonePicture))
            QImage(64, 48, QImage::Format_RGB888).save(m_gonePicture);
        link = std::make_unique<SeatLinkWorker>((1u << 16) | 6u, 0);
        // A link to a central on this host that never connects: the test takes what it sends.
        link->begin(&agent, QStringLiteral("127.0.0.1"), 1, 1, 1, false, QString());
        link->outbox().open();
        module = std::make_unique<CameraSlaveModule>(link.get());
        module->setNotice(&notice);
        module->setGroupPort(GroupPort);
        module->reset(QStringLiteral("127.0.0.1"));
    }
    void cleanup()
    {
        module.reset();
        link.reset();
    }

    // 171 answers 173 with the query pending before it and lists the cameras; the list goes in
    // 175 only on the central's grant (174), at once when the list is known, else when the
    // enumeration ends. A number of 0 or less is no query.
    void queriesAndReportTurns()
    {
        Sent sent;
        module->queryCameras(0);
        module->queryCameras(quint32(-4));
        drain(sent);
        QVERIFY(sent.pending.isEmpty());
        QVERIFY(!module->enumerating());

        module->queryCameras(2);
        QVERIFY(module->enumerating());
        module->queryCameras(3); // while 2 is pending: answered with 2, no second enumeration
        module->reportCameras(); // during the enumeration: the report waits for its end
        drain(sent);
        QCOMPARE(sent.pending, (QList<quint32>{0, 2}));
        QVERIFY(sent.reports.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT((drain(sent), !sent.reports.isEmpty()), 20000);
        QCOMPARE(sent.reports.size(), 1);
        QCOMPARE(sent.reports[0].first, 3u);
        QCOMPARE(sent.reports[0].second,
                 (QStringList{"Front camera 2", "Back camera 1", "Gone camera 0"}));

        // After a new login with the list known, a query only takes the number and the grant
        // reports at once.
        module->reset(QStringLiteral("127.0.0.1"));
        module->queryCameras(4);
        QVERIFY(!module->enumerating());
        module->reportCameras();
        drain(sent);
        QCOMPARE(sent.pending.last(), 0u);
        QCOMPARE(sent.reports.size(), 2);
        QCOMPARE(sent.reports[1].first, 4u);
        QCOMPARE(sent.reports[1].second.size(), 3);
    }

    // The chosen camera streams to the central, then to the group while shared, and back; the
    // other camera comes under a new run number, and a second 177 of a run or one of the old run
    // changes nothing.
    void streamsTheChosenCamera()
    {
        StreamWatcher central(CameraSlaveModuleCentralPort);
        StreamWatcher group(GroupPort);
        QTRY_VERIFY(central.udper.unicastPort() != 0);
        QVERIFY(central.start(StreamId, GroupText));
        QVERIFY(group.start(StreamId, GroupText));
        listCameras();

        QSignalSpy started(module.get(), &CameraSlaveModule::startedChanged);
        QSignalSpy preview(module.get(), &CameraSlaveModule::receiveFrame);
        module->changeState(state(7, 1).get());
        QVERIFY(module->started());
        QCOMPARE(module->monitorIndex(), 0);
        QCOMPARE(module->monitorPostion(), 2);
        const auto request = nextRequest();
        QCOMPARE(request[0], 7u);
        QCOMPARE(request[1], quint32(module->stream().serverPort()));
        QCOMPARE(request[2], 1u);
        QCOMPARE(request[3], 2u);
        // The seat user sees the camera before the central launches the stream; aligned sizes.
        QTRY_VERIFY_WITH_TIMEOUT(!preview.isEmpty(), 10000);
        QCOMPARE(preview.last().at(0).toInt(), 320);
        QCOMPARE(preview.last().at(1).toInt(), 240);
        QCOMPARE(module->stream().config().bitrate, 113); // ceil(320 x 240 / 1024 x 1.5)
        // Its retransmission server serves the central on a budget of its own; the seats that show
        // the stream share one with any other host.
        const AdmissionPool::Preferred &centralFirst = module->stream().config().preferred;
        QVERIFY(centralFirst && centralFirst(QStringLiteral("127.0.0.1")));
        QVERIFY(!centralFirst(QStringLiteral("127.0.0.2")));

        central.stream.connectTo(QStringLiteral("127.0.0.1"), quint16(request[1]));
        module->launch(response(7, central.udper.unicastPort()).get(), QStringLiteral("127.0.0.1"));
        QVERIFY(module->isLaunched());
        // A second 177 of the run is not followed: the stream stays where the first sent it.
        module->launch(response(7, central.udper.unicastPort(), Group + 1).get(), QStringLiteral("127.0.0.1"));
        QCOMPARE(module->groupText(), GroupText);
        QTRY_VERIFY_WITH_TIMEOUT(central.pictures() >= 10, 15000);
        QCOMPARE(central.size, QSize(320, 240));
        QCOMPARE(group.pictures(), 0);

        module->changeState(state(7, 1, Group).get());
        QVERIFY(module->multicast());
        module->refreshKeyFrame(0);
        QTRY_VERIFY_WITH_TIMEOUT(group.pictures() >= 10, 15000);
        module->changeState(state(7, 1, 0).get());
        QVERIFY(!module->multicast());
        QCOMPARE(started.size(), 1); // switches are no new stream

        // The teacher chose the back camera: a new run.
        module->changeState(state(8, 2).get());
        QVERIFY(module->started());
        QCOMPARE(started.size(), 3);
        QCOMPARE(module->runNumber(), 8u);
        QCOMPARE(module->monitorPostion(), 1);
        const auto second = nextRequest();
        QCOMPARE(second[0], 8u);
        QCOMPARE(second[2], 2u);
        QCOMPARE(second[3], 1u);
        module->launch(response(7, central.udper.unicastPort()).get(), QStringLiteral("127.0.0.1"));
        QVERIFY(!module->isLaunched());
        QTRY_VERIFY_WITH_TIMEOUT(preview.last().at(0).toInt() == 160, 10000);

        module->changeState(state(8, -1).get());
        QVERIFY(!module->started());
        QCOMPARE(module->monitorIndex(), -1);
        QVERIFY(!module->stream().isStarted());
        QVERIFY(!module->nativeCamera()->started());
        QCOMPARE(module->runNumber(), 0u);
    }

    // A 172 before the camera list is known starts once the list is; a stop (or the end of the
    // login) meanwhile drops it.
    void startWaitsForTheList()
    {
        module->changeState(state(5, 2).get());
        QVERIFY(module->enumerating());
        QVERIFY(!module->started());
        QTRY_VERIFY_WITH_TIMEOUT(module->started(), 20000);
        QCOMPARE(nextRequest()[2], 2u);
        module->stop();

        CameraSlaveModule waiting(link.get());
        waiting.changeState(state(6, 1).get());
        QVERIFY(waiting.enumerating());
        waiting.changeState(state(6, -1).get());
        // The list came (the marker): nothing started, nothing was sent.
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.enumerating() && waiting.cameras().size() == 3, 20000);
        QVERIFY(!waiting.started());
        QCOMPARE(waiting.monitorIndex(), -1);
        Sent sent;
        drain(sent);
        QVERIFY(sent.requests.isEmpty());
    }

    void cameraIndexPastTheList_data()
    {
        QTest::addColumn<qint16>("camera");
        QTest::newRow("camera 9 of 3") << qint16(9);
        QTest::newRow("camera 4 of 3: one past the last") << qint16(4);
    }
    // A camera index past the list takes the last camera; state 0 is not the sender's.
    void cameraIndexPastTheList()
    {
        QFETCH(qint16, camera);
        listCameras();
        module->changeState(state(3, 0).get());
        QVERIFY(!module->started());
        module->changeState(state(3, camera).get());
        QVERIFY(module->started());
        QCOMPARE(module->monitorIndex(), 2);
        QCOMPARE(nextRequest()[2], 3u);
    }

    // A camera that does not open starts nothing, sends no 176 and tells the seat user.
    void cameraThatDoesNotOpen()
    {
        listCameras();
        QVERIFY(QFile::remove(m_gonePicture));
        QSignalSpy notices(&notice, &Notice_Floating::notify);
        module->changeState(state(5, 3).get());
        QVERIFY(!module->started());
        QCOMPARE(module->monitorIndex(), -1);
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0][1].toString().contains(QStringLiteral("Gone camera")));
        QTest::qWait(200);
        Sent sent;
        drain(sent);
        QVERIFY(sent.requests.isEmpty());
        QVERIFY(!module->stream().isStarted());
        // The next start of a camera that opens goes on as usual.
        module->changeState(state(6, 1).get());
        QVERIFY(module->started());
        QCOMPARE(nextRequest()[0], 6u);
    }

    void refusedCommands_data()
    {
        QTest::addColumn<quint16>("payloadSize");
        QTest::addColumn<float>("factor");
        QTest::addColumn<quint32>("group");
        QTest::newRow("payload size 63") << quint16(63) << 1.5f << 0u;
        QTest::newRow("factor NaN") << quint16(1022) << std::numeric_limits<float>::quiet_NaN() << 0u;
        QTest::newRow("factor 9") << quint16(1022) << 9.0f << 0u;
        QTest::newRow("unicast destination") << quint16(1022) << 1.5f << 0x0A000001u;
    }
    // What the central sends comes from the network: a 172 naming no usable stream opens nothing.
    void refusedCommands()
    {
        QFETCH(quint16, payloadSize);
        QFETCH(float, factor);
        QFETCH(quint32, group);
        listCameras();
        module->changeState(state(3, 1, group, factor, payloadSize).get());
        QVERIFY(!module->started());
        QVERIFY(!module->nativeCamera()->started());
        QCOMPARE(module->refusedCount(), 1);
    }

    void focusBeyondAnyPicture_data()
    {
        QTest::addColumn<quint32>("x");
        QTest::addColumn<quint32>("y");
        QTest::addColumn<quint32>("width");
        QTest::addColumn<quint32>("height");
        QTest::addColumn<bool>("followed");
        constexpr quint32 Limit = 1u << 16;
        QTest::newRow("every value below 65536") << Limit - 1 << Limit - 1 << Limit - 1 << Limit - 1 << true;
        QTest::newRow("x 65536") << Limit << 30u << 40u << 50u << false;
        QTest::newRow("y 65536") << 20u << Limit << 40u << 50u << false;
        QTest::newRow("width 65536") << 20u << 30u << Limit << 50u << false;
        QTest::newRow("height 65536") << 20u << 30u << 40u << Limit << false;
    }
    // The central's focus area (178) comes from the network: one reaching past any picture a
    // camera gives is not followed.
    void focusBeyondAnyPicture()
    {
        QFETCH(quint32, x);
        QFETCH(quint32, y);
        QFETCH(quint32, width);
        QFETCH(quint32, height);
        QFETCH(bool, followed);
        CameraFocusCommand focus;
        focus.x = x;
        focus.y = y;
        focus.width = width;
        focus.height = height;
        module->applyFocus(&focus);
        QCOMPARE(module->focusState(), int(followed ? CameraSlaveModule::CentralFocus : CameraSlaveModule::NoFocus));
        QCOMPARE(module->refusedCount(), followed ? 0 : 1);
    }

    // The seat user's press sets a focus area only over a shown picture and its release clears
    // only the seat's own; the central's area (178) stays until its 179.
    void focusOfBothEnds()
    {
        QSignalSpy states(module.get(), &CameraSlaveModule::focusStateChanged);
        module->focusBegin(10, 10, 100, 100);
        QCOMPARE(states.size(), 0);

        listCameras();
        QSignalSpy preview(module.get(), &CameraSlaveModule::receiveFrame);
        module->changeState(state(4, 1).get());
        QTRY_VERIFY_WITH_TIMEOUT(!preview.isEmpty(), 10000);
        // 320 x 240 shown in 640 x 480, pressed right of its centre: a 32-pixel square there; the
        // front camera's picture is shown as the camera sees it, so the camera's own area is the
        // same square.
        module->focusBegin(330, 250, 640, 480);
        QCOMPARE(module->focusState(), int(CameraSlaveModule::SeatFocus));
        QCOMPARE(QRect(module->focusX(), module->focusY(), module->focusWidth(), module->focusHeight()),
                 QRect(149, 109, 32, 32));
        QCOMPARE(module->cameraFocus(), QRect(149, 109, 32, 32));
        module->clearFocus(); // 179 ends only the central's area
        QCOMPARE(module->focusState(), int(CameraSlaveModule::SeatFocus));
        module->focusEnd();
        QCOMPARE(module->focusState(), int(CameraSlaveModule::NoFocus));

        CameraFocusCommand focus;
        focus.x = 20;
        focus.y = 30;
        focus.width = 40;
        focus.height = 50;
        module->applyFocus(&focus);
        QCOMPARE(module->focusState(), int(CameraSlaveModule::CentralFocus));
        module->focusEnd();
        QCOMPARE(module->focusState(), int(CameraSlaveModule::CentralFocus));
        module->clearFocus();
        QCOMPARE(module->focusState(), int(CameraSlaveModule::NoFocus));
        focus.x = 0xFFFFFFF0u;
        module->applyFocus(&focus);
        QCOMPARE(module->focusState(), int(CameraSlaveModule::NoFocus));
        QCOMPARE(module->refusedCount(), 1);
    }
};

QTEST_MAIN(tst_CameraSlaveModule)
#include "tst_CameraSlaveModule.moc"
