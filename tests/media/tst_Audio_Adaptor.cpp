#include "media/audio/Audio_Adaptor.h"
#include "media/codec/PcmChunk.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr int ChunkSamples = 4800; // 100 ms
constexpr int Chunks = 20;

// One 100 ms chunk of a 1 kHz sine at half scale, s16 or float, every channel alike.
PcmChunk *toneChunk(int index, int channels, bool isFloat)
{
    const int sampleBytes = isFloat ? 4 : 2;
    auto *chunk = new PcmChunk(ChunkSamples * channels * sampleBytes);
    chunk->pts = index * 100.0;
    chunk->duration = 100.0;
    chunk->samples = ChunkSamples;
    for (int i = 0; i < ChunkSamples; ++i) {
        const double v = 0.5 * std::sin(2 * M_PI * 1000.0 * (index * ChunkSamples + i) / Rate);
        for (int c = 0; c < channels; ++c) {
            unsigned char *at = chunk->data + (i * channels + c) * sampleBytes;
            if (isFloat) {
                const float f = float(v);
                std::memcpy(at, &f, 4);
            } else {
                const qint16 s = qint16(std::lround(v * 32767));
                std::memcpy(at, &s, 2);
            }
        }
    }
    return chunk;
}

// The first channel of a chunk's stretched copy as doubles in -1..1.
void appendTempo(const PcmChunk &chunk, int channels, bool isFloat, std::vector<double> &out)
{
    const int sampleBytes = isFloat ? 4 : 2;
    const int frames = chunk.tempoSize / (sampleBytes * channels);
    for (int i = 0; i < frames; ++i) {
        const unsigned char *at = chunk.tempoData + i * channels * sampleBytes;
        if (isFloat) {
            float f;
            std::memcpy(&f, at, 4);
            out.push_back(f);
        } else {
            qint16 s;
            std::memcpy(&s, at, 2);
            out.push_back(s / 32768.0);
        }
    }
}

} // namespace

// The tempo adaptor stretches a tone in time and keeps its pitch and loudness, in both sample
// formats, and a closed adaptor holds nothing.
class tst_Audio_Adaptor : public QObject
{
    Q_OBJECT

private slots:
    void stretchesInTime_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("isFloat");
        QTest::newRow("1x mono s16") << 100 << 1 << false;
        QTest::newRow("2x mono s16") << 200 << 1 << false;
        QTest::newRow("2x stereo s16") << 200 << 2 << false;
        QTest::newRow("2x mono float") << 200 << 1 << true;
        QTest::newRow("0.5x mono s16") << 50 << 1 << false;
    }

    void stretchesInTime()
    {
        QFETCH(int, percent);
        QFETCH(int, channels);
        QFETCH(bool, isFloat);

        Audio_Adaptor adaptor;
        QVERIFY(!adaptor.isOpen());
        adaptor.open(channels, Rate, isFloat);
        QVERIFY(adaptor.isOpen());
        adaptor.setRatePercent(percent);
        QCOMPARE(adaptor.ratePercent(), percent);

        std::vector<double> out;
        QList<double> pts;
        int taken = 0;
        const auto takeAll = [&] {
            while (PcmChunk *chunk = adaptor.take()) {
                appendTempo(*chunk, channels, isFloat, out);
                // The source samples stay as they were.
                QCOMPARE(chunk->samples, ChunkSamples);
                pts.append(chunk->pts);
                ++taken;
                delete chunk;
            }
        };
        for (int c = 0; c < Chunks; ++c) {
            adaptor.push(toneChunk(c, channels, isFloat));
            takeAll();
        }
        adaptor.finish(true);
        takeAll();
        adaptor.finish(false);
        takeAll();
        QCOMPARE(taken, Chunks);
        QCOMPARE(adaptor.queued(), 0);
        for (int i = 1; i < pts.size(); ++i)
            QVERIFY(pts[i] > pts[i - 1]);

        const double inSamples = double(Chunks) * ChunkSamples;
        const double expected = inSamples * 100.0 / percent;
        QVERIFY2(qAbs(double(out.size()) - expected) < expected * 0.03,
                 qPrintable(QString("%1 samples, %2 expected").arg(out.size()).arg(expected)));
        // Pitch and level from the middle half: zero crossings and the peak.
        const size_t from = out.size() / 4, to = out.size() * 3 / 4;
        int crossings = 0;
        double peak = 0;
        for (size_t i = from + 1; i < to; ++i) {
            if ((out[i - 1] < 0) != (out[i] < 0))
                ++crossings;
            peak = std::max(peak, std::abs(out[i]));
        }
        const double hertz = crossings / 2.0 / (double(to - from) / Rate);
        QVERIFY2(qAbs(hertz - 1000.0) < 20, qPrintable(QString::number(hertz)));
        QVERIFY2(peak > 0.4 && peak < 0.6, qPrintable(QString::number(peak)));

        adaptor.close();
        QVERIFY(!adaptor.isOpen());
    }

    // Closing drops what is queued; a reopened adaptor starts at tempo 1 again, and one that is
    // not open takes chunks without keeping them.
    void closeAndReopen()
    {
        Audio_Adaptor adaptor;
        adaptor.push(toneChunk(0, 1, false)); // not open: freed, not kept
        QCOMPARE(adaptor.queued(), 0);
        QVERIFY(!adaptor.take());

        adaptor.open(1, Rate, false);
        adaptor.setRatePercent(200);
        for (int c = 0; c < 3; ++c)
            adaptor.push(toneChunk(c, 1, false));
        adaptor.close(); // the sanitizer reports any chunk it forgot
        QCOMPARE(adaptor.queued(), 0);
        QVERIFY(!adaptor.take());

        adaptor.open(1, Rate, false);
        std::vector<double> out;
        for (int c = 0; c < 5; ++c)
            adaptor.push(toneChunk(c, 1, false));
        adaptor.finish(true);
        adaptor.finish(false);
        while (PcmChunk *chunk = adaptor.take()) {
            appendTempo(*chunk, 1, false, out);
            delete chunk;
        }
        const double expected = 5.0 * ChunkSamples;
        QVERIFY2(qAbs(double(out.size()) - expected) < expected * 0.05, qPrintable(QString::number(out.size())));
    }

    void noProcessorWithoutChannels()
    {
        Audio_Adaptor adaptor;
        adaptor.open(0, Rate, false);
        QVERIFY(!adaptor.isOpen());
        adaptor.setRatePercent(200); // nothing to set
        QCOMPARE(adaptor.ratePercent(), 100);
    }
};

QTEST_GUILESS_MAIN(tst_Audio_Adaptor)
#include "tst_Audio_Adaptor.moc"
