#include "media/codec/RawVideoFrame.h"
#include "media/codec/Rtp_VideoEncoder.h"
#include "media/render/YUV420_Render.h"
#include "media/rtp/H264_Rtp_Data.h"
#include "media/rtp/MediaFrame.h"
#include "media/rtp/RtpConst.h"
#include "media/rtp/RtpPacketList.h"
#include "media/rtp/Rtp_VideoStock.h"
#include "media/stream/RtpPlayer.h"
#include "media/stream/ScreenSharePresenter.h"

#include "SteppedPlayerClock.h"

#include <QAbstractVideoSurface>
#include <QSignalSpy>
#include <QVideoSurfaceFormat>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// A real encoded stream goes through the receiving packet store into the stream players; every
// picture is decoded, shown on a video surface through YUV420_Render, and each decoded picture
// lives until the next one was shown.
namespace {

// The receiver takes a unit for a key frame only when a packet of it holds an IDR slice whole
// (H264Convert::assemble). At this size x264's key frame comes in one slice on a single core and in
// two on more (never more at this height): either way its last slice fits one packet of its own, so
// the stream starts with a key frame however many cores code it. (At 320 x 240 one core codes a
// single slice of one and a half packets, which goes in fragments.)
constexpr int ScreenSharePresenterWidth = 160;
constexpr int ScreenSharePresenterHeight = 120;
constexpr int Frames = 20;

RawVideoFrame *picture(int index)
{
    auto *frame = new RawVideoFrame(RawVideoFrame::i420Size(ScreenSharePresenterWidth, ScreenSharePresenterHeight));
    frame->width = ScreenSharePresenterWidth;
    frame->height = ScreenSharePresenterHeight;
    frame->pts = index * 40;
    for (int y = 0; y < ScreenSharePresenterHeight; ++y)
        for (int x = 0; x < ScreenSharePresenterWidth; ++x)
            frame->data[y * ScreenSharePresenterWidth + x] = uchar(((x + index * 4) / 16 + (y / 16)) % 2 ? 200 : 40);
    std::memset(frame->data + ScreenSharePresenterWidth * ScreenSharePresenterHeight, 128, size_t(ScreenSharePresenterWidth * ScreenSharePresenterHeight / 2));
    return frame;
}

// The access units of Frames encoded pictures, as the receive path hands them on: written into a
// receiving store as parsed datagrams and read out in order.
std::vector<std::unique_ptr<MediaFrame>> receivedUnits()
{
    qint64 clock = 0;
    RingQueue<RawVideoFrame> input(4);
    RtpPacketRing lists(64);
    Rtp_VideoEncoder encoder([&clock] { return clock; });
    encoder.setQueues(&input, &lists);
    std::vector<std::unique_ptr<MediaFrame>> units;
    if (!encoder.start(600, 1000, ScreenSharePresenterWidth, ScreenSharePresenterHeight, 0, RtpConst::PayloadSize))
        return units;
    encoder.launch(0x5EED, false);
    Rtp_VideoStock stock(false, [&clock] { return clock; });
    stock.start(RtpConst::PayloadSize, RtpConst::StockPermits, 1, RtpConst::StockTimeout1, RtpConst::StockTimeout2,
                RtpConst::ReceiverDepth);
    for (int i = 0; i < Frames; ++i) {
        clock = i * 40;
        input.push(picture(i));
        while (encoder.encodeStep()) {
        }
        while (RtpPacketList *list = lists.pop()) {
            for (const auto &sent : list->packets) {
                auto *copy = new H264_Rtp_Data;
                if (!copy->parse(sent->buffer, sent->wireLength(), RtpConst::PayloadSize) || stock.write(copy) != 0)
                    delete copy;
            }
            delete list;
        }
        bool moved = true;
        while (moved) {
            moved = stock.decodeStep(false);
            std::unique_ptr<MediaFrame> unit;
            FrameReadInfo info;
            if (stock.readFrame(unit, info)) {
                moved = true;
                if (unit)
                    units.push_back(std::move(unit));
            }
        }
    }
    encoder.stop();
    return units;
}

class RecordingSurface : public QAbstractVideoSurface
{
public:
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        return type == QAbstractVideoBuffer::NoHandle ? QList<QVideoFrame::PixelFormat>{QVideoFrame::Format_YUV420P}
                                                      : QList<QVideoFrame::PixelFormat>{};
    }
    bool start(const QVideoSurfaceFormat &format) override
    {
        if (format.frameWidth() > 0)
            ++starts;
        return QAbstractVideoSurface::start(format);
    }
    bool present(const QVideoFrame &frame) override
    {
        QVideoFrame f(frame);
        if (!f.map(QAbstractVideoBuffer::ReadOnly))
            return false;
        lumas.append(QByteArray(reinterpret_cast<const char *>(f.bits()), ScreenSharePresenterWidth * ScreenSharePresenterHeight));
        f.unmap();
        return true;
    }
    int starts = 0;
    QList<QByteArray> lumas;
};

// Mean absolute difference of two luma planes.
double lumaError(const QByteArray &a, const unsigned char *b)
{
    double sum = 0;
    for (int i = 0; i < ScreenSharePresenterWidth * ScreenSharePresenterHeight; ++i)
        sum += std::abs(int(uchar(a[i])) - int(b[i]));
    return sum / (ScreenSharePresenterWidth * ScreenSharePresenterHeight);
}

} // namespace

class tst_ScreenSharePresenter : public QObject
{
    Q_OBJECT

    std::vector<std::unique_ptr<MediaFrame>> m_units;

    void fill(RingQueue<MediaFrame> &ring)
    {
        for (const auto &u : m_units) {
            auto *copy = new MediaFrame(u->size);
            std::memcpy(copy->data, u->data, size_t(u->size));
            copy->frameKind = u->frameKind;
            copy->time = u->time;
            copy->time2 = u->time2;
            copy->frameNumber = u->frameNumber;
            QVERIFY(ring.push(copy));
        }
    }

private slots:
    void initTestCase()
    {
        m_units = receivedUnits();
        QCOMPARE(int(m_units.size()), Frames);
        QCOMPARE(m_units.front()->frameKind, 1);
    }

    void presenterShowsEveryPicture()
    {
        RingQueue<MediaFrame> ring(64);
        fill(ring);
        RecordingSurface surface;
        YUV420_Render render;
        render.setVideoSurface(&surface);
        const auto ownedPresenter = std::make_unique<ScreenSharePresenter>();
        ScreenSharePresenter &presenter = *ownedPresenter;
        // Only the view's take wakes the presenting thread for the next picture: a missed wake
        // stalls it for an hour.
        presenter.setIdleBound(std::chrono::hours(1));
        std::unique_ptr<DecodedFrame> shown;
        std::vector<std::unique_ptr<RawVideoFrame>> sources;
        for (int i = 0; i < Frames; ++i)
            sources.emplace_back(picture(i));
        int index = 0;
        double worst = 0;
        connect(&presenter, &ScreenSharePresenter::presented, &presenter, [&] {
            while (DecodedFrame *frame = presenter.takeFrame()) {
                RawVideoFrame *p = frame->picture.get();
                // The picture is shown from its own buffer; it stays alive until the next was shown.
                render.render(p->width, p->height,
                              QByteArray::fromRawData(reinterpret_cast<const char *>(p->data), p->size));
                worst = std::max(worst, lumaError(surface.lumas.last(), sources[size_t(index)]->data));
                QCOMPARE(p->pts, double(index * 40));
                ++index;
                shown.reset(frame);
            }
        }, Qt::QueuedConnection);
        presenter.start(&ring);
        QVERIFY(presenter.started());
        QTRY_COMPARE_WITH_TIMEOUT(index, Frames, 10000);
        QCOMPARE(surface.lumas.size(), Frames);
        QCOMPARE(surface.starts, 1); // one size, one configuration
        QVERIFY2(worst < 6, qPrintable(QString::number(worst)));
        QCOMPARE(presenter.videoWidth(), 0u);
        QVERIFY(ring.isEmpty());
        QElapsedTimer stopping;
        stopping.start();
        presenter.stop();
        QVERIFY(!presenter.started());
        QVERIFY2(stopping.elapsed() < 10000, "stop waited for the idle bound");
    }

    // A still desktop's key frame sent again: the same unit right after itself is shown again
    // without a decode, and the pictures after it are those that follow the first; the same unit
    // after another picture is decoded again.
    void keyFrameAgainIsShownWithoutDecoding()
    {
        // Which of the units goes in, in order: the key frame twice, two pictures, then the key
        // frame again after them (a real refresh: decoded).
        const QList<int> order{0, 0, 1, 2, 0, 0};
        auto present = [&](const QList<int> &units, int &again) {
            RingQueue<MediaFrame> ring(64);
            for (int i : units) {
                const MediaFrame &u = *m_units[size_t(i)];
                auto *copy = new MediaFrame(u.size);
                std::memcpy(copy->data, u.data, size_t(u.size));
                copy->frameKind = u.frameKind;
                copy->time = u.time;
                copy->time2 = u.time2;
                [&] { QVERIFY(ring.push(copy)); }();
            }
            const auto owned = std::make_unique<ScreenSharePresenter>();
            ScreenSharePresenter &presenter = *owned;
            presenter.setIdleBound(std::chrono::hours(1));
            QList<QByteArray> shown;
            connect(&presenter, &ScreenSharePresenter::presented, &presenter, [&] {
                while (DecodedFrame *frame = presenter.takeFrame()) {
                    shown.append(QByteArray(reinterpret_cast<const char *>(frame->picture->data), frame->picture->size));
                    delete frame;
                }
            }, Qt::QueuedConnection);
            presenter.start(&ring);
            [&] { QTRY_COMPARE_WITH_TIMEOUT(shown.size(), units.size(), 10000); }();
            again = presenter.keyFramesAgain();
            presenter.stop();
            return shown;
        };
        int again = 0;
        const QList<QByteArray> pictures = present(order, again);
        QCOMPARE(pictures.size(), order.size());
        QCOMPARE(again, 2);
        int plainAgain = 0;
        const QList<QByteArray> plain = present({0, 1, 2}, plainAgain);
        QCOMPARE(plainAgain, 0);
        QCOMPARE(pictures[0], plain[0]);
        QCOMPARE(pictures[1], plain[0]);
        QCOMPARE(pictures[2], plain[1]);
        QCOMPARE(pictures[3], plain[2]);
        QCOMPARE(pictures[4], plain[0]);
        QCOMPARE(pictures[5], plain[0]);
    }

    // Units that do not decode are dropped and told to the owner (once each: the stream then asks
    // for a key frame); the presenter goes on with the next ones, which come while it sleeps for
    // want of input (a missed wake would stall it for an hour). A picture cut short after the key
    // frame (what another host sends with the sender's address when it makes a one-packet frame of
    // a real packet's first bytes) decodes without an error into a damaged picture, in which the
    // decoder concealed the rest: it counts as not decoded too.
    void undecodableUnitsAreDroppedAndTold_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("shownBefore");
        QTest::addColumn<int>("after"); // the stream's pictures after the one cut short
        QTest::newRow("bytes that are no unit") << false << 0 << 0;
        QTest::newRow("a picture cut short after the key frame") << true << 1 << 0;
        // They are decoded on the damaged picture: none is shown before the next key picture, and
        // each is told.
        QTest::newRow("a picture cut short after the key frame, then the pictures after it") << true << 1
                                                                                               << Frames - 2;
    }

    void undecodableUnitsAreDroppedAndTold()
    {
        QFETCH(bool, cut);
        QFETCH(int, shownBefore);
        QFETCH(int, after);
        RingQueue<MediaFrame> ring(64);
        if (cut) {
            // The key frame, then the first 40 bytes of the next picture's slice.
            const MediaFrame &key = *m_units[0];
            auto *copy = new MediaFrame(key.size);
            std::memcpy(copy->data, key.data, size_t(key.size));
            copy->frameKind = key.frameKind;
            QVERIFY(ring.push(copy));
            const QByteArray next(reinterpret_cast<const char *>(m_units[1]->data), m_units[1]->size);
            const int slice = next.indexOf(QByteArray("\0\0\1", 3)) + 3;
            QVERIFY(slice >= 3 && slice < next.size() && (next.at(slice) & 31) == 1);
            const QByteArray unit = QByteArray("\0\0\0\1", 4) + next.mid(slice, 40);
            auto *cutShort = new MediaFrame(unit.size());
            std::memcpy(cutShort->data, unit.constData(), size_t(unit.size()));
            cutShort->frameKind = 3;
            QVERIFY(ring.push(cutShort));
            for (int i = 2; i < 2 + after; ++i) {
                auto *unitAfter = new MediaFrame(m_units[size_t(i)]->size);
                std::memcpy(unitAfter->data, m_units[size_t(i)]->data, size_t(unitAfter->size));
                unitAfter->frameKind = m_units[size_t(i)]->frameKind;
                QVERIFY(ring.push(unitAfter));
            }
        } else {
            auto *junk = new MediaFrame(64);
            std::memset(junk->data, 0xFF, 64);
            junk->frameKind = 3;
            QVERIFY(ring.push(junk));
        }
        const auto ownedPresenter = std::make_unique<ScreenSharePresenter>();
        ScreenSharePresenter &presenter = *ownedPresenter;
        presenter.setIdleBound(std::chrono::hours(1));
        std::atomic<int> undecodable{0};
        presenter.setUndecodable([&undecodable] { ++undecodable; });
        int count = 0;
        connect(&presenter, &ScreenSharePresenter::presented, &presenter, [&] {
            while (DecodedFrame *frame = presenter.takeFrame()) {
                ++count;
                delete frame;
            }
        }, Qt::QueuedConnection);
        presenter.start(&ring);
        QTRY_COMPARE(undecodable.load(), 1 + after);
        QTRY_VERIFY(ring.isEmpty());
        QTest::qWait(20);
        fill(ring);
        QTRY_COMPARE_WITH_TIMEOUT(count, shownBefore + Frames, 10000);
        presenter.stop();
        QCOMPARE(undecodable.load(), 1 + after);
        QCOMPARE(count, shownBefore + Frames);
    }

    // A picture-only stream through the stream player: its clock starts 200 ms after the first
    // picture (no sound store) and the pictures come out in order, paced by their times, to a view
    // that takes them as `presented` reaches it. A unit ahead of them that does not decode is told to
    // the owner, once.
    // The player runs on a clock the test steps, and the view takes what was presented between two
    // steps: however long a busy machine keeps the view or the player from running, the view is
    // never late on the player's clock, so the player leaves nothing out; what is judged is when, on
    // its clock, the player handed each picture out.
    void rtpPlayerPlaysPictures()
    {
        RingQueue<MediaFrame> ring(64);
        auto *junk = new MediaFrame(64);
        std::memset(junk->data, 0xFF, 64);
        junk->frameKind = 3;
        QVERIFY(ring.push(junk));
        fill(ring);
        const auto ownedPlayer = std::make_unique<RtpPlayer>();
        RtpPlayer &player = *ownedPlayer;
        SteppedPlayerClock clock;
        player.setClockSource(clock.source());
        // The clock starts by its own deadline and the pictures come by their times: with no other
        // wake, a thread that slept to its idle bound would stall for an hour, and the clock with it.
        player.setIdleBound(std::chrono::hours(1));
        player.setSources(&ring, nullptr, nullptr, nullptr, 1, 48000, 1);
        std::atomic<int> undecodable{0};
        player.setUndecodable([&undecodable] { ++undecodable; });
        // When, on its clock, the player handed each picture out (its thread).
        std::mutex handedMutex;
        std::vector<qint64> handedMs;
        connect(&player, &RtpPlayer::presented, &player, [&] {
            const qint64 at = clock.handedOut() / 1000;
            std::lock_guard<std::mutex> lock(handedMutex);
            handedMs.push_back(at);
        }, Qt::DirectConnection);
        QList<double> times;
        std::unique_ptr<RawVideoFrame> shown;
        connect(&player, &RtpPlayer::presented, &player, [&] {
            while (RawVideoFrame *frame = player.takeFrame()) {
                clock.took();
                times.append(frame->pts);
                shown.reset(frame);
            }
        }, Qt::QueuedConnection);
        player.start(true);
        // Every picture is decoded before the clock moves, however fast this machine decodes: the
        // decoder has taken every unit from the ring (and made all but the last).
        QTRY_VERIFY_WITH_TIMEOUT(ring.isEmpty(), 30000);
        // The first picture came at the start or later; the clock goes in large steps to just before
        // its start, then in small ones.
        constexpr qint64 FirstDueMs = SteppedPlayerClock::StartMs + 200;
        const qint64 endMs = FirstDueMs + 10000;
        for (;;) {
            QCoreApplication::processEvents();
            if (times.size() >= Frames || clock.ms() >= endMs)
                break;
            const qint64 stepMs = clock.ms() + 50 <= FirstDueMs ? 50 : SteppedPlayerClock::StepMs;
            QVERIFY2(clock.step(stepMs), qPrintable(clock.stalled()));
        }
        player.stop();
        QVERIFY(!player.started());
        QCOMPARE(times.size(), Frames);
        for (int i = 0; i < Frames; ++i)
            QCOMPARE(times[i], double(i * 40));
        QCOMPARE(player.latePictures(), 0);
        QCOMPARE(shown->width, ScreenSharePresenterWidth);
        QCOMPARE(undecodable.load(), 1);
        std::lock_guard<std::mutex> lock(handedMutex);
        QCOMPARE(int(handedMs.size()), Frames);
        qint64 worstLag = 0;
        for (int i = 1; i < Frames; ++i)
            worstLag = std::max(worstLag, handedMs[size_t(i)] - handedMs[size_t(i) - 1] - 40);
        qInfo() << "first handed out at" << handedMs[0] << "ms, worst lag" << worstLag << "ms";
        // The clock waited 200 ms for sound after the first picture came, which was at the start or
        // later.
        QVERIFY2(handedMs[0] > FirstDueMs, qPrintable(QString::number(handedMs[0])));
        // Paced: no picture before its time after the first; and none later than the turn that found
        // it due (a turn reads the clock three times, and the test may step it after each read).
        for (int i = 1; i < Frames; ++i)
            QVERIFY2(handedMs[size_t(i)] - handedMs[0] >= i * 40,
                     qPrintable(QStringLiteral("picture %1 handed out %2 ms after the first")
                                    .arg(i)
                                    .arg(handedMs[size_t(i)] - handedMs[0])));
        QVERIFY2(worstLag <= 2 * SteppedPlayerClock::StepMs, qPrintable(QString::number(worstLag)));
    }
};

QTEST_MAIN(tst_ScreenSharePresenter)
#include "tst_ScreenSharePresenter.moc"
