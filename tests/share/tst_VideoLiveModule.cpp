#include "share/central/VideoSyncPart.h"
#include "core/Notice_Floating.h"
#include "media/codec/Rtp_AudioEncoder.h"
#include "media/codec/Rtp_VideoEncoder.h"
#include "media/audio/AudioSpeaker.h"
#include "media/audio/VolumeControl.h"
#include "media/decode/SpeexDecoder.h"
#include "media/device/AudioOutputDevice_Provider.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "media/player/MediaPlayer.h"
#include "media/relay/P2pRtpExHandle.h"
#include "media/rtp/RtpDistributer.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "platform/ThreadPriority.h"
#include "share/central/VideoLiveModule.h"
#include "share/central/Video_PageVModel.h"
#include "share/stream/StreamBitrate.h"

#include "media/render/YUV420_Render.h"

#include "NamedThread.h"
#include "ShareCentralRig.h"
#include "ThreadNices.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QUdpSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

#include <unistd.h>

namespace {

// One command of the live video as a seat's activity box holds it.
struct Told
{
    quint32 code = 0;
    quint32 number = 0;
    quint32 value = 0; // 70: the kind
    quint16 payloadSize = 0;
    quint16 seatCount = 0;
    quint32 streamId = 0;
    quint32 group = 0;
};

// What the seat's activity box holds now, in sending order (the box keeps each command).
QList<Told> drain(CentralSeat_VModel *tile)
{
    QList<Told> out;
    while (BasicCommand *c = tile->vorelind().take()) {
        Told t;
        t.code = c->head.type;
        t.number = c->head.number;
        if (auto *live = dynamic_cast<VideoLiveCommand *>(c)) {
            t.payloadSize = live->payloadSize;
            t.seatCount = live->seatCount;
        } else if (auto *session = dynamic_cast<VideoLiveSessionCommand *>(c)) {
            t.streamId = session->streamId;
            t.group = session->groupAddress;
        } else if (auto *finish = dynamic_cast<BasicIntCommand *>(c)) {
            t.value = finish->value;
        }
        out << t;
    }
    return out;
}

constexpr quint16 GroupPort = 27441;

} // namespace

// The teacher's live video against a class session on the loopback: when the activity starts, what
// every seat is told for each file and each change of the seat choice, a file that cannot be
// opened, the still picture after the end, a new session per replay, the end of the activity and
// of the class; and the video page's road to it.
class tst_VideoLiveModule : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    QString m_largeFile; // larger than the seats' pictures

    // Sends the module's streams on the loopback, to a port of the test's own.
    static void onLoopback(VideoLiveModule &live, quint16 port)
    {
        live.setMulticastIp(QStringLiteral("127.0.0.1"));
        live.setGroupPort(port);
    }

    // Opens the file while the activity runs and waits until the session runs and the sender
    // sent pictures.
    static void playOn(VideoLiveModule &live, const QString &file)
    {
        QSignalSpy opened(&live, &VideoLiveModule::openSuccees);
        live.openFile(file);
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 15000);
        QVERIFY(live.playing());
        QTRY_VERIFY_WITH_TIMEOUT(live.sender() && live.sender()->framesSent() >= 3, 15000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath("clip.mp4");
        QProcess ffmpeg;
        // The tone wavers by 50 Hz five times a second: Speex's variable rate steps a perfectly
        // steady tone down to its lowest rate, near silence, within about a second.
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi",
                                "-i", "aevalsrc='0.3*sin(2*PI*(1000*t+1.6*sin(2*PI*5*t)))':s=48000:d=2", "-t", "2",
                                "-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", m_file});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        m_largeFile = m_dir.filePath("large.mp4");
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1600x900:rate=10", "-t", "1",
                                "-c:v", "libx264", "-g", "10", "-pix_fmt", "yuv420p", m_largeFile});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        QFile bad(m_dir.filePath("broken.mp4"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, 'x'));
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<int>("otherKind");
        QTest::addColumn<bool>("starts");
        QTest::newRow("no class") << false << 0 << false;
        QTest::newRow("another activity") << true << int(WireConst::KindScreenShare) << false;
        QTest::newRow("class, nothing else") << true << 0 << true;
    }

    // The activity starts only in a class that runs nothing else; it then tells every seat of the
    // roster (161: payload size 1022, the number of seats), and starting it again changes nothing.
    void refusals()
    {
        QFETCH(bool, session);
        QFETCH(int, otherKind);
        QFETCH(bool, starts);
        ShareCentralRig rig;
        if (session)
            QVERIFY(rig.startSession());
        if (otherKind)
            rig.seatHost.beginVorelind(otherKind);
        VideoLiveModule live(&rig.seatHost, &rig.roster);
        QSignalSpy changed(&live, &VideoLiveModule::startedChanged);
        live.begin();
        live.begin();
        QCOMPARE(live.started(), starts);
        QCOMPARE(changed.count(), starts ? 1 : 0);
        for (CentralSeat_VModel *tile : rig.tiles) {
            const QList<Told> told = drain(tile);
            QCOMPARE(told.size(), starts ? 1 : 0);
            if (starts) {
                QCOMPARE(told.first().code, quint32(WireConst::VideoLive));
                QCOMPARE(told.first().number, quint32(rig.seatHost.vorelindNumber()));
                QCOMPARE(told.first().payloadSize, quint16(1022));
                QCOMPARE(told.first().seatCount, quint16(3));
            }
        }
        if (starts)
            QCOMPARE(rig.seatHost.vorelindKind(), int(WireConst::KindVideoLive));
    }

    // A file that cannot be opened is told and starts nothing on the seats; opening a file while
    // the activity does not run plays nothing.
    void fileThatCannotBeOpened()
    {
        ShareCentralRig rig;
        QVERIFY(rig.startSession());
        VideoLiveModule live(&rig.seatHost, &rig.roster);
        live.openFile(m_file);
        QVERIFY(!live.player()->inited());
        live.begin();
        QVERIFY(live.allChildrenChecked());
        for (CentralSeat_VModel *tile : rig.tiles)
            drain(tile);
        QSignalSpy failed(&live, &VideoLiveModule::openFailed);
        live.openFile(m_dir.filePath("broken.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 15000);
        QCOMPARE(failed.first().first().toString(), m_dir.filePath("broken.mp4"));
        QVERIFY(!live.playing());
        QVERIFY(!live.sender());
        for (CentralSeat_VModel *tile : rig.tiles) {
            QVERIFY(drain(tile).isEmpty());
            QVERIFY(!tile->videoStreaming());
        }
    }

    // A session per file: the ticked seats get the stream (162), the others nothing; unticking a
    // seat tells it {0, 0} and takes it out of the relay, ticking one tells it the running stream.
    // After the end the last picture goes out once a second as a key frame; play starts a new
    // session with another stream id, after {0, 0} for the old one (the old session's server,
    // reporting late, roots no relay); the end of the activity
    // tells every seat 70 with kind 8 and frees the class.
    void sessions()
    {
        ShareCentralRig rig;
        QVERIFY(rig.startSession());
        VideoLiveModule live(&rig.seatHost, &rig.roster);
        onLoopback(live, GroupPort);
        qint64 clock = 0;
        live.setSessionClock([&clock] { return clock; });
        live.begin();
        const quint32 activity = quint32(rig.seatHost.vorelindNumber());
        CentralSeat_VModel *a = rig.tiles.at(0);
        CentralSeat_VModel *b = rig.tiles.at(1);
        CentralSeat_VModel *c = rig.tiles.at(2);
        // Every seat starts ticked; c is unticked here.
        QVERIFY(live.allChildrenChecked());
        c->setVideoStreamChecked(false);
        live.updateAllCheckStatus();
        QVERIFY(live.anyChildChecked());
        QVERIFY(!live.allChildrenChecked());
        for (CentralSeat_VModel *tile : rig.tiles)
            drain(tile);

        playOn(live, m_file);
        const quint32 first = live.streamId();
        QVERIFY(first != 0);
        QVERIFY(live.bitrate() > 0);
        for (CentralSeat_VModel *tile : {a, b}) {
            const QList<Told> told = drain(tile);
            QCOMPARE(told.size(), 1);
            QCOMPARE(told.first().code, quint32(WireConst::VideoLiveSession));
            QCOMPARE(told.first().number, activity);
            QCOMPARE(told.first().streamId, first);
            QCOMPARE(told.first().group, live.groupAddress());
            QVERIFY(tile->videoStreaming());
        }
        QVERIFY(drain(c).isEmpty());
        QTRY_VERIFY(live.serverPort() != 0);
        QTRY_VERIFY(live.relay() && live.relay()->isRunning());
        QVERIFY(live.relay()->entry(a->position().seatValue()));

        // The dialog: b unticked, c ticked.
        live.seatCheckPrepare();
        b->setVideoStreamChecked(false);
        c->setVideoStreamChecked(true);
        live.seatCheckCompleted();
        QList<Told> toB = drain(b);
        QCOMPARE(toB.size(), 1);
        QCOMPARE(toB.first().streamId, 0u);
        QCOMPARE(toB.first().group, 0u);
        QVERIFY(!b->videoStreaming());
        QVERIFY(!live.relay()->entry(b->position().seatValue()));
        QList<Told> toC = drain(c);
        QCOMPARE(toC.size(), 1);
        QCOMPARE(toC.first().streamId, first);
        QVERIFY(live.relay()->entry(c->position().seatValue()));
        QVERIFY(live.relay()->isRunning());
        // Nothing changed: nothing is told.
        drain(a);
        live.seatCheckCompleted();
        QVERIFY(drain(a).isEmpty());

        // The end of the file: the still picture goes out as a key frame at every tick.
        QTRY_VERIFY_WITH_TIMEOUT(live.refreshing(), 20000);
        const int stills = live.stillPictures();
        const int keys = live.videoEncoder()->keyFrames();
        clock += 1000;
        live.onTimeout();
        QCOMPARE(live.stillPictures(), stills + 1);
        QTRY_VERIFY(live.videoEncoder()->keyFrames() > keys);

        // Play again: a new session.
        const int firstRun = live.runNumber();
        const quint16 firstPort = live.serverPort();
        live.play();
        QVERIFY(live.playing());
        const quint32 second = live.streamId();
        QVERIFY(second != first);
        // The first session's server reports its port late: no relay is rooted at it (the new
        // session's own launch comes queued, so the new relay has not started yet).
        live.onNackLaunched(firstRun, firstPort);
        QCOMPARE(live.serverPort(), quint16(0));
        QVERIFY(live.relay());
        QVERIFY(!live.relay()->isRunning());
        QVERIFY(!live.relay()->entry(a->position().seatValue()));
        // The new session's own launch roots it.
        QTRY_VERIFY(live.serverPort() != 0);
        QTRY_VERIFY(live.relay()->isRunning());
        QVERIFY(live.relay()->entry(a->position().seatValue()));
        for (CentralSeat_VModel *tile : {a, c}) {
            const QList<Told> told = drain(tile);
            QCOMPARE(told.size(), 2);
            QCOMPARE(told.at(0).streamId, 0u);
            QCOMPARE(told.at(1).streamId, second);
            QVERIFY(told.at(1).group != 0);
        }
        QVERIFY(drain(b).isEmpty());

        live.end();
        QVERIFY(!live.started());
        QVERIFY(!live.playing());
        QCOMPARE(rig.seatHost.vorelindKind(), 0);
        for (CentralSeat_VModel *tile : rig.tiles) {
            const QList<Told> told = drain(tile);
            QVERIFY(!told.isEmpty());
            QCOMPARE(told.last().code, quint32(WireConst::VorelindFinish));
            QCOMPARE(told.last().value, quint32(WireConst::KindVideoLive));
            QVERIFY(!tile->videoStreaming());
        }
    }

    // "全选" ticks every seat (when one was not) and unticks them all the second time; an empty
    // roster ticks nothing.
    // The player hands its sound over as it writes it to its speaker, which takes the first
    // fill of its buffer at once: every 20 ms of the file must still become one sound packet that
    // the sender takes, with times that follow the file.
    void soundOfTheWholeFile()
    {
        ShareCentralRig rig;
        QVERIFY(rig.startSession());
        VideoLiveModule live(&rig.seatHost, &rig.roster);
        onLoopback(live, GroupPort + 2);
        // The private sound server's outputs (the test runs beside its own null sinks).
        AudioOutputDevice_Provider outputs;
        outputs.beginRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(outputs.inited(), 90000);
        QVERIFY(!outputs.published().isEmpty());
        live.player()->audioSpeaker()->binding(&outputs);
        live.begin();
        playOn(live, m_file);
        QVERIFY(live.soundOn());
        QVERIFY(live.audioEncoder());
        // What goes to the group at once, decoded as a seat decodes it: the tone, not silence.
        QUdpSocket group;
        QVERIFY(group.bind(QHostAddress::AnyIPv4, GroupPort + 2, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        QVERIFY(group.joinMulticastGroup(QHostAddress(live.groupText()), QNetworkInterface::interfaceFromName("lo")));
        SpeexDecoder speex;
        speex.init();
        int sounding = 0;
        int decoded = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                while (group.hasPendingDatagrams()) {
                    QByteArray b(int(group.pendingDatagramSize()), 0);
                    group.readDatagram(b.data(), b.size());
                    Speex_Rtp_Data packet;
                    if (!packet.parse(reinterpret_cast<const unsigned char *>(b.constData()), b.size()))
                        continue;
                    const int bytes = speex.decode(packet.part1(), packet.extension.length1);
                    double energy = 0;
                    for (int i = 0; i < bytes / 2; ++i)
                        energy += double(speex.output()[i]) * speex.output()[i];
                    ++decoded;
                    if (bytes > 0 && std::sqrt(energy / (bytes / 2)) > 1000)
                        ++sounding;
                }
                return live.refreshing();
            }(),
            20000);
        qInfo() << "sound packets decoded" << decoded << "sounding" << sounding;
        QVERIFY(decoded >= 10);
        QVERIFY2(sounding * 2 >= decoded, QByteArray::number(sounding));
        QTRY_COMPARE_WITH_TIMEOUT(live.sender()->audioPacketsTaken(), live.audioEncoder()->packetsMade(), 5000);
        qInfo() << "sound chunks" << live.soundChunksOffered() << "dropped" << live.soundChunksDropped() << "packets"
                << live.audioEncoder()->packetsMade() << "taken" << live.sender()->audioPacketsTaken();
        QCOMPARE(live.soundChunksDropped(), 0);
        // 2 s of sound in 20 ms packets (the last one completed with zeros).
        QVERIFY2(std::abs(live.audioEncoder()->packetsMade() - 100) <= 2,
                 QByteArray::number(live.audioEncoder()->packetsMade()));
        live.end();
        live.player()->audioSpeaker()->unbinding();
        outputs.endRefresh(true);
    }

    // A file larger than the seats' pictures is read at its own size, as the page's own play reads
    // it, and coded at the seats' size by the encoder, whose threads (its own and x264's) run below
    // the player's: on a busy PC the encoding waits, not the teacher's play.
    void largeFileIsCodedAtTheSeatsSize()
    {
        ShareCentralRig rig;
        QVERIFY(rig.startSession());
        VideoLiveModule live(&rig.seatHost, &rig.roster);
        onLoopback(live, GroupPort + 4);
        live.begin();
        const QMap<long, int> before = threadNices();
        const int base = before.value(long(gettid()));
        playOn(live, m_largeFile);
        QCOMPARE(QSize(int(live.player()->videoWidth()), int(live.player()->videoHeight())), QSize(1600, 900));
        QCOMPARE(QSize(live.videoEncoder()->outputWidth(), live.videoEncoder()->outputHeight()), QSize(1280, 720));
        QCOMPARE(live.bitrate(),
                 StreamBitrate::kbits(1280, 720, StreamBitrate::factorOf(ConfigHelper::BitrateInfoTypes::VideoLive)));
        int lowered = 0;
        int level = 0;
        for (int nice : threadsStartedSince(before, threadNices())) {
            lowered += nice == std::min(19, base + VideoLiveModule::EncoderNiceSteps) ? 1 : 0;
            level += nice == base ? 1 : 0;
        }
        QVERIFY2(lowered >= 1, QByteArray::number(lowered));
        // The player's play and read threads at least, the sender and the server.
        QVERIFY2(level >= 2, QByteArray::number(level));
        live.end();
    }

    void pageDrawingYields_data()
    {
        QTest::addColumn<bool>("cinema");
        QTest::newRow("the page's own play") << false;
        QTest::newRow("the live video") << true;
    }

    // Once the page draws a film, the windows' drawing threads (here stand-ins by their names) run
    // below the GUI thread and the players, and other threads keep their priority: on a busy PC
    // the teacher's picture waits, not the sound.
    void pageDrawingYields()
    {
        QFETCH(bool, cinema);
        const int base = ThreadPriority::currentThreadNice();
        const int lowered = std::min(19, base + Video_PageVModel::DrawingNiceSteps);
        // At the lowest priority the drawing threads would be seen lowered whether they were or not.
        if (lowered == base)
            QSKIP("the test runs at the lowest priority: no lowering could be seen");
        NamedThread drawing("QSGRenderThread");
        NamedThread rasterizer("llvmpipe-0");
        NamedThread other("MediaPlayer");
        ShareCentralRig rig;
        QVERIFY(rig.startSession());
        VideoLiveModule live(&rig.seatHost, &rig.roster);
        onLoopback(live, GroupPort + 5);
        Video_PageVModel page;
        page.setServices(&live, nullptr, nullptr);
        page.componentLoad();
        YUV420_Render render;
        page.attachRender(&render);
        if (cinema) {
            live.begin();
            playOn(live, m_file);
        } else {
            page.fileOpen(m_file);
        }
        QTRY_VERIFY_WITH_TIMEOUT(render.isRendered(), 15000);
        QCOMPARE(drawing.nice(), lowered);
        QCOMPARE(rasterizer.nice(), lowered);
        QCOMPARE(other.nice(), base);
        QCOMPARE(ThreadPriority::currentThreadNice(), base);
        if (cinema)
            live.end();
        else
            page.stop();
    }

    void selectAll()
    {
        ShareCentralRig rig;
        VideoLiveModule live(&rig.seatHost, &rig.roster);
        rig.tiles.at(0)->setVideoStreamChecked(false);
        live.updateAllCheckStatus();
        QVERIFY(!live.allChildrenChecked() && live.anyChildChecked());
        live.updateAllCheck();
        QVERIFY(live.allChildrenChecked() && live.anyChildChecked());
        for (CentralSeat_VModel *tile : rig.tiles)
            QVERIFY(tile->videoStreamChecked());
        live.updateAllCheck();
        QVERIFY(!live.allChildrenChecked() && !live.anyChildChecked());
        for (CentralSeat_VModel *tile : rig.tiles)
            QVERIFY(!tile->videoStreamChecked());

        MemberPart empty(&rig.seatHost);
        VideoLiveModule none(&rig.seatHost, &empty);
        none.updateAllCheck();
        QVERIFY(!none.allChildrenChecked() && !none.anyChildChecked());
    }

    // The end of the class ends the activity with it (70 kind 8 to the seats, the kind cleared),
    // so that the next class can start it again.
    void classEndEndsTheActivity()
    {
        ShareCentralRig rig;
        QVERIFY(rig.startSession());
        VideoLiveModule live(&rig.seatHost, &rig.roster);
        live.begin();
        QVERIFY(live.started());
        for (CentralSeat_VModel *tile : rig.tiles)
            drain(tile);
        live.sessionEnded();
        QVERIFY(!live.started());
        QCOMPARE(rig.seatHost.vorelindKind(), 0);
        for (CentralSeat_VModel *tile : rig.tiles) {
            const QList<Told> told = drain(tile);
            QCOMPARE(told.size(), 1);
            QCOMPARE(told.first().value, quint32(WireConst::KindVideoLive));
        }
        live.begin();
        QVERIFY(live.started());
    }

    void pageVolume_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("held");
        QTest::newRow("-20 dB") << -20.0 << -20.0;
        QTest::newRow("above 0") << 6.0 << 0.0;
        QTest::newRow("below -96") << -200.0 << -96.0;
        QTest::newRow("not a number") << std::nan("") << -20.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << -20.0;
    }

    // The page's volume reaches the player that plays: held to -96..0 dB, a value that is not a
    // finite number ignored (the live module's own path as well as the page's player).
    void pageVolume()
    {
        QFETCH(double, volume);
        QFETCH(double, held);
        ShareCentralRig rig;
        QVERIFY(rig.startSession());
        VideoLiveModule live(&rig.seatHost, &rig.roster);
        VideoSyncPart sync(&rig.seatHost);
        Video_PageVModel page;
        page.setServices(&live, &sync, nullptr);
        page.componentLoad();
        page.tryVolume(-20);
        page.tryVolume(volume);
        QCOMPARE(page.player()->volumeControl()->volume(), held);
        live.begin();
        QCOMPARE(page.player(), live.player());
        live.tryVolume(-20);
        page.tryVolume(volume);
        QCOMPARE(live.player()->volumeControl()->volume(), held);
    }

    // Where the page's controls go: its own player outside the activity (a file opened there plays
    // on the page only), the live module while it runs, the synchronised video while that one runs.
    // A file the page cannot open is told on the console's notices.
    void pageRoutes()
    {
        ShareCentralRig rig;
        QVERIFY(rig.startSession());
        VideoLiveModule live(&rig.seatHost, &rig.roster);
        onLoopback(live, GroupPort + 1);
        VideoSyncPart sync(&rig.seatHost);
        Notice_Floating notice;
        QSignalSpy notices(&notice, &Notice_Floating::notify);
        Video_PageVModel page;
        page.setServices(&live, &sync, &notice);
        page.componentLoad();
        QCOMPARE(page.nameFilters(), QStringList({"视频文件 (*.mp4 *.flv *.avi *.mov *.mkv)",
                                                  "音频文件 (*.mp3 *.wav *.aac)", "所有文件 (*)"}));
        rig.tiles.at(0)->setVideoStreamChecked(true);

        QSignalSpy ownOpened(&page, &Video_PageVModel::openSuccees);
        page.fileOpen(QStringLiteral("file://") + m_file);
        QTRY_COMPARE_WITH_TIMEOUT(ownOpened.count(), 1, 15000);
        QVERIFY(page.player() != live.player());
        QVERIFY(!live.playing());
        QVERIFY(drain(rig.tiles.at(0)).isEmpty());

        page.fileOpen(m_dir.filePath("broken.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 15000);
        QVERIFY(notices.first().at(1).toString().contains(QStringLiteral("broken.mp4")));

        QSignalSpy replaced(&page, &Video_PageVModel::playerChanged);
        live.begin();
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(page.player(), live.player());
        drain(rig.tiles.at(0));
        page.fileOpen(m_file);
        QTRY_VERIFY_WITH_TIMEOUT(live.playing(), 15000);
        QCOMPARE(drain(rig.tiles.at(0)).size(), 1);
        page.fileOpen(m_dir.filePath("broken.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 2, 15000);
        QVERIFY(!live.playing());

        // The synchronised video takes the controls while it runs; the live module's player keeps
        // its own state.
        QSignalSpy syncOpened(&sync, &VideoSyncPart::openSuccees);
        sync.open(m_file, 5, {});
        QTRY_COMPARE_WITH_TIMEOUT(syncOpened.count(), 1, 15000);
        QCOMPARE(sync.identity(), 5u);
        page.tryMute(true);
        QVERIFY(sync.player()->volumeControl()->mute());
        QVERIFY(!live.player()->volumeControl()->mute());
        page.pause();
        QTRY_VERIFY_WITH_TIMEOUT(sync.player()->paused(), 15000);
        sync.stop();
    }

    void seekAfterTheEnd_data()
    {
        QTest::addColumn<int>("owner"); // 0: the page's own player, 1: the live video, 2: the synchronised video
        QTest::addColumn<bool>("still");
        QTest::newRow("the page's own player: only the time moves") << 0 << false;
        QTest::newRow("the live video: only the time moves") << 1 << false;
        QTest::newRow("the synchronised video: the picture of the place") << 2 << true;
    }

    // A file played to its end through the page and moved then: only the synchronised video, whose
    // seats stand at the place, shows the picture there (its player makes it on a run of its own);
    // the page's own player and the live video's move only their time until played again.
    void seekAfterTheEnd()
    {
        QFETCH(int, owner);
        QFETCH(bool, still);
        ShareCentralRig rig;
        QVERIFY(rig.startSession());
        VideoLiveModule live(&rig.seatHost, &rig.roster);
        onLoopback(live, GroupPort + 2);
        VideoSyncPart sync(&rig.seatHost);
        Video_PageVModel page;
        page.setServices(&live, &sync, nullptr);
        page.componentLoad();
        MediaPlayer *player = nullptr;
        if (owner == 0) {
            QSignalSpy opened(&page, &Video_PageVModel::openSuccees);
            page.fileOpen(m_file);
            QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 15000);
            player = page.player();
        } else if (owner == 1) {
            live.begin();
            page.fileOpen(m_file);
            QTRY_VERIFY_WITH_TIMEOUT(live.playing(), 15000);
            player = live.player();
        } else {
            QSignalSpy opened(&sync, &VideoSyncPart::openSuccees);
            sync.open(m_file, 5, {});
            QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 15000);
            player = sync.player();
        }
        QSignalSpy finished(player, &MediaPlayer::playFinished);
        page.trySeek(1900);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QVERIFY(!player->isPlaying());

        QSignalSpy presented(player, &MediaPlayer::presented);
        page.trySeek(1000);
        QCOMPARE(player->currentTime(), qint64(1000));
        // A still is made on the player's own thread, which ends once it presented the picture.
        QVERIFY(player->wait(15000));
        QCOMPARE(presented.count(), still ? 1 : 0);
        QVERIFY(!player->isPlaying());
        live.end();
        sync.stop();
    }
};

QTEST_GUILESS_MAIN(tst_VideoLiveModule)
#include "tst_VideoLiveModule.moc"
