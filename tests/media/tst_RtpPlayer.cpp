#include "media/audio/AudioSpeaker.h"
#include "media/codec/PcmChunk.h"
#include "media/codec/Rtp_AudioEncoder.h"
#include "media/device/AudioOutputDevice_Provider.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/Rtp_AudioStock.h"
#include "media/rtp/Speex_Rtp_Data.h"
#include "media/stream/RtpPlayer.h"

#include "SinkRecorder.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int ToneMs = 2000;

// Speex packets of a 1 kHz tone, as the sender makes them: 48 kHz mono chunks of 100 ms through the
// audio encoder, starting at firstMs. The tone wavers by 50 Hz five times a second: the speech
// codec's variable rate steps a perfectly steady tone down to its lowest rate after about a second,
// which no longer carries the pitch, while a wavering one keeps a rate that does.
std::vector<std::unique_ptr<Speex_Rtp_Data>> tonePackets(double firstMs)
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
    for (int c = 0; c < ToneMs / 100; ++c) {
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
        QTest::newRow("48 kHz mono s16") << 48000 << 1 << false;
        QTest::newRow("44.1 kHz stereo float") << 44100 << 2 << true;
    }

    void playsReceivedSound()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, isFloat);

        // The receive path: packets go through the store, which hands them out in order.
        qint64 now = 0;
        Rtp_AudioStock stock(false, [&now] { return now; });
        QVERIFY(stock.start(RtpConst::StockPermits, 1, RtpConst::StockTimeout1, RtpConst::StockTimeout2,
                            RtpConst::ReceiverDepth));
        const auto sent = tonePackets(5000);
        QVERIFY2(int(sent.size()) >= ToneMs / 20, qPrintable(QString::number(sent.size())));
        RingQueue<Speex_Rtp_Data> ring(256);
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
                    QVERIFY(ring.push(frame.release()));
                    ++handedOut;
                }
            }
            now += 20;
        }
        QCOMPARE(handedOut, int(sent.size()));

        SinkRecorder recorder(m_dir.filePath(QString("rtp-%1-%2.wav").arg(rate).arg(channels)));
        QVERIFY(recorder.start());

        const auto ownedPlayer = std::make_unique<RtpPlayer>();
        RtpPlayer &player = *ownedPlayer;
        AudioSpeaker *speaker = player.audioSpeaker();
        speaker->binding(m_provider.get());
        QVERIFY(speaker->open(0, rate, channels, isFloat, 20));
        player.setSources(nullptr, nullptr, &ring, &stock, speaker->channelCount(), speaker->sampleRate(),
                          speaker->sampleFormatIsFloat() ? 3 : 1);
        player.start(false);
        QVERIFY(player.started());
        QTRY_VERIFY_WITH_TIMEOUT(ring.isEmpty(), 10000);
        QTest::qWait(ToneMs + 800);
        player.stop();
        QVERIFY(!player.started());

        QTest::qWait(300);
        const QJsonObject summary = recorder.finish();
        qInfo() << "recorded" << summary;
        QVERIFY2(summary["peak"].toInt() > 3000, qPrintable(QString::number(summary["peak"].toInt())));
        // All of the tone is heard, at its pitch.
        QVERIFY2(qAbs(summary["seconds"].toDouble() - ToneMs / 1000.0) < 0.25,
                 qPrintable(QString::number(summary["seconds"].toDouble())));
        QVERIFY2(qAbs(summary["hertz"].toDouble() - 1000.0) < 15, qPrintable(QString::number(summary["hertz"].toDouble())));
        // No dropout inside it.
        QVERIFY2(summary["gapMs"].toDouble() < 5, qPrintable(QString::number(summary["gapMs"].toDouble())));
    }
};

QTEST_GUILESS_MAIN(tst_RtpPlayer)
#include "tst_RtpPlayer.moc"
