#include "media/codec/RawVideoFrame.h"
#include "media/codec/Rtp_VideoEncoder.h"
#include "media/decode/H264Decoder.h"
#include "media/rtp/H264Convert.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "net/base/WorkSignal.h"

#include "ThreadNices.h"

#include <QtTest>

#include <cstring>

#include <unistd.h>

namespace {

constexpr int Width = 128;
constexpr int Height = 96;
constexpr int FrameMs = 40;

// A pattern that moves every frame, so that x264 has something to code in each picture.
RawVideoFrame *picture(int index, qint64 pts, int width = Width, int height = Height)
{
    const int size = RawVideoFrame::i420Size(width, height);
    auto *frame = new RawVideoFrame(size);
    frame->width = width;
    frame->height = height;
    frame->pts = double(pts);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame->data[y * width + x] = uchar((x * 3 + y * 5 + index * 7) ^ (index * 13 + y));
    std::memset(frame->data + width * height, 128, size_t(width * height / 2));
    return frame;
}

struct Sent
{
    qint64 clock = 0;
    RingQueue<RawVideoFrame> input{8};
    RtpPacketRing output{64};
    Rtp_VideoEncoder encoder{[this] { return clock; }};
    std::vector<std::unique_ptr<RtpPacketList>> lists;

    bool start(int width = Width, int height = Height, int rotation = 0, int payload = RtpConst::PayloadSize,
               QSize scaled = QSize(0, 0))
    {
        encoder.setQueues(&input, &output);
        encoder.setScaledSize(scaled.width(), scaled.height());
        if (!encoder.start(300, 1000, width, height, rotation, payload))
            return false;
        encoder.launch(0x1234, false);
        return true;
    }

    // Queues one picture at the current clock and runs the encoder until it is idle.
    void feed(RawVideoFrame *frame)
    {
        QVERIFY(input.push(frame));
        while (encoder.encodeStep()) {
        }
        while (RtpPacketList *list = output.pop())
            lists.emplace_back(list);
    }
};

// The coded bytes of a packet list: its data packets' payloads in order.
QByteArray payloadOf(const RtpPacketList &list)
{
    QByteArray bytes;
    const int k = list.packets.front()->extension.k;
    for (int i = 0; i < k; ++i) {
        const H264_Rtp_Data &p = *list.packets[size_t(i)];
        bytes.append(reinterpret_cast<const char *>(p.buffer + RtpConst::VideoHeaderSize), p.extension.dataLength);
    }
    return bytes;
}

// Decodes the lists in order with FFmpeg; the picture each gives (empty when none).
QList<QByteArray> decoded(const std::vector<const RtpPacketList *> &lists)
{
    H264Decoder decoder;
    QList<QByteArray> pictures;
    if (!decoder.Init())
        return pictures;
    for (const RtpPacketList *list : lists) {
        const int k = list->packets.front()->extension.k;
        std::vector<H264_Rtp_Data *> data;
        for (int i = 0; i < k; ++i)
            data.push_back(list->packets[size_t(i)].get());
        MediaFrame frame;
        QByteArray picture;
        if (H264Convert().assemble(data.data(), k, &frame)
            && decoder.decode(frame.data, frame.size, frame.time, frame.time2, frame.frameKind == 1)) {
            picture.resize(RawVideoFrame::i420Size(decoder.width(), decoder.height()));
            decoder.copyFrame(reinterpret_cast<unsigned char *>(picture.data()));
        }
        pictures.append(picture);
    }
    return pictures;
}

} // namespace

class tst_Rtp_VideoEncoder : public QObject
{
    Q_OBJECT

private slots:
    void keyFrames_data();
    void keyFrames();
    void stillPictureKeyFrames_data();
    void stillPictureKeyFrames();
    void packetListsCarryCountersAndParity();
    void startRefused_data();
    void startRefused();
    void pictureOfAnotherSizeIsDropped();
    void turnedPictures_data();
    void turnedPictures();
    void scaledPictures_data();
    void scaledPictures();
    void threadsRunLowered();
    void foreignFrameIsPacketised();
};

void tst_Rtp_VideoEncoder::keyFrames_data()
{
    QTest::addColumn<QList<int>>("requestsAt");
    QTest::addColumn<QList<int>>("markedAt");
    QTest::addColumn<QList<int>>("idrAt");

    // Pictures every 40 ms from 0 to 2480 ms; x264 starts with an IDR picture at 0.
    QTest::newRow("no request: only the first picture")
        << QList<int>{} << QList<int>{} << QList<int>{0};
    QTest::newRow("two requests 300 ms apart: one refresh once a second has passed")
        << QList<int>{200, 500} << QList<int>{} << QList<int>{0, 1040};
    QTest::newRow("two requests 1200 ms apart: two refreshes a second apart")
        << QList<int>{200, 1400} << QList<int>{} << QList<int>{0, 1040, 2080};
    QTest::newRow("a request long after the last key frame is served with the next picture")
        << QList<int>{1500} << QList<int>{} << QList<int>{0, 1520};
    QTest::newRow("a picture marked as wanting a key frame is the key frame")
        << QList<int>{} << QList<int>{1200} << QList<int>{0, 1200};
    QTest::newRow("a marked picture within the second waits like a request")
        << QList<int>{} << QList<int>{400} << QList<int>{0, 1040};
}

void tst_Rtp_VideoEncoder::keyFrames()
{
    QFETCH(QList<int>, requestsAt);
    QFETCH(QList<int>, markedAt);
    QFETCH(QList<int>, idrAt);

    Sent sent;
    QVERIFY(sent.start());
    for (int i = 0, t = 0; t <= 2480; ++i, t += FrameMs) {
        for (int r : requestsAt) {
            if (r > t - FrameMs && r <= t)
                sent.encoder.requestKeyFrame();
        }
        sent.clock = t;
        RawVideoFrame *frame = picture(i, t);
        frame->keyFrameWanted = markedAt.contains(t) ? 1 : 0;
        sent.feed(frame);
    }
    QList<int> idr;
    for (const auto &list : sent.lists) {
        if (list->packets.front()->frameKind == 1)
            idr.append(int(list->packets.front()->time));
    }
    QCOMPARE(idr, idrAt);
    QCOMPARE(sent.encoder.refreshes(), idrAt.size() - 1);
    QCOMPARE(int(sent.lists.size()), 63);
}

void tst_Rtp_VideoEncoder::stillPictureKeyFrames_data()
{
    // Each step: the time, the picture (its pattern's index), whether it comes marked as wanting a
    // key frame ("m") or after a receiver's request ("r"); then what goes out for each step: "I" the
    // IDR picture x264 coded, "R" that IDR picture's units sent again, "P" a coded picture.
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QList<int>>("pictures");
    QTest::addColumn<QString>("wishes");
    QTest::addColumn<QString>("sent");

    QTest::newRow("a still first picture repeated each second: coded once")
        << QList<int>{0, 1040, 2080, 3120, 3160} << QList<int>{0, 0, 0, 0, 1} << "-mmm-" << "IRRRP";
    QTest::newRow("a changed picture is coded as the key frame, then sent again")
        << QList<int>{0, 40, 1080, 2120, 2160} << QList<int>{0, 1, 1, 1, 2} << "--mm-" << "IPIRP";
    QTest::newRow("a receiver's request for the still picture")
        << QList<int>{0, 1040, 1080} << QList<int>{0, 0, 1} << "-r-" << "IRP";
    QTest::newRow("a repeat within the second is coded and the IDR picture is not its reference")
        << QList<int>{0, 400, 1040, 2080, 2120} << QList<int>{0, 0, 0, 0, 1} << "-mmm-" << "IPIRP";
    QTest::newRow("a changed picture that wants a key frame is coded")
        << QList<int>{0, 1040, 2080} << QList<int>{0, 0, 1} << "-mm" << "IRI";
}

// A still desktop repeats its picture as a key frame every second: x264 codes it once, and the
// repeats carry the same coded picture, so the receivers decode the same picture and the next
// coded picture refers to what both ends hold.
void tst_Rtp_VideoEncoder::stillPictureKeyFrames()
{
    QFETCH(QList<int>, times);
    QFETCH(QList<int>, pictures);
    QFETCH(QString, wishes);
    QFETCH(QString, sent);

    Sent run;
    QVERIFY(run.start());
    for (int i = 0; i < times.size(); ++i) {
        run.clock = times[i];
        if (wishes[i] == 'r')
            run.encoder.requestKeyFrame();
        RawVideoFrame *frame = picture(pictures[i], times[i]);
        frame->keyFrameWanted = wishes[i] == 'm' ? 1 : 0;
        run.feed(frame);
    }
    QCOMPARE(int(run.lists.size()), times.size());
    QString kinds;
    int lastCoded = -1;
    for (int i = 0; i < times.size(); ++i) {
        const RtpPacketList &list = *run.lists[size_t(i)];
        const bool key = list.packets.front()->frameKind == 1;
        const bool repeated = key && lastCoded >= 0 && payloadOf(list) == payloadOf(*run.lists[size_t(lastCoded)]);
        kinds += repeated ? 'R' : key ? 'I' : 'P';
        if (!repeated)
            lastCoded = i;
        // Every list is a frame of its own time; a key frame counts as one however it was made.
        QCOMPARE(qint64(list.packets.front()->time), qint64(times[i]));
    }
    QCOMPARE(kinds, sent);
    QCOMPARE(run.encoder.keyFramesRepeated(), int(sent.count('R')));
    QCOMPARE(run.encoder.keyFrames(), int(sent.count('R') + sent.count('I')));
    QCOMPARE(int(run.lists.back()->packets.front()->extension.keyFrameCounter), run.encoder.keyFrames() - 1);

    // The whole stream decodes, a repeat to the picture of the IDR picture it repeats, and what
    // follows a repeat decodes as it would straight after that IDR picture.
    std::vector<const RtpPacketList *> all;
    for (const auto &list : run.lists)
        all.push_back(list.get());
    const QList<QByteArray> pictures_ = decoded(all);
    for (int i = 0; i < pictures_.size(); ++i)
        QVERIFY2(!pictures_[i].isEmpty(), qPrintable(QStringLiteral("frame %1 not decoded").arg(i)));
    for (int i = 1; i < times.size(); ++i) {
        if (sent[i] != 'R')
            continue;
        int idr = i - 1;
        while (sent[idr] == 'R')
            --idr;
        QCOMPARE(pictures_[i], pictures_[idr]);
        if (i + 1 < times.size() && sent[i + 1] == 'P') {
            // The stream up to that IDR picture, then the picture after the repeat.
            std::vector<const RtpPacketList *> skipped(all.begin(), all.begin() + idr + 1);
            skipped.push_back(all[size_t(i + 1)]);
            QCOMPARE(decoded(skipped).back(), pictures_[i + 1]);
        }
    }
}

void tst_Rtp_VideoEncoder::packetListsCarryCountersAndParity()
{
    Sent sent;
    QVERIFY(sent.start());
    sent.clock = 0;
    for (int i = 0; i < 30; ++i) {
        if (i == 12) {
            sent.clock = 5000;
            sent.encoder.requestKeyFrame();
        }
        sent.feed(picture(i, i * FrameMs));
    }
    QCOMPARE(int(sent.lists.size()), 30);

    quint16 sequence = sent.lists.front()->packets.front()->header.sequenceNumber;
    int keyFrames = 0;
    for (int f = 0; f < int(sent.lists.size()); ++f) {
        const auto &packets = sent.lists[f]->packets;
        const H264_Rtp_Data &first = *packets.front();
        const int k = first.extension.k;
        const int m = first.extension.m;
        QCOMPARE(m, std::min((k + 4) / 5, 255)); // ceil(0.2 k), at most 255
        QCOMPARE(int(packets.size()), k + m);
        if (first.frameKind == 1)
            ++keyFrames;
        for (int i = 0; i < k + m; ++i) {
            const H264_Rtp_Data &p = *packets[size_t(i)];
            QCOMPARE(int(p.header.payloadType), i < k ? 96 : 97);
            QCOMPARE(p.header.sequenceNumber, sequence++);
            QCOMPARE(p.header.ssrc, 0x1234u);
            QCOMPARE(int(p.extension.frameCounter), f);
            QCOMPARE(int(p.extension.keyFrameCounter), keyFrames - 1);
            QCOMPARE(int(p.extension.packetNumber), i + 1);
            QCOMPARE(int(p.buffer[0]), 0x90);
            // Data packets are kept padded to the payload size; the padding is never sent.
            QCOMPARE(p.bufferSize, RtpConst::VideoHeaderSize + RtpConst::PayloadSize);
            if (i >= k)
                QCOMPARE(p.wireLength(), p.bufferSize);
        }
    }
    QCOMPARE(sent.lists.front()->packets.front()->frameKind, 1);
    QCOMPARE(keyFrames, 2);
    QCOMPARE(sent.lists[12]->packets.front()->frameKind, 1);
}

void tst_Rtp_VideoEncoder::startRefused_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("payload");
    QTest::addColumn<QSize>("scaled");

    const QSize none(0, 0);
    QTest::newRow("odd width") << 127 << 96 << 0 << RtpConst::PayloadSize << none;
    QTest::newRow("no height") << 128 << 0 << 0 << RtpConst::PayloadSize << none;
    QTest::newRow("rotation of no known type") << 128 << 96 << 6 << RtpConst::PayloadSize << none;
    QTest::newRow("payload too small for a fragment") << 128 << 96 << 0 << 2 << none;
    QTest::newRow("scaled to an odd width") << 128 << 96 << 0 << RtpConst::PayloadSize << QSize(63, 48);
    QTest::newRow("scaled to no height") << 128 << 96 << 0 << RtpConst::PayloadSize << QSize(64, 0);
}

void tst_Rtp_VideoEncoder::startRefused()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, rotation);
    QFETCH(int, payload);
    QFETCH(QSize, scaled);

    Sent sent;
    QVERIFY(!sent.start(width, height, rotation, payload, scaled));
    QVERIFY(!sent.encoder.isStarted());
    QVERIFY(!sent.encoder.x264().isOpen());
    // Nothing runs: a queued picture stays where it is.
    QVERIFY(sent.input.push(picture(0, 0)));
    QVERIFY(!sent.encoder.encodeStep());
    QCOMPARE(sent.input.count(), 1);
}

void tst_Rtp_VideoEncoder::turnedPictures_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("coded");
    QTest::newRow("a quarter turn") << 1 << QSize(Height, Width);
    QTest::newRow("a half turn") << 2 << QSize(Width, Height);
    QTest::newRow("three quarters") << 3 << QSize(Height, Width);
    QTest::newRow("mirrored") << 4 << QSize(Width, Height);
}

// A turned camera: the pictures come in their own size and are coded turned.
void tst_Rtp_VideoEncoder::turnedPictures()
{
    QFETCH(int, rotation);
    QFETCH(QSize, coded);

    Sent sent;
    QVERIFY(sent.start(Width, Height, rotation));
    QCOMPARE(QSize(sent.encoder.outputWidth(), sent.encoder.outputHeight()), coded);
    QCOMPARE(QSize(sent.encoder.x264().width(), sent.encoder.x264().height()), coded);
    for (int i = 0; i < 3; ++i) {
        sent.feed(picture(i, i * FrameMs));
        sent.clock += FrameMs;
    }
    QCOMPARE(sent.encoder.framesEncoded(), 3);
    QCOMPARE(sent.encoder.droppedPictures(), 0);
    QVERIFY(!sent.lists.empty());
    // A picture of the coded (turned) size is not what comes in: it is dropped.
    if (coded != QSize(Width, Height)) {
        sent.feed(picture(3, 3 * FrameMs, coded.width(), coded.height()));
        QCOMPARE(sent.encoder.droppedPictures(), 1);
    }
    sent.encoder.stop();
}

void tst_Rtp_VideoEncoder::scaledPictures_data()
{
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("coded");
    QTest::newRow("half the size") << QSize(Width / 2, Height / 2) << 0 << QSize(Width / 2, Height / 2);
    QTest::newRow("half the size, a quarter turn") << QSize(Width / 2, Height / 2) << 1
                                                    << QSize(Height / 2, Width / 2);
    QTest::newRow("its own size: not scaled") << QSize(Width, Height) << 0 << QSize(Width, Height);
}

// A file larger than the seats' pictures: its pictures come at their own size and are coded at
// the scaled one, the whole picture (a left half dark, a right half light) shrunk, not cut.
void tst_Rtp_VideoEncoder::scaledPictures()
{
    QFETCH(QSize, scaled);
    QFETCH(int, rotation);
    QFETCH(QSize, coded);

    Sent sent;
    QVERIFY(sent.start(Width, Height, rotation, RtpConst::PayloadSize, scaled));
    QCOMPARE(QSize(sent.encoder.outputWidth(), sent.encoder.outputHeight()), coded);
    QCOMPARE(QSize(sent.encoder.x264().width(), sent.encoder.x264().height()), coded);
    for (int i = 0; i < 3; ++i) {
        RawVideoFrame *halves = picture(i, i * FrameMs);
        for (int y = 0; y < Height; ++y) {
            std::memset(halves->data + y * Width, 40, Width / 2);
            std::memset(halves->data + y * Width + Width / 2, 200, Width / 2);
        }
        sent.feed(halves);
        sent.clock += FrameMs;
    }
    QCOMPARE(sent.encoder.framesEncoded(), 3);
    QCOMPARE(sent.encoder.droppedPictures(), 0);
    std::vector<const RtpPacketList *> lists;
    for (const auto &list : sent.lists)
        lists.push_back(list.get());
    const QByteArray last = decoded(lists).back();
    QCOMPARE(last.size(), RawVideoFrame::i420Size(coded.width(), coded.height()));
    if (rotation == 0) {
        // The middle row: dark on the left, light on the right, as the picture was.
        const auto *row = reinterpret_cast<const uchar *>(last.constData()) + (coded.height() / 2) * coded.width();
        QVERIFY2(qAbs(row[2] - 40) < 12, QByteArray::number(row[2]));
        QVERIFY2(qAbs(row[coded.width() - 3] - 200) < 12, QByteArray::number(row[coded.width() - 3]));
    }
    sent.encoder.stop();
}

// An encoder told to run lowered starts every thread of its own (the encode thread and x264's
// workers) that many steps below the thread that starts it, which itself stays where it was.
void tst_Rtp_VideoEncoder::threadsRunLowered()
{
    WorkSignal signal; // before the ring, which notifies it until it is gone
    RingQueue<RawVideoFrame> input(8);
    RtpPacketRing output(64);
    input.shareSignal(&signal);
    const QMap<long, int> before = threadNices();
    const int base = before.value(long(gettid()));
    {
        Rtp_VideoEncoder encoder;
        encoder.setQueues(&input, &output, &signal);
        encoder.setNiceSteps(3);
        // Large enough for x264 to share each picture among workers of its own on a machine with
        // more than one core.
        QVERIFY(encoder.start(300, 1000, 640, 480, 0, RtpConst::PayloadSize));
        encoder.launch(0x1234);
        QVERIFY(input.push(picture(0, 0, 640, 480)));
        QTRY_VERIFY(output.count() > 0);
        const QMap<long, int> started = threadsStartedSince(before, threadNices());
        QVERIFY(!started.isEmpty());
        for (auto it = started.begin(); it != started.end(); ++it)
            QCOMPARE(it.value(), std::min(19, base + 3));
        QCOMPARE(threadNices().value(long(gettid())), base);
        encoder.stop();
    }
    while (RtpPacketList *list = output.pop())
        delete list;
}

void tst_Rtp_VideoEncoder::pictureOfAnotherSizeIsDropped()
{
    Sent sent;
    QVERIFY(sent.start());
    sent.feed(picture(0, 0));
    sent.feed(picture(1, 40, 64, 48));     // smaller than the encoder's size: not read past its end
    RawVideoFrame *short_ = picture(2, 80);
    short_->size -= 1; // claims the right size but holds a byte too few
    sent.feed(short_);
    sent.feed(picture(3, 120));
    QCOMPARE(int(sent.lists.size()), 2);
    QCOMPARE(sent.encoder.droppedPictures(), 2);
}

void tst_Rtp_VideoEncoder::foreignFrameIsPacketised()
{
    RtpPacketRing output(4);
    Rtp_VideoEncoder encoder;
    encoder.setQueues(nullptr, &output);
    QVERIFY(encoder.start(300, 1000, Width, Height, 0, RtpConst::PayloadSize));
    QVERIFY(!encoder.packFrame(1, 0, 0, {})); // not launched
    encoder.launch(7);

    const QByteArray sps = QByteArray::fromHex("000000016742c01e");
    const QByteArray idr = QByteArray::fromHex("0000016588") + QByteArray(3000, 'x');
    const std::vector<H264NalUnit> units {
        {reinterpret_cast<const uchar *>(sps.constData()), int(sps.size()), 4},
        {reinterpret_cast<const uchar *>(idr.constData()), int(idr.size()), 3},
    };
    QVERIFY(encoder.packFrame(1, 40, 40, units));
    std::unique_ptr<RtpPacketList> list(output.pop());
    QVERIFY(list);
    // 4 + 3002 bytes: the SPS alone (the IDR is too large to join it), then three fragments.
    QCOMPARE(int(list->packets.size()), 4 + 1);
    QCOMPARE(int(list->packets.front()->extension.keyFrameCounter), 0);
    QCOMPARE(int(list->packets.back()->header.payloadType), 97);
    encoder.stop();
}

QTEST_GUILESS_MAIN(tst_Rtp_VideoEncoder)
#include "tst_Rtp_VideoEncoder.moc"
