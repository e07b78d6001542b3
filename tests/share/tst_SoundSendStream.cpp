#include "media/audio/AudioSpeaker.h"
#include "media/codec/RawVideoFrame.h"
#include "media/codec/Rtp_AudioEncoder.h"
#include "media/device/AudioOutputDevice_Provider.h"
#include "media/rtp/FrameRateController.h"
#include "media/rtp/RtpDistributer.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "media/rtp/StockReader.h"
#include "media/stream/RtpPlayer.h"
#include "net/base/WorkSignal.h"
#include "net/udp/TransUdper.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/seat/VideoLivePresentModule.h"
#include "share/stream/SoundSendStream.h"
#include "share/stream/VideoSendStream.h"

#include "SeatTransport.h"
#include "SolidPicture.h"

#include <QElapsedTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

constexpr quint16 SoundSendStreamPort = 27483;
constexpr quint32 SoundSendStreamGroup = (231u << 24) | (7u << 16) | (3u << 8) | 5u;
constexpr int SoundSendStreamRate = 48000;

// `ms` of a 1 kHz tone at 48 kHz mono 16-bit from `fromMs` on, wavering by 50 Hz five times a
// second (Speex's variable rate keeps such a tone; a steady one it steps down to near silence).
QByteArray wavering(int fromMs, int ms)
{
    const int first = fromMs * SoundSendStreamRate / 1000;
    const int count = ms * SoundSendStreamRate / 1000;
    QByteArray bytes(count * 2, 0);
    auto *samples = reinterpret_cast<qint16 *>(bytes.data());
    for (int i = 0; i < count; ++i) {
        const double t = double(first + i) / SoundSendStreamRate;
        samples[i] = qint16(9000 * std::sin(2 * M_PI * (1000.0 * t + 1.6 * std::sin(2 * M_PI * 5.0 * t))));
    }
    return bytes;
}

// The sending end as the live video builds it: the sound beside a picture stream, to `destination`.
struct SoundSender
{
    FrameRateController rate;
    RingQueue<RawVideoFrame> pictures{5};
    VideoSendStream stream;
    SoundSendStream sound;

    ~SoundSender() { stream.stop(); }
    bool start(quint32 ssrc, bool withPictures, const QString &destination, quint16 port)
    {
        if (!sound.start(SoundSendStreamRate, 1, 1, stream.signal()))
            return false;
        VideoSendStream::Config config;
        config.rawRing = &pictures;
        config.rate = &rate;
        config.ssrc = ssrc;
        config.width = 64;
        config.height = 48;
        config.bitrate = withPictures ? 100 : 0;
        config.bindAddress = QStringLiteral("127.0.0.1");
        config.destination = destination;
        config.destinationPort = port;
        config.sound = &sound;
        return stream.start(config);
    }
    // The player's slices of 10 ms, from `fromMs` for `ms`.
    void offer(int fromMs, int ms)
    {
        for (int at = fromMs; at < fromMs + ms; at += 10) {
            const QByteArray slice = wavering(at, 10);
            QVERIFY(sound.offer(reinterpret_cast<const unsigned char *>(slice.constData()), slice.size(), at));
        }
    }
    void offerPicture()
    {
        const QByteArray grey = solidPicture(64, 48, 128, 128, 128);
        auto *picture = new RawVideoFrame(grey.size());
        std::memcpy(picture->data, grey.constData(), size_t(grey.size()));
        picture->width = 64;
        picture->height = 48;
        QVERIFY(pictures.push(picture));
        stream.signal()->notify();
    }
};

struct SoundDatagram
{
    QByteArray bytes;
    int payloadType() const { return quint8(bytes[1]) & 0x7F; }
    quint16 sequence() const { return quint16(quint8(bytes[2]) << 8 | quint8(bytes[3])); }
    quint32 timestamp() const { return qFromBigEndian<quint32>(bytes.constData() + 4); }
    quint32 ssrc() const { return qFromBigEndian<quint32>(bytes.constData() + 8); }
};

} // namespace

// The sound beside a picture stream: what goes out, and a seat's live view playing it.
class tst_SoundSendStream : public QObject
{
    Q_OBJECT

private slots:
    void goesOutBesideThePictures_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::newRow("sound only (a file without a picture)") << false;
        QTest::newRow("sound and pictures") << true;
    }

    // Every 20 ms of sound goes out at once as one packet of the stream's SSRC, numbered on and
    // timed as it was offered, and stays in the sound's store for the stream's repairs; the
    // pictures of the same stream carry the same SSRC.
    void goesOutBesideThePictures()
    {
        QFETCH(bool, pictures);
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
        SoundSender sender;
        QVERIFY(sender.start(0x5A5A, pictures, QStringLiteral("127.0.0.1"), receiver.localPort()));
        QCOMPARE(sender.stream.encoder() != nullptr, pictures);
        if (pictures)
            sender.offerPicture();
        sender.offer(3000, 200);
        sender.sound.endStretch(); // the last frame goes out completed with silence

        QList<SoundDatagram> sound;
        int pictureDatagrams = 0;
        int strangers = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                while (receiver.hasPendingDatagrams()) {
                    QByteArray b(int(receiver.pendingDatagramSize()), 0);
                    receiver.readDatagram(b.data(), b.size());
                    const SoundDatagram d{b};
                    if (d.ssrc() != 0x5A5Au)
                        ++strangers;
                    else if (d.payloadType() == 98)
                        sound << d;
                    else
                        ++pictureDatagrams;
                }
                return sound.size() >= 10 && (!pictures || pictureDatagrams > 0);
            }(),
            10000);
        QCOMPARE(strangers, 0);
        QCOMPARE(sound.size(), 10);
        StockReader *reader = sender.sound.store()->openReader();
        QVERIFY(reader);
        for (int i = 0; i < sound.size(); ++i) {
            QCOMPARE(sound.at(i).sequence(), quint16(sound.first().sequence() + i));
            QCOMPARE(sound.at(i).timestamp(), quint32((3000 + 20 * i) * 90));
            const Speex_Rtp_Data *kept = nullptr;
            QCOMPARE(sender.sound.store()->readPacket(sound.at(i).sequence(), reader, kept), 1);
        }
        sender.sound.store()->closeReader(reader);
        QCOMPARE(sender.stream.sender()->audioPacketsSent(), 10);
        // The stream stops the sound it carries, after its sender and server.
        sender.stream.stop();
        QVERIFY(!sender.sound.isStarted());
    }

    void handingOverWakesTheEncoder_data()
    {
        QTest::addColumn<bool>("endOfStretch");
        QTest::newRow("a slice of sound") << false;
        QTest::newRow("the end of a stretch") << true;
    }

    // What the player hands over wakes the encoder through the stream's signal: its sleep is
    // bounded by a second only as a safety net, so a sound-only or still stream that waited for
    // the bound would fall a second behind at every wake. The signal is looked at before the
    // encoder runs, so nothing but the hand-over can have moved it.
    void handingOverWakesTheEncoder()
    {
        QFETCH(bool, endOfStretch);
        WorkSignal signal;
        SoundSendStream sound;
        QVERIFY(sound.start(SoundSendStreamRate, 1, 1, &signal));
        const QByteArray slice = wavering(0, 100);
        std::uint64_t seen = signal.generation();
        QVERIFY(sound.offer(reinterpret_cast<const unsigned char *>(slice.constData()), slice.size(), 0));
        QVERIFY(signal.generation() > seen);
        if (endOfStretch) {
            seen = signal.generation();
            sound.endStretch();
            QVERIFY(signal.generation() > seen);
        }
        // Launched, the encoder turns the slice into a packet.
        sound.launch(0x5151);
        QTRY_VERIFY(!sound.packets()->isEmpty());
        sound.stop();
    }

    // A seat's live view joins the stream from its start on a clean link, before any repair link
    // is up, and plays the sound whole: what its player wrote follows on without a hole and holds
    // all of the sound. Measured on what the player wrote, not on the speaker's real-time state.
    void seatPlaysTheSoundWhole()
    {
        constexpr int ToneMs = 2000;
        constexpr int FirstMs = 40000;
        // The private sound server's outputs (the test runs beside its own null sinks).
        AudioOutputDevice_Provider outputs;
        outputs.beginRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(outputs.inited(), 90000);
        QVERIFY(!outputs.published().isEmpty());
        SeatTransport seat(SoundSendStreamPort);
        QTRY_VERIFY(seat.bound());
        VideoLivePresentModule live(seat.link.get(), seat.udper.get());
        live.rtpPlayer()->audioSpeaker()->binding(&outputs);
        live.start(7, 1022, 1);
        VideoLiveSessionCommand session;
        session.head.type = WireConst::VideoLiveSession;
        session.head.number = 7;
        session.streamId = 0x7007;
        session.groupAddress = SoundSendStreamGroup;
        live.launchSession(&session);
        QVERIFY(live.displayed());
        QVERIFY(live.soundOn());
        QTRY_VERIFY(seat.udper->joinedGroups().contains(QStringLiteral("231.7.3.5")));

        SoundSender sender;
        QVERIFY(sender.start(0x7007, false, QStringLiteral("231.7.3.5"), SoundSendStreamPort));
        // Offered as a playing file hands it over: what is due by the clock, 10 ms at a time.
        QElapsedTimer clock;
        clock.start();
        for (int offered = 0; offered < ToneMs;) {
            const int due = std::min<int>(ToneMs, int(clock.elapsed()) / 10 * 10 + 10);
            if (due > offered) {
                sender.offer(FirstMs + offered, due - offered);
                offered = due;
            }
            QTest::qWait(5);
        }
        sender.sound.endStretch();
        QTRY_COMPARE_WITH_TIMEOUT(sender.stream.sender()->audioPacketsTaken(), ToneMs / 20, 10000);

        // Until all of it was written, or a hole shows.
        RtpPlayer *player = live.rtpPlayer();
        QTRY_VERIFY_WITH_TIMEOUT(
            [player] {
                const RtpPlayer::SoundCounts counts = player->soundCounts();
                return counts.writtenMs >= ToneMs - 20 || counts.jumps > 0 || counts.gaps > 0;
            }(),
            20000);
        const RtpPlayer::SoundCounts counts = player->soundCounts();
        qInfo() << "written" << counts.writtenMs << "ms, gaps" << counts.gaps << "jumps" << counts.jumps
                << "underruns" << counts.underruns << "later" << counts.laterUnderruns << "longest dry"
                << counts.longestDryMs;
        QCOMPARE(counts.jumps, 0);
        QCOMPARE(counts.gaps, 0);
        QVERIFY2(counts.writtenMs <= ToneMs + 20, qPrintable(QString::number(counts.writtenMs)));
        live.stop();
        live.rtpPlayer()->audioSpeaker()->unbinding();
        outputs.endRefresh(true);
    }
};

QTEST_GUILESS_MAIN(tst_SoundSendStream)
#include "tst_SoundSendStream.moc"
