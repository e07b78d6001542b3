#include "media/nack/RtpNackLinkWorker.h"
#include "media/player/MediaPlayer.h"
#include "media/rtp/RtpDistributer.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/central/VideoLiveModule.h"
#include "share/seat/VideoLivePresentModule.h"

#include "SeatTransport.h"
#include "ShareCentralRig.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr quint16 StreamPort = 27451;
constexpr quint32 Group = (230u << 24) | (5u << 16) | (6u << 8) | 9u;

std::unique_ptr<VideoLiveSessionCommand> session(quint32 number, quint32 streamId, quint32 group)
{
    auto c = std::make_unique<VideoLiveSessionCommand>();
    c->head.type = WireConst::VideoLiveSession;
    c->head.number = number;
    c->streamId = streamId;
    c->groupAddress = group;
    return c;
}

} // namespace

// The seat's live video: which commands start and end a stream, and a real stream from the
// central's module over the loopback, joined, played and handed to the view.
class tst_VideoLivePresentModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<SeatTransport> m_seat;
    TransUdper *m_udper = nullptr;
    SeatLinkWorker *m_link = nullptr;

private slots:
    void init()
    {
        m_seat = std::make_unique<SeatTransport>(StreamPort);
        QTRY_VERIFY(m_seat->bound());
        m_udper = m_seat->udper.get();
        m_link = m_seat->link.get();
    }
    void cleanup() { m_seat.reset(); }

    void commands_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<quint32>("number");
        QTest::addColumn<quint32>("streamId");
        QTest::addColumn<quint32>("group");
        QTest::addColumn<bool>("displays");
        QTest::newRow("a stream") << true << 1022 << 7u << 41u << Group << true;
        QTest::newRow("before 161") << false << 1022 << 7u << 41u << Group << false;
        QTest::newRow("another activity") << true << 1022 << 8u << 41u << Group << false;
        QTest::newRow("stream id 0") << true << 1022 << 7u << 0u << Group << false;
        QTest::newRow("group 0") << true << 1022 << 7u << 41u << 0u << false;
        QTest::newRow("unicast group") << true << 1022 << 7u << 41u << 0x0A000001u << false;
        QTest::newRow("payload 1401") << true << 1401 << 7u << 41u << Group << false;
    }

    // A stream plays only after 161, under its activity number, with both its id and a multicast
    // group and a payload size a stream uses; {0, 0} ends it and the activity goes on.
    void commands()
    {
        QFETCH(bool, started);
        QFETCH(int, payloadSize);
        QFETCH(quint32, number);
        QFETCH(quint32, streamId);
        QFETCH(quint32, group);
        QFETCH(bool, displays);
        VideoLivePresentModule live(m_link, m_udper);
        QSignalSpy displayed(&live, &VideoLivePresentModule::displayedChanged);
        if (started)
            live.start(7, quint16(payloadSize), 3);
        live.launchSession(session(number, streamId, group).get());
        QCOMPARE(live.displayed(), displays);
        QCOMPARE(displayed.count(), displays ? 1 : 0);
        // The receiver's thread serves group requests in their order: once a probe asked for after
        // the stream is joined, the stream's group is joined too, or was never asked for.
        m_udper->joinGroup(QStringLiteral("230.5.6.10"));
        QTRY_VERIFY(m_udper->joinedGroups().contains(QStringLiteral("230.5.6.10")));
        QCOMPARE(m_udper->joinedGroups().contains(QStringLiteral("230.5.6.9")), displays);
        m_udper->leaveGroup(QStringLiteral("230.5.6.10"));
        QCOMPARE(live.rtpPlayer()->started(), displays);
        if (!displays)
            return;
        // A second stream while one plays is ignored; the end frees the stream, not the activity.
        live.launchSession(session(7, 42, Group + 1).get());
        QCOMPARE(live.streamId(), 41u);
        live.launchSession(session(7, 0, 0).get());
        QVERIFY(!live.displayed());
        QVERIFY(live.started());
        QVERIFY(!live.rtpPlayer()->started());
        QTRY_VERIFY(!m_udper->joinedGroups().contains(QStringLiteral("230.5.6.9")));
        live.stop();
        QVERIFY(!live.started());
    }

    // A retransmission peer named while no stream plays changes nothing; while one plays the link
    // goes to it.
    void peer()
    {
        VideoLivePresentModule live(m_link, m_udper);
        RtpPeerCommand peer;
        peer.port = 4000;
        peer.address.setText(QStringLiteral("127.0.0.1"));
        live.assignPeer(&peer);
        live.start(7, 1022, 3);
        live.assignPeer(&peer);
        QVERIFY(!live.displayed());
        live.launchSession(session(7, 41, Group).get());
        live.assignPeer(&peer);
        QVERIFY(live.stream().receiver().link());
        QTRY_COMPARE(live.stream().receiver().link()->currentPort(), quint16(4000));
    }

    void peerWhilePlaying_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("taken");
        QTest::newRow("activity started, no stream yet") << "started" << false;
        QTest::newRow("while a stream plays") << "playing" << true;
        QTest::newRow("after the stream's end") << "ended" << false;
        QTest::newRow("after the activity's stop") << "stopped" << false;
    }

    // The link hands a repair peer (103) on its own thread to the stream modules in turn, until
    // one takes it: the live video takes it only while its stream plays, else the next module (the
    // share presenter's) gets it.
    void peerWhilePlaying()
    {
        QFETCH(QString, when);
        QFETCH(bool, taken);
        QVERIFY(m_seat->logIn());
        VideoLivePresentModule live(m_link, m_udper);
        live.start(7, 1022, 3);
        if (when != "started")
            live.launchSession(session(7, 41, Group).get());
        if (when == "ended")
            live.launchSession(session(7, 0, 0).get());
        if (when == "stopped")
            live.stop();
        QCOMPARE(live.displayed(), when == "playing");
        QCOMPARE(m_seat->peerPassedOn(4000), taken ? 0 : 1);
    }

    // The central's module plays a file to this seat over the loopback: the seat joins the group
    // the central names, its view gets the file's pictures (each kept until the next), and the
    // end of the session and of the activity stop it.
    void playsTheCentralsStream()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("clip.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "3",
                                "-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p", file});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);

        ShareCentralRig rig(1);
        QVERIFY(rig.startSession());
        VideoLiveModule central(&rig.seatHost, &rig.roster);
        central.setMulticastIp(QStringLiteral("127.0.0.1"));
        central.setGroupPort(StreamPort);
        CentralSeat_VModel *tile = rig.tiles.first();
        tile->setVideoStreamChecked(true);
        central.begin();

        VideoLivePresentModule live(m_link, m_udper);
        int shown = 0;
        QSize size;
        QObject::connect(&live, &VideoLivePresentModule::receiveFrame,
                         [&](int width, int height, const QByteArray &) {
                             size = QSize(width, height);
                             ++shown;
                         });
        // The seat handles what its activity box would carry to it (the box keeps each command).
        auto deliver = [&] {
            while (BasicCommand *c = tile->vorelind().take()) {
                if (auto *start = dynamic_cast<VideoLiveCommand *>(c))
                    live.start(start->head.number, start->payloadSize, start->seatCount);
                else if (auto *s = dynamic_cast<VideoLiveSessionCommand *>(c))
                    live.launchSession(s);
            }
        };
        deliver();
        QVERIFY(live.started());
        central.openFile(file);
        QTRY_VERIFY_WITH_TIMEOUT(central.playing(), 15000);
        deliver();
        QVERIFY(live.displayed());
        QCOMPARE(live.streamId(), central.streamId());
        QTRY_VERIFY(m_udper->joinedGroups().contains(central.groupText()));
        QTRY_VERIFY_WITH_TIMEOUT(shown >= 10, 20000);
        QCOMPARE(size, QSize(320, 240));
        QTRY_VERIFY(live.stream().serverPort() != 0);

        tile->setVideoStreamChecked(false);
        central.seatCheckCompleted();
        deliver();
        QVERIFY(!live.displayed());
        const int shownAtEnd = shown;
        QVERIFY(central.sender()->framesSent() > 0);
        const int sent = central.sender()->framesSent();
        QTRY_VERIFY_WITH_TIMEOUT(central.sender()->framesSent() >= sent + 3 || !central.player()->isPlaying(), 10000);
        QCOMPARE(shown, shownAtEnd);
        central.end();
        live.stop();
        QVERIFY(!live.started());
    }
};

QTEST_GUILESS_MAIN(tst_VideoLivePresentModule)
#include "tst_VideoLivePresentModule.moc"
