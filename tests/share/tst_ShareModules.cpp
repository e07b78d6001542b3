#include "NackWire.h"
#include "ShareCentralRig.h"

#include "core/ConfigHelper.h"
#include "core/Notice_Floating.h"
#include "media/nack/NackConst.h"
#include "media/nack/RtpNackHostWorker.h"
#include "media/relay/P2pRtpExHandle.h"
#include "media/rtp/FrameRateController.h"
#include "net/wire/WireConst.h"
#include "share/central/ScreenShareHelper.h"
#include "share/central/ShareCameraModule.h"
#include "share/stream/DesktopCaptureLoop.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

// The central's desktop and camera share on a class session over the loopback: what it claims,
// what every seat of the roster is told and when, key frames on the seats' wishes, and the
// bitrate the settings choose.
class tst_ShareModules : public QObject
{
    Q_OBJECT

private slots:
    void refusedWithoutASessionOrBesideAnotherActivity_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<int>("kind");
        QTest::newRow("no class session") << false << 0;
        QTest::newRow("a vote runs") << true << int(WireConst::KindVote);
        QTest::newRow("a distribution runs") << true << int(WireConst::KindFileDistribute);
    }

    void refusedWithoutASessionOrBesideAnotherActivity()
    {
        QFETCH(bool, session);
        QFETCH(int, kind);
        ShareCentralRig rig;
        if (session)
            QVERIFY(rig.startSession());
        if (kind != 0)
            rig.seatHost.beginVorelind(kind);
        QSignalSpy started(&rig.share, &ShareDesktopModule::startedChanged);
        rig.share.start();
        QVERIFY(!rig.share.started());
        QCOMPARE(started.size(), 0);
        QCOMPARE(rig.seatHost.vorelindKind(), kind);
        QVERIFY(!rig.files.uploadContext().isRestricted());
        QVERIFY(!rig.share.helper());
        QTest::qWait(0);
        QVERIFY(ShareCentralRig::drain(rig.tiles.first()).isEmpty());
    }

    // The share claims the class as activity 6 and holds the seats' uploads; once its
    // retransmission server listens every seat of the roster is told the stream (72) and enters
    // the relay plan; stopping tells each the end (70 with kind 6) under the same number and gives
    // everything back.
    void sharesWithEverySeatOfTheRoster()
    {
        ShareCentralRig rig(3);
        QVERIFY(rig.startSession());
        rig.share.start();
        QVERIFY(rig.share.started());
        QCOMPARE(rig.seatHost.vorelindKind(), int(WireConst::KindScreenShare));
        const quint32 number = quint32(rig.seatHost.vorelindNumber());
        QVERIFY(rig.files.uploadContext().isRestricted());
        ScreenShareHelper *helper = rig.share.helper();
        QVERIFY(helper);
        QTRY_VERIFY(helper->isLaunched());
        QVERIFY(helper->ssrc() != 0);
        QVERIFY(helper->relay() && helper->relay()->isRunning());
        QCOMPARE(helper->relay()->seatCount(), 3);
        const void *planner = helper->relay();
        for (CentralSeat_VModel *tile : rig.tiles) {
            QVERIFY(tile->context().isRtpExchangeOf(planner));
            const QList<BoxedCommand> sent = ShareCentralRig::drain(tile);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().code, quint32(WireConst::ScreenShare));
            QCOMPARE(sent.first().number, number);
            QCOMPARE(sent.first().ssrc, helper->ssrc());
            QCOMPARE(sent.first().payloadSize, quint16(1022));
            QCOMPARE(sent.first().group, helper->groupAddress());
            QCOMPARE(sent.first().seatCount, quint16(3));
        }
        // A random group inside the stream range, never the discovery group.
        const quint32 group = helper->groupAddress();
        QVERIFY(group >> 24 >= 224 && group >> 24 <= 238);
        QVERIFY(group != ((236u << 24) | (18u << 16) | (17u << 8) | 16u));
        QTRY_VERIFY(helper->stream().framesSent() > 0);

        rig.share.stop();
        QVERIFY(!rig.share.started());
        QCOMPARE(rig.seatHost.vorelindKind(), 0);
        QVERIFY(!rig.files.uploadContext().isRestricted());
        for (CentralSeat_VModel *tile : rig.tiles) {
            QVERIFY(!tile->context().isRtpExchangeOf(planner));
            const QList<BoxedCommand> sent = ShareCentralRig::drain(tile);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().code, quint32(WireConst::VorelindFinish));
            QCOMPARE(sent.first().number, number);
            QCOMPARE(sent.first().value, qint64(WireConst::KindScreenShare));
        }
    }

    // A share stopped before its server reported its port told the seats nothing, so it sends no
    // end either; a late report of that server changes nothing.
    void stopBeforeLaunchTellsNoSeat()
    {
        ShareCentralRig rig(2);
        QVERIFY(rig.startSession());
        rig.share.start();
        QVERIFY(rig.share.started());
        rig.share.stop();
        QTest::qWait(50);
        for (CentralSeat_VModel *tile : rig.tiles)
            QVERIFY(ShareCentralRig::drain(tile).isEmpty());
        QCOMPARE(rig.seatHost.vorelindKind(), 0);
    }

    // A sender started again under a new run number: the launch of the earlier run (its server's
    // port, reported late) tells no seat and roots no relay; the launch of its own run does.
    void launchOfAnEarlierRunStartsNothing()
    {
        ShareCentralRig rig(2);
        QVERIFY(rig.startSession());
        FrameRateController rate;
        RingQueue<RawVideoFrame> pictures(5);
        ScreenShareHelper helper(&rig.seatHost, &rate, &pictures, WireConst::MediaPayloadSize);
        const QString local = QStringLiteral("127.0.0.1");
        QVERIFY(helper.start(local, 0x5A1, rig.tiles, 0, 1.5f, 320, 240, 1));
        helper.stop();
        QVERIFY(helper.start(local, 0x5A2, rig.tiles, 0, 1.5f, 320, 240, 2));
        helper.onLaunched(1, 4000);
        QVERIFY(!helper.isLaunched());
        QVERIFY(!helper.relay());
        for (CentralSeat_VModel *tile : rig.tiles)
            QVERIFY(ShareCentralRig::drain(tile).isEmpty());
        QTRY_VERIFY(helper.isLaunched());
        QVERIFY(helper.relay() && helper.relay()->isRunning());
        for (CentralSeat_VModel *tile : rig.tiles) {
            const QList<BoxedCommand> sent = ShareCentralRig::drain(tile);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().ssrc, 0x5A2u);
        }
        helper.stop();
    }

    // A seat's wish for a key frame (102, reported by the link server) makes the encoder start
    // one with its next picture.
    void keyFrameOnASeatsWish()
    {
        ShareCentralRig rig(2);
        QVERIFY(rig.startSession());
        QTimer painting;
        QObject::connect(&painting, &QTimer::timeout, [&rig] {
            rig.screen.grey = (rig.screen.grey.load() + 7) % 200;
            rig.screen.changed = true;
        });
        painting.start(20);
        rig.share.start();
        ScreenShareHelper *helper = rig.share.helper();
        QTRY_VERIFY(helper->isLaunched());
        QTRY_VERIFY(helper->stream().framesEncoded() > 30);
        const int keyFrames = helper->stream().keyFrames();
        emit rig.seatHost.keyFrameRefreshed(quint16(0x0102));
        QTRY_COMPARE(helper->keyFrameWishes(), 1);
        QTRY_VERIFY(helper->stream().keyFrames() > keyFrames);
    }

    // A host on the LAN fills the share's retransmission server with idle connections from forty
    // addresses of its own, more than the server keeps: they push out one another, never the
    // linked seat's connection, whose requests are still answered.
    void linkedSeatIsServedThroughAnIdleFlood()
    {
        ShareCentralRig rig(1);
        rig.linkSeat(rig.tiles.first(), QStringLiteral("127.0.0.1"), 7);
        QVERIFY(rig.startSession());
        QVERIFY(rig.seatHost.isLinkedAddress(QStringLiteral("127.0.0.1")));
        rig.share.start();
        ScreenShareHelper *helper = rig.share.helper();
        QVERIFY(helper);
        QTRY_VERIFY(helper->isLaunched());
        const quint16 port = helper->stream().serverPort();
        RtpNackHostWorker *server = helper->stream().server();

        QTcpSocket seat;
        QByteArray received;
        // The next frame the server sends the seat other than a keep-alive; empty when none came.
        const auto next = [&seat, &received] {
            QByteArray frame;
            const bool ended = QTest::qWaitFor([&] {
                // What an earlier pass of the event loop already read sits in the socket's buffer.
                if (seat.bytesAvailable() == 0)
                    seat.waitForReadyRead(10);
                received += seat.readAll();
                while (const int length = NackWire::frameLength(received)) {
                    frame = received.left(length);
                    received.remove(0, length);
                    if (NackWire::typeOf(frame) != NackConst::Heartbeat)
                        return true;
                    frame.clear();
                }
                return seat.state() != QAbstractSocket::ConnectedState;
            }, 10000);
            return ended ? frame : QByteArray();
        };
        seat.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(seat.waitForConnected(3000));
        seat.write(NackWire::login());
        QCOMPARE(NackWire::typeOf(next()), quint8(NackConst::Reply));
        QTRY_COMPARE(server->channelCount(), 1);

        constexpr int Addresses = 40;
        constexpr int Flood = Addresses * NackConst::ChannelsPerAddress;
        static_assert(Flood > NackConst::MaxChannels, "the flood must reach the server's bound");
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < Flood; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(idle.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i / NackConst::ChannelsPerAddress))));
            idle.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
            QVERIFY(idle.back()->waitForConnected(3000));
        }
        const auto closed = [&idle] {
            return std::count_if(idle.begin(), idle.end(), [](const std::unique_ptr<QTcpSocket> &s) {
                s->waitForReadyRead(0);
                return s->state() == QAbstractSocket::UnconnectedState;
            });
        };
        // Every flood connection beyond the bound took the place of another flood connection.
        QVERIFY(QTest::qWaitFor([&] { return closed() >= Flood - (NackConst::MaxChannels - 1); }, 20000));
        QCOMPARE(seat.state(), QAbstractSocket::ConnectedState);

        // A frame the store holds is answered with its packet, any other with a gone notice: an
        // answer either way.
        const quint16 frame = 4321;
        seat.write(NackWire::videoAsk(frame, {1}, 1));
        const QByteArray answer = next();
        QCOMPARE(NackWire::typeOf(answer), quint8(NackConst::ReplyVideo));
        const QByteArray body = answer.mid(NackConst::HeadSize);
        const int at = answer.size() > NackConst::VideoGoneMaxFrame ? 21 : 0;
        QVERIFY(body.size() >= at + 2);
        QCOMPARE(quint16(quint8(body[at]) << 8 | quint8(body[at + 1])), frame);
        QCOMPARE(seat.state(), QAbstractSocket::ConnectedState);
    }

    void bitrateFromTheSettingsPage_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("kbits");
        QTest::newRow("high") << "1" << 150;  // 320 x 240 / 1024 x 2.0
        QTest::newRow("normal") << "0" << 113; // ceil(75 x 1.5)
        QTest::newRow("unset") << "" << 113;
    }

    void bitrateFromTheSettingsPage()
    {
        QFETCH(QString, setting);
        QFETCH(int, kbits);
        ShareCentralRig rig(1);
        if (!setting.isEmpty())
            QVERIFY(ConfigHelper::of<ConfigHelper::BitrateInfoTypes>()->write(
                ConfigHelper::BitrateInfoTypes::ScreenShare, setting, true));
        QVERIFY(rig.startSession());
        rig.share.start();
        QVERIFY(rig.share.helper());
        QCOMPARE(rig.share.helper()->bitrate(), kbits);
    }

    // A desktop that cannot be captured leaves the class as it was and tells the teacher.
    void uncapturableDesktopIsReported()
    {
        ShareCentralRig rig(1);
        QVERIFY(rig.startSession());
        Notice_Floating notice;
        QSignalSpy told(&notice, &Notice_Floating::notify);
        rig.share.setNotice(&notice);
        rig.share.setCapturerFactory([] {
            return std::make_unique<DesktopCapturer>([] { return std::unique_ptr<IScreenGrabber>(); });
        });
        rig.share.start();
        QVERIFY(!rig.share.started());
        QCOMPARE(rig.seatHost.vorelindKind(), 0);
        QVERIFY(!rig.files.uploadContext().isRestricted());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(2).toInt(), int(Notice_Floating::Error));
    }

    // The camera share runs the same helper on the pictures the camera page queues, numbered by
    // the activity it claims.
    void cameraShare()
    {
        ShareCentralRig rig(2);
        ShareCameraModule camera(&rig.seatHost, &rig.files, &rig.roster);
        camera.setMulticastIp(QStringLiteral("127.0.0.1"));
        QVERIFY(!camera.start(320, 240)); // no session
        QVERIFY(rig.startSession());
        QVERIFY(!camera.start(321, 240)); // no I420 size
        QVERIFY(camera.start(320, 240));
        QVERIFY(camera.started());
        QCOMPARE(rig.seatHost.vorelindKind(), int(WireConst::KindScreenShare));
        QCOMPARE(camera.helper()->runNumber(), rig.seatHost.vorelindNumber());
        rig.share.start(); // one activity at a time
        QVERIFY(!rig.share.started());
        auto picture = std::make_unique<RawVideoFrame>(RawVideoFrame::i420Size(320, 240));
        picture->width = 320;
        picture->height = 240;
        QVERIFY(camera.queuePicture(picture));
        QVERIFY(!picture);
        auto wrongSize = std::make_unique<RawVideoFrame>(RawVideoFrame::i420Size(160, 120));
        wrongSize->width = 160;
        wrongSize->height = 120;
        QVERIFY(!camera.queuePicture(wrongSize));
        QTRY_VERIFY(camera.helper()->isLaunched());
        QTRY_VERIFY(camera.helper()->stream().framesSent() >= 1);
        QCOMPARE(ShareCentralRig::drain(rig.tiles.first()).size(), 1);
        camera.stop();
        QCOMPARE(rig.seatHost.vorelindKind(), 0);
        QCOMPARE(ShareCentralRig::drain(rig.tiles.first()).first().code, quint32(WireConst::VorelindFinish));
        auto late = std::make_unique<RawVideoFrame>(RawVideoFrame::i420Size(320, 240));
        late->width = 320;
        late->height = 240;
        QVERIFY(!camera.queuePicture(late));
    }
};

QTEST_GUILESS_MAIN(tst_ShareModules)
#include "tst_ShareModules.moc"
