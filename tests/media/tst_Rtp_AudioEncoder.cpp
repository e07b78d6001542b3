#include "media/codec/PcmChunk.h"
#include "media/codec/Rtp_AudioEncoder.h"
#include "media/rtp/Speex_Rtp_Data.h"

#include <QtTest>

#include <cmath>
#include <cstring>

extern "C" {
#include <speex/speex.h>
}

namespace {

// One chunk of a 440 Hz sine in the given FFmpeg sample format (1 s16, 3 flt, 4 dbl, 8 fltp).
PcmChunk *sine(int rate, int channels, int kind, int samples, double pts, int firstSample = 0)
{
    const int bytesPerSample = kind == 1 ? 2 : kind == 4 ? 8 : 4;
    auto *chunk = new PcmChunk(samples * channels * bytesPerSample);
    chunk->pts = pts;
    chunk->samples = samples;
    for (int i = 0; i < samples; ++i) {
        const double v = 0.5 * std::sin(2 * M_PI * 440.0 * (firstSample + i) / rate);
        for (int c = 0; c < channels; ++c) {
            uchar *at = chunk->data + (i * channels + c) * bytesPerSample;
            if (kind == 1) {
                const qint16 s = qint16(v * 32767);
                std::memcpy(at, &s, 2);
            } else if (kind == 4) {
                std::memcpy(at, &v, 8);
            } else {
                const float f = float(v);
                std::memcpy(at, &f, 4);
            }
        }
    }
    return chunk;
}

struct Encoded
{
    RingQueue<PcmChunk> input{64};
    RtpAudioRing output{512};
    Rtp_AudioEncoder encoder;
    std::vector<std::unique_ptr<Speex_Rtp_Data>> packets;

    bool start(int rate, int channels, int kind)
    {
        encoder.setQueues(&input, &output);
        if (!encoder.start(rate, channels, kind))
            return false;
        encoder.launch(0x5150, false);
        return true;
    }

    void feed(PcmChunk *chunk)
    {
        QVERIFY(input.push(chunk));
        while (encoder.encodeStep()) {
        }
        while (Speex_Rtp_Data *p = output.pop())
            packets.emplace_back(p);
    }
};

// Decodes a run of Speex frames with one decoder, in order.
QVector<qint16> decode(const QList<QByteArray> &frames)
{
    void *state = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
    SpeexBits bits;
    speex_bits_init(&bits);
    QVector<qint16> out;
    for (const QByteArray &f : frames) {
        qint16 pcm[160];
        speex_bits_read_from(&bits, const_cast<char *>(f.constData()), f.size());
        speex_decode_int(state, &bits, pcm);
        for (qint16 s : pcm)
            out.append(s);
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(state);
    return out;
}

double rms(const QVector<qint16> &pcm, int from, int count)
{
    double sum = 0;
    for (int i = from; i < from + count; ++i)
        sum += double(pcm[i]) * pcm[i];
    return std::sqrt(sum / count);
}

QByteArray part1(const Speex_Rtp_Data &p)
{
    return QByteArray(reinterpret_cast<const char *>(p.part1()), p.extension.length1);
}

QByteArray part2(const Speex_Rtp_Data &p)
{
    return QByteArray(reinterpret_cast<const char *>(p.part2()), p.extension.length2);
}

} // namespace

class tst_Rtp_AudioEncoder : public QObject
{
    Q_OBJECT

private slots:
    void packetEvery20ms();
    void redundantCopyIsThePreviousFrame();
    void emptyChunkEndsAStretch();
    void formats_data();
    void formats();
};

void tst_Rtp_AudioEncoder::packetEvery20ms()
{
    Encoded e;
    QVERIFY(e.start(48000, 1, 1));
    for (int i = 0; i < 48; ++i)
        e.feed(sine(48000, 1, 1, 1000, 1000 + i * 1000 / 48.0, i * 1000));
    // 48000 samples at 48 kHz are 8000 at 8 kHz, 50 frames less what the resampler still holds.
    QVERIFY2(e.packets.size() >= 49 && e.packets.size() <= 50, QByteArray::number(int(e.packets.size())));
    const Speex_Rtp_Data &first = *e.packets.front();
    QCOMPARE(first.header.timestamp, 1000u * 90);
    QCOMPARE(int(first.extension.length2), 0);
    QCOMPARE(first.extension.timestamp2, 0u);
    for (size_t i = 0; i < e.packets.size(); ++i) {
        const Speex_Rtp_Data &p = *e.packets[i];
        QCOMPARE(int(p.buffer[0]), 0x90);
        QCOMPARE(int(p.header.payloadType), 98);
        QCOMPARE(p.header.ssrc, 0x5150u);
        QCOMPARE(p.header.timestamp, quint32(1000 + 20 * i) * 90);
        QCOMPARE(p.header.sequenceNumber, quint16(first.header.sequenceNumber + i));
        QCOMPARE(p.bufferSize, 25 + p.extension.length1 + p.extension.length2);
        QVERIFY(p.extension.length1 > 0);
        if (i > 0) {
            QCOMPARE(p.extension.timestamp2, e.packets[i - 1]->header.timestamp);
            QVERIFY(p.extension.length2 > 0);
        }
    }
}

void tst_Rtp_AudioEncoder::redundantCopyIsThePreviousFrame()
{
    Encoded e;
    QVERIFY(e.start(8000, 1, 1));
    for (int i = 0; i < 25; ++i)
        e.feed(sine(8000, 1, 1, 160, i * 20, i * 160));
    QCOMPARE(int(e.packets.size()), 25);

    QList<QByteArray> high;
    QList<QByteArray> low;
    int highBytes = 0;
    int lowBytes = 0;
    for (size_t i = 0; i + 1 < e.packets.size(); ++i) {
        high.append(part1(*e.packets[i]));
        low.append(part2(*e.packets[i + 1]));
        highBytes += high.back().size();
        lowBytes += low.back().size();
    }
    QVERIFY2(lowBytes < highBytes, qPrintable(QString("%1 %2").arg(lowBytes).arg(highBytes)));
    // Both decode to the same sine: after the decoders settle, the difference is small against the
    // signal.
    const QVector<qint16> a = decode(high);
    const QVector<qint16> b = decode(low);
    double signal = 0;
    double diff = 0;
    for (int i = 800; i < a.size(); ++i) {
        signal += double(a[i]) * a[i];
        diff += double(a[i] - b[i]) * (a[i] - b[i]);
    }
    QVERIFY2(diff < 0.25 * signal, qPrintable(QString("%1 / %2").arg(diff).arg(signal)));
}

void tst_Rtp_AudioEncoder::emptyChunkEndsAStretch()
{
    Encoded e;
    QVERIFY(e.start(8000, 1, 1));
    for (int i = 0; i < 10; ++i)
        e.feed(sine(8000, 1, 1, 160, 100 + i * 20, i * 160));
    e.feed(sine(8000, 1, 1, 210, 300, 1600)); // one frame and 100 bytes pending
    QCOMPARE(int(e.packets.size()), 11);
    e.feed(new PcmChunk(0));
    QCOMPARE(int(e.packets.size()), 12);
    const Speex_Rtp_Data &flushed = *e.packets.back();
    QCOMPARE(flushed.header.timestamp, quint32(100 + 11 * 20) * 90);

    // The flushed frame holds 50 samples of sine and 110 of silence; the codec's decoded output lags
    // its input by about 80 samples, so the silence shows in the frame's last samples.
    QList<QByteArray> frames;
    for (const auto &p : e.packets)
        frames.append(part1(*p));
    const QVector<qint16> pcm = decode(frames);
    const int last = 11 * 160;
    QVERIFY(rms(pcm, last + 140, 20) < 0.25 * rms(pcm, last - 160, 160));

    // A new stretch takes its time from its first chunk, and the sequence runs on.
    e.feed(sine(8000, 1, 1, 160, 5000));
    QCOMPARE(int(e.packets.size()), 13);
    QCOMPARE(e.packets.back()->header.timestamp, 5000u * 90);
    QCOMPARE(e.packets.back()->header.sequenceNumber, quint16(flushed.header.sequenceNumber + 1));
    // A second empty chunk with nothing pending makes no packet.
    e.feed(new PcmChunk(0));
    QCOMPARE(int(e.packets.size()), 13);
}

void tst_Rtp_AudioEncoder::formats_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("opens");

    QTest::newRow("48 kHz stereo s16") << 48000 << 2 << 1 << true;
    QTest::newRow("44.1 kHz mono float") << 44100 << 1 << 3 << true;
    // Eight bytes a sample: read as four, a chunk would be read twice its length.
    QTest::newRow("16 kHz stereo double") << 16000 << 2 << 4 << true;
    QTest::newRow("48 kHz mono planar float") << 48000 << 1 << 8 << true;
    QTest::newRow("planar stereo is not interleaved") << 48000 << 2 << 8 << false;
    QTest::newRow("unknown sample format") << 48000 << 1 << 99 << false;
    QTest::newRow("no sample rate") << 0 << 1 << 1 << false;
    QTest::newRow("no channel") << 48000 << 0 << 1 << false;
}

void tst_Rtp_AudioEncoder::formats()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, kind);
    QFETCH(bool, opens);

    Encoded e;
    QCOMPARE(e.start(rate, channels, kind), opens);
    QCOMPARE(e.encoder.isStarted(), opens);
    if (!opens)
        return;
    const int perChunk = rate / 50;
    for (int i = 0; i < 10; ++i)
        e.feed(sine(rate, channels, kind == 8 ? 3 : kind, perChunk, i * 20, i * perChunk));
    QVERIFY2(e.packets.size() >= 9 && e.packets.size() <= 10, QByteArray::number(int(e.packets.size())));
}

QTEST_GUILESS_MAIN(tst_Rtp_AudioEncoder)
#include "tst_Rtp_AudioEncoder.moc"
