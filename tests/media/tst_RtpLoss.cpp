// A real H.264 stream through the packetiser, seeded loss, the receiver store, parity repair,
// assembly and FFmpeg's decoder, without a network.
#include "media/rtp/H264Packer.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpFrameWriter.h"
#include "media/rtp/Rtp_VideoStock.h"

#include <QtTest>

#include <map>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <x264.h>
}

namespace {

constexpr int Width = 640;
constexpr int Height = 360;
constexpr int FrameCount = 96;
constexpr int KeyInterval = 12;
constexpr int FrameMs = 40;

struct EncodedFrame
{
    int kind = 0;            // x264 picture type
    QList<QByteArray> nals;  // NAL bodies without start codes
    H264Packer::Packets packets;
};

QList<QByteArray> splitAnnexB(const unsigned char *data, int size)
{
    QList<QByteArray> units;
    int i = 0;
    int start = -1;
    while (i + 2 < size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start >= 0) {
                int end = i;
                while (end > start && data[end - 1] == 0)
                    --end;
                units.append(QByteArray(reinterpret_cast<const char *>(data + start), end - start));
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start >= 0 && start < size)
        units.append(QByteArray(reinterpret_cast<const char *>(data + start), size - start));
    return units;
}

// A textured picture that pans, with one block of fresh noise per frame, so P frames span a few
// packets and key frames a few dozen.
void paint(x264_picture_t &pic, int t, std::mt19937 &noise)
{
    for (int y = 0; y < Height; ++y) {
        uint8_t *row = pic.img.plane[0] + y * pic.img.i_stride[0];
        for (int x = 0; x < Width; ++x) {
            const int u = x + 3 * t;
            row[x] = uint8_t(((u * 7) ^ (y * 13)) + ((u / 16 + y / 16) % 2) * 60);
        }
    }
    const int bx = (t * 37) % (Width - 96);
    const int by = (t * 23) % (Height - 96);
    for (int y = by; y < by + 96; ++y)
        for (int x = bx; x < bx + 96; ++x)
            pic.img.plane[0][y * pic.img.i_stride[0] + x] = uint8_t(noise());
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < Height / 2; ++y)
            memset(pic.img.plane[p] + y * pic.img.i_stride[p], 128 + p * 10 + (t % 20), Width / 2);
}

std::vector<EncodedFrame> encodeStream()
{
    std::vector<EncodedFrame> frames;
    x264_param_t param;
    x264_param_default_preset(&param, "ultrafast", "zerolatency");
    param.i_width = Width;
    param.i_height = Height;
    param.i_csp = X264_CSP_I420;
    param.i_threads = 1;
    param.i_log_level = X264_LOG_NONE;
    param.i_fps_num = 25;
    param.i_fps_den = 1;
    param.i_keyint_max = KeyInterval;
    param.i_keyint_min = KeyInterval;
    param.b_repeat_headers = 1;
    param.b_annexb = 1;
    param.rc.i_rc_method = X264_RC_CQP;
    param.rc.i_qp_constant = 22;
    x264_param_apply_profile(&param, "main");
    x264_t *encoder = x264_encoder_open(&param);
    if (!encoder)
        return frames;

    x264_picture_t pic;
    x264_picture_alloc(&pic, X264_CSP_I420, Width, Height);
    x264_picture_t out;
    std::mt19937 noise(99);
    RtpFrameWriter writer(0x2468ACE, RtpConst::PayloadSize, 65000);
    for (int t = 0; t < FrameCount; ++t) {
        paint(pic, t, noise);
        pic.i_pts = t;
        x264_nal_t *nals = nullptr;
        int count = 0;
        const int bytes = x264_encoder_encode(encoder, &nals, &count, &pic, &out);
        if (bytes <= 0)
            continue;
        EncodedFrame frame;
        frame.kind = out.i_type;
        for (int i = 0; i < count; ++i)
            frame.nals += splitAnnexB(nals[i].p_payload, nals[i].i_payload);
        const qint64 time = t * FrameMs;
        frame.packets = writer.writeFrame(
            H264Packer::packNals({out.i_type, time, time}, nals, count, RtpConst::PayloadSize, true), out.i_type);
        frames.push_back(std::move(frame));
    }
    x264_picture_clean(&pic);
    x264_encoder_close(encoder);
    return frames;
}

// Which packets of each frame are lost.
std::vector<std::vector<bool>> lossPattern(const std::vector<EncodedFrame> &frames, const QString &model, double rate,
                                           unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    bool bad = false;
    std::vector<std::vector<bool>> lost;
    for (const EncodedFrame &frame : frames) {
        std::vector<bool> l;
        for (size_t i = 0; i < frame.packets.size(); ++i) {
            if (model == "burst") {
                // Gilbert-Elliott: short runs of heavy loss in a mostly clean channel.
                bad = bad ? uniform(random) > 0.25 : uniform(random) < rate;
                l.push_back(uniform(random) < (bad ? 0.8 : 0.002));
            } else {
                l.push_back(uniform(random) < rate);
            }
        }
        lost.push_back(l);
    }
    return lost;
}

// The frames the receiver must hand out whole: repairable frames of key-frame intervals whose key
// frame came through, up to the first frame of the interval it cannot repair (lost whole or beyond
// repair): the pictures after that one would be decoded without it, so the store waits for the next
// key frame.
QList<int> expectedFrames(const std::vector<EncodedFrame> &frames, const std::vector<std::vector<bool>> &lost)
{
    QList<int> out;
    bool expect = true;
    int last = -1;
    for (size_t f = 0; f < frames.size(); ++f) {
        const auto &packets = frames[f].packets;
        const int k = packets.front()->extension.k;
        const int m = packets.front()->extension.m;
        const int counter = packets.front()->extension.keyFrameCounter;
        int lostCount = 0;
        bool markerArrived = false;
        for (int i = 0; i < k + m; ++i) {
            if (lost[f][size_t(i)])
                ++lostCount;
            else if (i < k && packets[size_t(i)]->header.marker)
                markerArrived = true;
        }
        const bool present = lostCount < k + m;
        const bool usable = lostCount <= m;
        if (expect) {
            if (markerArrived && usable) {
                out.append(int(f));
                expect = false;
                last = counter;
            }
        } else if (present && counter == last && usable) {
            out.append(int(f));
        } else if (present && markerArrived && usable) {
            out.append(int(f));
            last = counter;
        } else {
            expect = true;
        }
    }
    return out;
}

} // namespace

class tst_RtpLoss : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void repairAndDecode_data();
    void repairAndDecode();

private:
    std::vector<EncodedFrame> m_frames;
};

void tst_RtpLoss::initTestCase()
{
    // Frames handed out broken are decoded with concealment; the decoder's complaints are expected.
    av_log_set_level(AV_LOG_QUIET);
    m_frames = encodeStream();
    QCOMPARE(int(m_frames.size()), FrameCount);
    int packets = 0;
    int largest = 0;
    for (const EncodedFrame &f : m_frames) {
        packets += int(f.packets.size());
        largest = std::max(largest, int(f.packets.front()->extension.k));
    }
    qInfo() << "stream:" << m_frames.size() << "frames," << packets << "packets, largest k" << largest;
    QVERIFY(largest >= 6); // key frames need more than one parity packet
}

void tst_RtpLoss::repairAndDecode_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<double>("rate");
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("no loss") << "independent" << 0.0 << 1u;
    QTest::newRow("independent 3%") << "independent" << 0.03 << 11u;
    QTest::newRow("independent 8%") << "independent" << 0.08 << 12u;
    QTest::newRow("independent 15%") << "independent" << 0.15 << 13u;
    QTest::newRow("burst") << "burst" << 0.02 << 21u;
    QTest::newRow("heavy burst") << "burst" << 0.06 << 22u;
}

void tst_RtpLoss::repairAndDecode()
{
    QFETCH(QString, model);
    QFETCH(double, rate);
    QFETCH(unsigned, seed);
    const auto lost = lossPattern(m_frames, model, rate, seed);
    const QList<int> expected = expectedFrames(m_frames, lost);

    qint64 clock = 0;
    Rtp_VideoStock stock(false, [&clock] { return clock; });
    QVERIFY(stock.start(RtpConst::PayloadSize, RtpConst::StockPermits, 1, RtpConst::StockTimeout1,
                        RtpConst::StockTimeout2, RtpConst::ReceiverDepth));

    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    QVERIFY(codec);
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    decoder->thread_count = 1;
    decoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
    QCOMPARE(avcodec_open2(decoder, codec, nullptr), 0);
    AVPacket *avPacket = av_packet_alloc();
    AVFrame *picture = av_frame_alloc();

    std::map<quint16, int> frameOfCounter;
    for (size_t f = 0; f < m_frames.size(); ++f)
        frameOfCounter[m_frames[f].packets.front()->extension.frameCounter] = int(f);

    QList<int> whole;
    int decoded = 0;
    int lostPackets = 0;
    auto drain = [&] {
        bool moved = true;
        while (moved) {
            moved = stock.decodeStep(false);
            quint16 number = 0;
            QVector<quint16> missing;
            quint16 needed = 0;
            moved = stock.nackStep(number, missing, needed) || moved;
            std::unique_ptr<MediaFrame> frame;
            FrameReadInfo info;
            if (!stock.readFrame(frame, info))
                continue;
            moved = true;
            if (!frame)
                continue;
            const int index = frameOfCounter.at(frame->frameNumber);
            const bool complete = info.dataCount == info.k;
            // Every picture handed out is whole and decoded on what was handed out before it: a key
            // frame, or the frame right after the last one handed out.
            QVERIFY2(complete, qPrintable(QString("frame %1 handed out with %2 of %3 data packets")
                                              .arg(index).arg(info.dataCount).arg(info.k)));
            QVERIFY2(m_frames[size_t(index)].packets.front()->header.marker
                         || (!whole.isEmpty() && whole.last() == index - 1),
                     qPrintable(QString("frame %1 handed out after frame %2")
                                    .arg(index).arg(whole.isEmpty() ? -1 : whole.last())));
            whole.append(index);
            QCOMPARE(splitAnnexB(frame->data, frame->size), m_frames[size_t(index)].nals);
            QCOMPARE(av_new_packet(avPacket, frame->size), 0);
            memcpy(avPacket->data, frame->data, size_t(frame->size));
            const int sent = avcodec_send_packet(decoder, avPacket);
            av_packet_unref(avPacket);
            const int got = sent == 0 ? avcodec_receive_frame(decoder, picture) : sent;
            if (complete) {
                QVERIFY2(sent == 0 && got == 0, qPrintable(QString("frame %1 not decoded").arg(index)));
                QCOMPARE(picture->width, Width);
                QCOMPARE(picture->height, Height);
                ++decoded;
            }
            av_frame_unref(picture);
        }
    };

    for (size_t f = 0; f < m_frames.size(); ++f) {
        clock += FrameMs;
        const auto &packets = m_frames[f].packets;
        for (size_t i = 0; i < packets.size(); ++i) {
            if (lost[f][i]) {
                ++lostPackets;
                continue;
            }
            auto *copy = new H264_Rtp_Data;
            QVERIFY(copy->parse(packets[i]->buffer, packets[i]->wireLength(), RtpConst::PayloadSize));
            const int result = stock.write(copy);
            QCOMPARE(result, 0);
        }
        drain();
        if (QTest::currentTestFailed())
            break;
    }
    for (int i = 0; i < 100 && !QTest::currentTestFailed(); ++i) {
        clock += 50;
        drain();
    }

    qInfo() << model << rate << ": lost" << lostPackets << "packets; whole frames" << whole.size() << "of"
            << m_frames.size() << "; rebuilt groups" << stock.rebuiltCount();
    QCOMPARE(whole, expected);
    QCOMPARE(decoded, expected.size());
    QCOMPARE(stock.droppedCount(), 0);
    if (lostPackets > 0)
        QVERIFY(stock.rebuiltCount() > 0);

    av_frame_free(&picture);
    av_packet_free(&avPacket);
    avcodec_free_context(&decoder);
}

QTEST_GUILESS_MAIN(tst_RtpLoss)
#include "tst_RtpLoss.moc"
