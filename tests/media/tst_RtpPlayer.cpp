#include "media/audio/AudioSpeaker.h"
#include "media/codec/PcmChunk.h"
#include "media/codec/Rtp_AudioEncoder.h"
#include "media/device/AudioOutputDevice_Provider.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "media/stream/RtpPlayer.h"

#include "EncodedStream.h"
#include "SinkRecorder.h"
#include "SteppedPlayerClock.h"
#include "WrittenSound.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int ToneMs = 2000;
// The player counts a pause of the received sound this long or longer as a wait.
constexpr qint64 PlayerSoundWaitMs = 60;

// Speex packets of a 1 kHz tone, as the sender makes them: 48 kHz mono chunks of 100 ms through the
// audio encoder, starting at firstMs. The tone wavers by 50 Hz five times a second: the speech
// codec's variable rate steps a perfectly steady tone down to its lowest rate after about a second,
// which no longer carries the pitch, while a wavering one keeps a rate that does.
std::vector<std::unique_ptr<Speex_Rtp_Data>> tonePackets(double firstMs, int toneMs = ToneMs)
{
    RingQueue<PcmChunk> input(64);
    RtpAudioRing output(512);
    Rtp_AudioEncoder encoder;
    encoder.setQueues(&input, &output);
    std::vector<std::unique_ptr<Speex_Rtp_Data>> packets;
    if (!encoder.start(48000, 1, 1))
        return packets;
    encoder.launch(0x2468, false);
    constexpr int ChunkSamples = 4800;
    for (int c = 0; c < toneMs / 100; ++c) {
        auto *chunk = new PcmChunk(ChunkSamples * 2);
        chunk->pts = firstMs + c * 100;
        chunk->duration = 100;
        chunk->samples = ChunkSamples;
        auto *samples = reinterpret_cast<qint16 *>(chunk->data);
        for (int i = 0; i < ChunkSamples; ++i) {
            const double t = (c * ChunkSamples + i) / 48000.0;
            samples[i] = qint16(12000 * std::sin(2 * M_PI * 1000.0 * t + 10.0 * std::sin(2 * M_PI * 5.0 * t)));
        }
        input.push(chunk);
        while (encoder.encodeStep()) {
        }
        while (Speex_Rtp_Data *p = output.pop())
            packets.emplace_back(p);
    }
    input.push(new PcmChunk); // the end of the stretch sends what is held back
    while (encoder.encodeStep()) {
    }
    while (Speex_Rtp_Data *p = output.pop())
        packets.emplace_back(p);
    encoder.stop();
    return packets;
}

// The first picture of a short stream (a key frame) as the receive path hands it on, due at atMs.
std::unique_ptr<MediaFrame> keyPicture(qint64 atMs)
{
    qint64 now = 0;
    Rtp_VideoStock stock(false, [&now] { return now; });
    std::unique_ptr<MediaFrame> unit;
    if (!stock.start(RtpConst::PayloadSize, RtpConst::StockPermits, 1, RtpConst::StockTimeout1,
                     RtpConst::StockTimeout2, RtpConst::ReceiverDepth))
        return unit;
    for (const auto &packet : EncodedStream::get().video) {
        H264_Rtp_Data *copy = copyOf(*packet);
        if (stock.write(copy) != 0)
            delete copy;
    }
    for (int turn = 0; turn < 100 && !unit; ++turn, now += 20) {
        while (stock.decodeStep(false)) {
        }
        FrameReadInfo info;
        while (!unit && stock.readFrame(unit, info)) {
        }
    }
    if (unit)
        unit->time = atMs;
    return unit;
}

// The pictures of a stream of count frames as the receive path hands them on, one every 40 ms from
// firstMs.
std::vector<std::unique_ptr<MediaFrame>> rtpPlayerPictureUnits(int count, qint64 firstMs)
{
    const EncodedStream stream = EncodedStream::make(count);
    qint64 now = 0;
    Rtp_VideoStock stock(false, [&now] { return now; });
    std::vector<std::unique_ptr<MediaFrame>> units;
    if (!stock.start(RtpConst::PayloadSize, RtpConst::StockPermits, 1, RtpConst::StockTimeout1,
                     RtpConst::StockTimeout2, RtpConst::ReceiverDepth))
        return units;
    for (const auto &packet : stream.video) {
        H264_Rtp_Data *copy = copyOf(*packet);
        int result = stock.write(copy);
        if (result > 0)
            result = stock.expand(result) ? stock.write(copy) : -1;
        if (result != 0)
            delete copy;
    }
    for (int turn = 0; turn < 20 * count && int(units.size()) < count; ++turn, now += 20) {
        while (stock.decodeStep(false)) {
        }
        std::unique_ptr<MediaFrame> unit;
        FrameReadInfo info;
        while (stock.readFrame(unit, info)) {
            if (!unit)
                continue;
            unit->time = firstMs + 40 * qint64(units.size());
            units.push_back(std::move(unit));
        }
    }
    return units;
}

// When the store hands packet k out, ms after the first, on a link that loses two packets of every
// three: every third one comes at once, the others when their repair comes, repairMs after they
// were due; the store hands them out in order, so a packet also waits for every one before it.
// repairMs turns to slowRepairMs for the packets from slowFromMs on: a repair that suddenly takes
// longer, as on a loaded host.
std::vector<qint64> handOutTimes(int count, int repairMs, int slowRepairMs, int slowFromMs)
{
    std::vector<qint64> times;
    qint64 latest = 0;
    for (int k = 0; k < count; ++k) {
        const qint64 due = 20 * k;
        const int repair = due >= slowFromMs ? slowRepairMs : repairMs;
        latest = std::max(latest, k % 3 == 0 ? due : due + repair);
        times.push_back(latest);
    }
    return times;
}

qint64 steadyUs(std::chrono::steady_clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
}

// A block the player wrote to its speaker: when (steady clock), what the speaker held after it, and
// where on the media timeline its sound ends.
struct SpeakerWrite
{
    qint64 atUs;
    qint64 bufferedUs;
    double endMs;
};

// The longest time the speaker stood dry while the sound that ended it had not yet been due to
// reach the player (dueUs: when packet k of 20 ms from firstMs was due by the fixture's schedule;
// a block needs the packet that holds its end). A starved process runs dry too, but with that
// sound long handed over: its spells count nothing here, while a player that starts its sound
// without lead enough for a late repair runs dry until the repair comes, and those spells count
// whole.
qint64 longestDryForWantOfSound(const std::vector<SpeakerWrite> &writes, const std::vector<qint64> &dueUs,
                                double firstMs)
{
    qint64 longest = 0;
    for (size_t i = 1; i < writes.size(); ++i) {
        // What the speaker held after the write before played out by then.
        const qint64 dryFromUs = writes[i - 1].atUs + std::max<qint64>(writes[i - 1].bufferedUs, 0);
        if (writes[i].atUs <= dryFromUs)
            continue;
        const auto k = qint64(std::floor((writes[i].endMs - firstMs) / 20.0));
        if (k < 0 || k >= qint64(dueUs.size()) || dueUs[size_t(k)] == 0)
            continue;
        const qint64 want = std::min(writes[i].atUs, dueUs[size_t(k)]) - dryFromUs;
        longest = std::max(longest, want);
    }
    return longest;
}

// The longest the ring could have stood empty between two packets, by when the feeder pushed
// them (pushedUs, 0: never pushed): up to a push from the push before, and before the second from
// when the feeder last saw the first still in the ring (firstStillThereUs, 0: never looked).
qint64 longestPauseUs(const std::vector<qint64> &pushedUs, qint64 firstStillThereUs)
{
    qint64 longest = 0;
    for (size_t k = 1; k < pushedUs.size() && pushedUs[k] > 0; ++k) {
        const qint64 from = k == 1 && firstStillThereUs > 0 ? firstStillThereUs : pushedUs[k - 1];
        longest = std::max(longest, pushedUs[k] - from);
    }
    return longest;
}

} // namespace

// The sound path of the stream player: received Speex packets are decoded, resampled to the
// speaker's format and played once the clock has started from the sound alone.
class tst_RtpPlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AudioOutputDevice_Provider> m_provider;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_provider = std::make_unique<AudioOutputDevice_Provider>();
        m_provider->beginRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(m_provider->inited(), 90000);
        QVERIFY(!m_provider->published().isEmpty());
    }

    void cleanupTestCase()
    {
        if (m_provider)
            m_provider->endRefresh(true);
    }

    void playsReceivedSound_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("isFloat");
        // A picture with the sound: the clock starts as soon as both are there, as in a live video.
        QTest::addColumn<bool>("picture");
        // 0: every packet is there at once; otherwise the repair of two packets of three takes this
        // long, 20 ms for the first second.
        QTest::addColumn<int>("slowRepairMs");
        QTest::newRow("48 kHz mono s16") << 48000 << 1 << false << false << 0;
        QTest::newRow("44.1 kHz stereo float") << 44100 << 2 << true << false << 0;
        QTest::newRow("picture, repairs slow down to 400 ms") << 48000 << 1 << false << true << 400;
    }

    void playsReceivedSound()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, isFloat);
        QFETCH(bool, picture);
        QFETCH(int, slowRepairMs);

        // The receive path: packets go through the store, which hands them out in order.
        qint64 now = 0;
        Rtp_AudioStock stock(false, [&now] { return now; });
        QVERIFY(stock.start(RtpConst::StockPermits, 1, RtpConst::StockTimeout1, RtpConst::StockTimeout2,
                            RtpConst::ReceiverDepth));
        constexpr qint64 FirstMs = 5000;
        const auto sent = tonePackets(FirstMs);
        QVERIFY2(int(sent.size()) >= ToneMs / 20, qPrintable(QString::number(sent.size())));
        std::vector<std::unique_ptr<Speex_Rtp_Data>> handed;
        int handedOut = 0;
        for (const auto &packet : sent) {
            auto *copy = new Speex_Rtp_Data;
            QVERIFY(copy->parse(packet->buffer, packet->bufferSize));
            if (stock.write(copy) != 0)
                delete copy;
        }
        for (int turn = 0; turn < 1000 && handedOut < int(sent.size()); ++turn) {
            while (stock.decodeStep(false)) {
            }
            std::unique_ptr<Speex_Rtp_Data> frame;
            while (stock.readFrame(frame)) {
                if (frame) {
                    handed.push_back(std::move(frame));
                    ++handedOut;
                }
            }
            now += 20;
        }
        QCOMPARE(handedOut, int(sent.size()));

        SinkRecorder recorder(m_dir.filePath(QString("rtp-%1-%2-%3.wav").arg(rate).arg(channels).arg(slowRepairMs)));
        QVERIFY(recorder.start());

        RingQueue<MediaFrame> pictures(4);
        if (picture) {
            std::unique_ptr<MediaFrame> unit = keyPicture(FirstMs);
            QVERIFY(unit);
            QVERIFY(pictures.push(unit.release()));
        }

        // The receive chain's ring, filled by its own thread as the store hands the packets out.
        RingQueue<Speex_Rtp_Data> ring(256);
        const std::vector<qint64> at = slowRepairMs > 0 ? handOutTimes(handedOut, 20, slowRepairMs, 1000)
                                                        : std::vector<qint64>(size_t(handedOut), 0);
        std::atomic<bool> feeding{true};
        std::atomic<int> fed{0};
        // When each packet was due to reach the ring by the fixture's schedule (the feeder writes
        // an entry before counting the packet fed).
        std::vector<qint64> dueUs(handed.size(), 0);
        // When each packet really reached the ring, and for the first, when the feeder last saw it
        // still there: the ring stood empty no longer than from then to the next push. A starved
        // feeder pushes late and the player really waits; the schedule cannot tell.
        std::vector<qint64> pushedUs(handed.size(), 0);
        qint64 firstStillThereUs = 0;
        std::thread feeder([&] {
            // The times count from when the player took the first packet: its speaker is open then.
            // The feeder sees that only at its next look, which a busy machine may put off for long:
            // they count from the last moment the packet was known to be still there (the last look
            // that found it, or its push), the earliest the player can have taken it. Counted from
            // the look that found it gone, the whole schedule, pushes and due times, would run that
            // much behind the player's own start, and the player would run dry waiting for packets
            // the fixture was late with.
            auto begin = std::chrono::steady_clock::now();
            auto firstStillThere = begin;
            for (size_t k = 0; k < handed.size() && feeding.load(); ++k) {
                if (k == 1) {
                    for (;;) {
                        const auto looked = std::chrono::steady_clock::now();
                        if (ring.isEmpty() || !feeding.load())
                            break;
                        firstStillThere = looked;
                        firstStillThereUs = steadyUs(looked);
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    begin = firstStillThere;
                }
                dueUs[k] = steadyUs(begin + std::chrono::milliseconds(at[k]));
                std::this_thread::sleep_until(begin + std::chrono::milliseconds(at[k]));
                if (k == 0)
                    firstStillThere = std::chrono::steady_clock::now();
                while (!ring.push(handed[k].get()) && feeding.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                pushedUs[k] = steadyUs(std::chrono::steady_clock::now());
                if (feeding.load()) {
                    handed[k].release();
                    ++fed;
                }
            }
        });
        struct Join
        {
            std::atomic<bool> &feeding;
            std::thread &feeder;
            ~Join()
            {
                feeding = false;
                feeder.join();
            }
        } join{feeding, feeder};

        const auto ownedPlayer = std::make_unique<RtpPlayer>();
        RtpPlayer &player = *ownedPlayer;
        AudioSpeaker *speaker = player.audioSpeaker();
        speaker->binding(m_provider.get());
        QVERIFY(speaker->open(0, rate, channels, isFloat, 20));
        WrittenSound written(speaker->sampleRate(), speaker->channelCount(), speaker->sampleFormatIsFloat());
        std::mutex writesMutex; // guards writes, which the player's thread fills
        std::vector<SpeakerWrite> writes;
        player.setSoundTap([&](const unsigned char *data, int length, double ptsMs) {
            written.add(data, length, std::llround(ptsMs));
            const int frameBytes = speaker->channelCount() * (speaker->sampleFormatIsFloat() ? 4 : 2);
            const double durationMs = double(length / frameBytes) * 1000.0 / speaker->sampleRate();
            const SpeakerWrite write{steadyUs(std::chrono::steady_clock::now()), speaker->bufferedUSecs(),
                                     ptsMs + durationMs};
            std::lock_guard<std::mutex> lock(writesMutex);
            writes.push_back(write);
        });
        player.setSources(picture ? &pictures : nullptr, nullptr, &ring, &stock, speaker->channelCount(),
                          speaker->sampleRate(), speaker->sampleFormatIsFloat() ? 3 : 1);
        // Each packet wakes the decoding, each chunk the playing: a missed wake would stall the
        // sound for an hour.
        player.setIdleBound(std::chrono::hours(1));
        player.start(false);
        QVERIFY(player.started());
        QTRY_VERIFY_WITH_TIMEOUT(fed.load() == handedOut && ring.isEmpty(), 20000);
        QTest::qWait(ToneMs + 800 + RtpConst::ReceiverDepth);
        player.stop();
        QVERIFY(!player.started());
        const RtpPlayer::SoundCounts counts = player.soundCounts();
        qInfo() << "underruns" << counts.underruns << "longest dry" << counts.longestDryMs << "waits" << counts.waits
                << "longest wait" << counts.longestWaitMs << "jumps" << counts.jumps;
        // The fixture's pauses reached the player, in order; whether the speaker ran dry is told by
        // the blocks written below. Without slow repairs the sound pauses only when the feeder
        // was held up between two pushes as long as the player's wait: then nothing is expected.
        const qint64 longestPauseMs = longestPauseUs(pushedUs, firstStillThereUs) / 1000;
        qInfo() << "longest pause between pushes" << longestPauseMs << "ms";
        if (slowRepairMs > 0)
            QVERIFY2(counts.waits > 0, "the slow repairs paused the sound, yet no wait was counted");
        else if (longestPauseMs < PlayerSoundWaitMs)
            QCOMPARE(counts.waits, 0);
        QCOMPARE(counts.jumps, 0);

        // All of the tone is written, at its pitch, without a hole in its samples or its times.
        const QJsonObject summary =
            written.summarise(m_dir.filePath(QString("written-%1-%2-%3.wav").arg(rate).arg(channels).arg(slowRepairMs)));
        qInfo() << "written" << written.slices() << "blocks" << summary;
        QVERIFY2(summary["peak"].toInt() > 3000, qPrintable(QString::number(summary["peak"].toInt())));
        QVERIFY2(qAbs(summary["seconds"].toDouble() - ToneMs / 1000.0) < 0.25,
                 qPrintable(QString::number(summary["seconds"].toDouble())));
        QVERIFY2(qAbs(summary["hertz"].toDouble() - 1000.0) < 15, qPrintable(QString::number(summary["hertz"].toDouble())));
        QVERIFY2(summary["gapMs"].toDouble() < 5, qPrintable(QString::number(summary["gapMs"].toDouble())));
        QVERIFY2(summary["holeMs"].toDouble() < 5, qPrintable(QString::number(summary["holeMs"].toDouble())));
        // The speaker never ran dry waiting for sound the fixture had not handed over yet: the
        // player's lead covers the slow repairs.
        const qint64 wantMs = longestDryForWantOfSound(writes, dueUs, FirstMs) / 1000;
        qInfo() << "longest dry for want of sound" << wantMs << "ms";
        QVERIFY2(wantMs < 5, qPrintable(QString::number(wantMs)));

        // The sink heard the tone; its own length and holes tell how the sound server got the CPU.
        QTest::qWait(300);
        const QJsonObject heard = recorder.finish();
        qInfo() << "recorded" << heard;
        QVERIFY2(heard["peak"].toInt() > 3000, qPrintable(QString::number(heard["peak"].toInt())));
        QVERIFY2(heard["seconds"].toDouble() > ToneMs / 2000.0, qPrintable(QString::number(heard["seconds"].toDouble())));
    }

    void picksUpAfterAHoldUp_data()
    {
        QTest::addColumn<bool>("picture");
        // How much of the stream after the first two seconds the stores no longer hold: the
        // sound and pictures after it come next. 0: they hold it all (the player ran dry, as a
        // held-up seat does, and what it missed comes after).
        QTest::addColumn<qint64>("lostMs");
        // The pictures after the hold-up come only once its sound was decoded (their decode lags
        // behind): with four seconds of sound after the hold-up, more than the player's decoded
        // sound holds, that is once the player has dropped what it held and waits to start again.
        QTest::addColumn<bool>("picturesLate");
        QTest::newRow("sound alone, held up less than the stores hold: nothing skipped")
            << false << qint64(0) << false;
        QTest::newRow("sound alone, held up longer: the lost hour skipped") << false << qint64(3600000) << false;
        QTest::newRow("with pictures, held up less than the stores hold: nothing skipped")
            << true << qint64(0) << false;
        QTest::newRow("with pictures, held up longer: skipped, pictures with the sound")
            << true << qint64(3600000) << false;
        // Those more than a quarter second before the sound it kept are left out as they come: the
        // clock would start again at the first of them, behind the sound.
        QTest::newRow("with pictures decoded late, held up longer: pictures behind the sound left out")
            << true << qint64(3600000) << true;
    }

    // A seat's program held up while the stream went on: the player has written what it had, and
    // two seconds of sound come next, following the sound before them or after
    // a stretch the stores no longer hold. After such a stretch the player's clock would wait for
    // the sound's time behind an output that played everything; the player starts over instead, from
    // the newest it holds less the lead (what waits behind a lost stretch is what overflowed), with
    // pictures and sound in step, and says how much it skipped.
    void picksUpAfterAHoldUp()
    {
        QFETCH(bool, picture);
        QFETCH(qint64, lostMs);
        QFETCH(bool, picturesLate);
        constexpr qint64 FirstMs = 5000;
        // What the player keeps of the sound after a lost stretch: the store's depth.
        constexpr qint64 LeadMs = RtpConst::ReceiverDepth;
        // The received packets as the store hands them out.
        const auto packetsFrom = [](double firstMs, int toneMs) {
            std::vector<std::unique_ptr<Speex_Rtp_Data>> packets;
            for (const auto &sent : tonePackets(firstMs, toneMs)) {
                auto copy = std::make_unique<Speex_Rtp_Data>();
                if (copy->parse(sent->buffer, sent->bufferSize))
                    packets.push_back(std::move(copy));
            }
            return packets;
        };
        auto before = packetsFrom(FirstMs, ToneMs);
        QVERIFY(int(before.size()) >= ToneMs / 20);
        const qint64 beforeEnd = before.back()->time + 20;
        const qint64 afterFirst = beforeEnd + lostMs;
        const int afterMs = picturesLate ? 2 * ToneMs : ToneMs;
        auto after = packetsFrom(double(afterFirst), afterMs);
        QVERIFY(!after.empty());
        constexpr int PictureCount = ToneMs / 40;
        // The pictures of both stretches, the first stretch's in the ring; those after the hold-up
        // are of its last two seconds.
        RingQueue<MediaFrame> pictures(2 * PictureCount + 1);
        std::vector<std::unique_ptr<MediaFrame>> units;
        if (picture) {
            units = rtpPlayerPictureUnits(2 * PictureCount, FirstMs);
            QCOMPARE(int(units.size()), 2 * PictureCount);
            const qint64 picturesAfter = afterFirst + afterMs - ToneMs;
            for (int i = 0; i < 2 * PictureCount; ++i)
                units[size_t(i)]->time = i < PictureCount ? FirstMs + 40 * i : picturesAfter + 40 * (i - PictureCount);
            for (int i = 0; i < PictureCount; ++i)
                QVERIFY(pictures.push(units[size_t(i)].release()));
        }
        RingQueue<Speex_Rtp_Data> ring(512);
        for (auto &packet : before)
            QVERIFY(ring.push(packet.release()));

        RtpPlayer player;
        AudioSpeaker *speaker = player.audioSpeaker();
        speaker->binding(m_provider.get());
        QVERIFY(speaker->open(0, 48000, 1, false, 20));
        WrittenSound written(speaker->sampleRate(), speaker->channelCount(), speaker->sampleFormatIsFloat());
        // Where the written sound ends, and where it ended when each picture was handed out: both
        // on the player's thread.
        std::atomic<double> writtenEnd{0};
        std::mutex shownMutex; // guards shown
        std::vector<std::pair<double, double>> shown; // (sound written up to, picture)
        std::atomic<double> keptFrom{-1}; // where the sound written after the hold-up starts
        player.setSoundTap([&](const unsigned char *data, int length, double ptsMs) {
            written.add(data, length, std::llround(ptsMs));
            writtenEnd = ptsMs + double(length / 2) * 1000.0 / speaker->sampleRate();
            if (ptsMs >= double(afterFirst) && keptFrom.load() < 0)
                keptFrom = ptsMs;
        });
        QObject::connect(&player, &RtpPlayer::presented, &player, [&] {
            std::unique_ptr<RawVideoFrame> frame(player.takeFrame());
            if (!frame)
                return;
            std::lock_guard<std::mutex> lock(shownMutex);
            shown.emplace_back(writtenEnd.load(), frame->pts);
        }, Qt::DirectConnection);
        player.setSources(picture ? &pictures : nullptr, nullptr, &ring, nullptr, speaker->channelCount(),
                          speaker->sampleRate(), speaker->sampleFormatIsFloat() ? 3 : 1);
        player.setIdleBound(std::chrono::hours(1));
        if (lostMs > 0) {
            // With more after the hold-up than the player holds, it starts again up to a lead and a
            // quarter second (a picture before the sound) earlier.
            const QString skipped = afterMs > ToneMs
                ? QStringLiteral("%1\\d{4}").arg(lostMs / 10000)
                : QStringLiteral("%1\\d\\d\\d").arg((lostMs + afterMs - LeadMs) / 1000);
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression(QStringLiteral("^rtp player skipped %1 ms ").arg(skipped)));
        }
        player.start(false);
        // All of the sound before the hold-up written.
        QTRY_VERIFY_WITH_TIMEOUT(writtenEnd.load() >= double(beforeEnd) - 25, 20000);
        const auto pushPictures = [&] {
            for (size_t i = PictureCount; i < units.size(); ++i)
                QVERIFY(pictures.push(units[i].release()));
        };
        if (!picturesLate)
            pushPictures();
        for (auto &packet : after)
            QVERIFY(ring.push(packet.release()));
        if (picturesLate) {
            QTRY_VERIFY_WITH_TIMEOUT(ring.isEmpty(), 20000);
            pushPictures();
        }
        const qint64 afterEnd = afterFirst + afterMs;
        QTRY_VERIFY_WITH_TIMEOUT(writtenEnd.load() >= double(afterEnd) - 100, 20000);
        player.stop();

        // The sound after the hold-up is all there, or its last lead after a lost stretch. When more
        // came after it than the player's decoded sound holds, it starts again once no more than the
        // lead waits before its decoder: what waited is kept too, a lead at the most.
        const QJsonObject summary = written.summarise(
            m_dir.filePath(QString("held-%1-%2-%3.wav").arg(picture).arg(lostMs).arg(picturesLate)));
        qInfo() << "written" << summary << "hole" << written.longestHoleMs();
        const bool moreThanHeld = lostMs > 0 && afterMs > ToneMs;
        const qint64 leastKeptMs = lostMs > 0 ? LeadMs : afterMs;
        const qint64 mostKeptMs = moreThanHeld ? 2 * LeadMs : leastKeptMs;
        const double writtenMs = summary["seconds"].toDouble() * 1000.0;
        QVERIFY2(writtenMs > ToneMs + leastKeptMs - 250 && writtenMs < ToneMs + mostKeptMs + 250,
                 qPrintable(QString::number(summary["seconds"].toDouble())));
        const double holeMs = written.longestHoleMs();
        if (lostMs > 0)
            QVERIFY2(holeMs > double(lostMs + afterMs - mostKeptMs) - 60
                         && holeMs < double(lostMs + afterMs - leastKeptMs) + 60,
                     qPrintable(QString::number(holeMs)));
        else
            QVERIFY2(holeMs < 60, qPrintable(QString::number(holeMs)));
        if (!picture)
            return;
        // The pictures after the hold-up are shown with its sound: none more than a quarter second
        // before the first sound written after it (the clock starts again at the earlier of the
        // first picture and sound), and each once its sound was written within half a second.
        std::lock_guard<std::mutex> lock(shownMutex);
        std::vector<std::pair<double, double>> afterShown;
        for (const auto &each : shown) {
            if (each.second >= double(afterFirst))
                afterShown.push_back(each);
        }
        QVERIFY2(afterShown.size() >= size_t(leastKeptMs / 40 / 2), qPrintable(QString::number(afterShown.size())));
        for (const auto &[soundEnd, pts] : afterShown) {
            QVERIFY2(pts > keptFrom.load() - 251,
                     qPrintable(QString("picture %1, the sound after the hold-up kept from %2").arg(pts).arg(keptFrom.load())));
            if (soundEnd >= double(afterFirst))
                QVERIFY2(qAbs(soundEnd - pts) < 500, qPrintable(QString("sound %1 picture %2").arg(soundEnd).arg(pts)));
        }
    }

    void picturesStayWithTheClock_data()
    {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<int>("takeEveryMs");
        QTest::newRow("held a second: the late pictures are left out") << 1000 << 40;
        // The pictures queued meanwhile are an eighth of a second behind or less (the view holds
        // one and the player the next): a short burst, which the view takes faster than they come.
        QTest::newRow("held 200 ms: every picture is shown") << 200 << 10;
    }

    // The view takes no picture for a while (its GUI thread was held up), then one every so
    // often: after a second the pictures it gets then are the ones due now, not the ones due a
    // second ago; after a short hold-up none is left out.
    // The player runs on a clock the test steps, and the view's hold-up and takes are on that clock
    // too: however long a busy machine keeps the player's thread from running, it sees the time
    // the view took its picture at. Each picture is judged where the player handed it out, on its
    // clock: without sound that clock runs on from the last picture shown (a picture shown late
    // sets it back to its own time), so a picture's lag is how much later than the one before it
    // it was handed out, less how much later its time stamp is.
    void picturesStayWithTheClock()
    {
        QFETCH(int, heldMs);
        QFETCH(int, takeEveryMs);
        constexpr int Count = 60;
        auto units = rtpPlayerPictureUnits(Count, 5000);
        QCOMPARE(int(units.size()), Count);
        RingQueue<MediaFrame> ring(Count + 1);
        for (auto &unit : units)
            QVERIFY(ring.push(unit.release()));

        RtpPlayer player;
        SteppedPlayerClock clock;
        player.setClockSource(clock.source());
        // When, on its clock, the player handed each picture to the view; the presentation ring is
        // first in, first out, so the n-th of them is the n-th picture taken.
        std::mutex presentedMutex;
        std::vector<qint64> presentedMs;
        QObject::connect(&player, &RtpPlayer::presented, &player, [&] {
            const qint64 at = clock.handedOut() / 1000;
            std::lock_guard<std::mutex> lock(presentedMutex);
            presentedMs.push_back(at);
        }, Qt::DirectConnection);
        player.setSources(&ring, nullptr, nullptr, nullptr, 1, 48000, 1);
        // A step of the clock wakes nobody: the player looks at it again every millisecond, also
        // while it has nothing to do. (The view's takes waking it: latePictureBeforeAPauseIsShown.)
        player.setIdleBound(std::chrono::milliseconds(1));
        player.start(true);
        // The pictures are decoded in time, however fast this machine decodes: the decoder has taken
        // every one from the ring (and made all but the last, more than the test reaches) before the
        // clock moves.
        QTRY_VERIFY_WITH_TIMEOUT(ring.isEmpty(), 30000);
        // Pictures without sound start the clock once they waited 200 ms for it.
        std::unique_ptr<RawVideoFrame> first;
        while (!first && clock.ms() < SteppedPlayerClock::StartMs + 10000) {
            QVERIFY2(clock.step(50), qPrintable(clock.stalled()));
            first.reset(player.takeFrame());
        }
        QVERIFY(first);
        clock.took();
        // The time stamps of the pictures taken, in order.
        std::vector<qint64> takenPts{qint64(first->pts)};
        const qint64 shownMs = clock.ms();
        while (clock.ms() < shownMs + heldMs)
            QVERIFY2(clock.step(SteppedPlayerClock::StepMs), qPrintable(clock.stalled()));
        while (clock.ms() < shownMs + heldMs + 800) {
            for (int ms = 0; ms < takeEveryMs; ms += SteppedPlayerClock::StepMs)
                QVERIFY2(clock.step(SteppedPlayerClock::StepMs), qPrintable(clock.stalled()));
            std::unique_ptr<RawVideoFrame> picture(player.takeFrame());
            if (picture) {
                clock.took();
                takenPts.push_back(qint64(picture->pts));
            }
        }
        player.stop();
        const int taken = int(takenPts.size()) - 1;
        qint64 worstLag = 0;
        {
            std::lock_guard<std::mutex> lock(presentedMutex);
            QVERIFY(presentedMs.size() >= takenPts.size());
            for (size_t i = 1; i < takenPts.size(); ++i) {
                const qint64 lag = (presentedMs[i] - presentedMs[i - 1]) - (takenPts[i] - takenPts[i - 1]);
                worstLag = std::max(worstLag, lag);
            }
        }
        qInfo() << "taken" << taken << "left out" << player.latePictures() << "worst lag" << worstLag;
        QVERIFY(taken > 0);
        // Held up pictures run 1 s behind; left out, they are at most a quarter second behind.
        QVERIFY2(worstLag < 450, qPrintable(QString::number(worstLag)));
        // The player leaves a picture out once it is this far behind its clock.
        constexpr int LateMs = 250;
        QCOMPARE(player.latePictures() > 0, heldMs > LateMs);
    }

    // The view holds the first picture and takes none for 600 ms: the one due after it is late
    // by then, but the next comes only two seconds later, so it is shown, and so is the next one,
    // which the player took early to look at.
    void latePictureBeforeAPauseIsShown()
    {
        auto units = rtpPlayerPictureUnits(3, 5000);
        QCOMPARE(int(units.size()), 3);
        units[2]->time = 7000;
        RingQueue<MediaFrame> ring(4);
        for (auto &unit : units)
            QVERIFY(ring.push(unit.release()));

        RtpPlayer player;
        std::atomic<int> presented{0};
        QObject::connect(&player, &RtpPlayer::presented, &player, [&presented] { ++presented; },
                         Qt::DirectConnection);
        player.setSources(&ring, nullptr, nullptr, nullptr, 1, 48000, 1);
        // The view's takes and the next picture's time wake the player.
        player.setIdleBound(std::chrono::hours(1));
        player.start(true);
        QTRY_VERIFY_WITH_TIMEOUT(presented.load() >= 1, 10000);
        QTest::qWait(600);
        QList<qint64> shown;
        QDeadlineTimer deadline(10000);
        while (shown.size() < 3 && !deadline.hasExpired()) {
            std::unique_ptr<RawVideoFrame> picture(player.takeFrame());
            if (picture)
                shown << qint64(picture->pts);
            else
                QTest::qWait(5);
        }
        player.stop();
        QCOMPARE(shown, (QList<qint64>{5000, 5040, 7000}));
        QCOMPARE(player.latePictures(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_RtpPlayer)
#include "tst_RtpPlayer.moc"
