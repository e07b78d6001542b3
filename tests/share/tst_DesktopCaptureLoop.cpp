#include "media/capture/DesktopCapturer.h"
#include "media/rtp/FrameRateController.h"
#include "net/base/WorkSignal.h"
#include "share/stream/DesktopCaptureLoop.h"

#include "FakeScreenGrabber.h"

#include <QtTest>

#include <memory>

// The capture loop on a stepped clock over a monitor the test paints: when pictures are taken,
// how long the loop sleeps, and what it repeats on a still desktop.
class tst_DesktopCaptureLoop : public QObject
{
    Q_OBJECT

    struct Rig
    {
        explicit Rig(int fps = 25)
            : capturer([this] { return std::make_unique<FakeScreenGrabber>(320, 240, &screen); }),
              loop([this] { return now; })
        {
            rate.reset(fps, fps, 20);
            capturer.open(1920, 1080, true);
            capturer.setSkipUnchanged(true);
            loop.start(&capturer, &ring, &rate, &signal, false);
        }
        // Pops what the loop queued: (pts, key frame wanted) of each.
        QList<QPair<qint64, bool>> taken()
        {
            QList<QPair<qint64, bool>> out;
            while (RawVideoFrame *p = ring.pop()) {
                out << qMakePair(qint64(p->pts), p->keyFrameWanted != 0);
                if (p->width != 320 || p->height != 240 || p->size != 320 * 240 * 3 / 2)
                    ++misshapen;
                delete p;
            }
            return out;
        }
        // Runs the loop as its thread would until the clock reaches `until`: each turn waits
        // exactly as long as the loop asked.
        int runUntil(qint64 until)
        {
            int turns = 0;
            while (now < until) {
                const int wait = loop.step();
                ++turns;
                now += wait;
            }
            return turns;
        }

        FakeScreenGrabber::State screen;
        DesktopCapturer capturer;
        FrameRateController rate;
        RingQueue<RawVideoFrame> ring{64};
        WorkSignal signal;
        qint64 now = 0;
        int misshapen = 0;
        DesktopCaptureLoop loop;
    };

private slots:
    // A changing desktop is captured once per interval of the controller, each picture stamped
    // with the loop's clock, and between two the loop sleeps for the rest of the interval.
    void capturesOncePerInterval()
    {
        Rig r(25);
        QCOMPARE(r.loop.step(), 40); // the first picture at once
        QCOMPARE(r.taken().size(), 1);
        r.now = 15;
        r.screen.changed = true;
        QCOMPARE(r.loop.step(), 25); // not due: the rest of the interval
        QCOMPARE(r.taken().size(), 0);
        r.now = 40;
        QCOMPARE(r.loop.step(), 40);
        const auto pictures = r.taken();
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures.first().first, qint64(40));
        QVERIFY(!pictures.first().second);
        QCOMPARE(r.loop.capturedCount(), 2);
        QCOMPARE(r.misshapen, 0);
    }

    void followsTheController_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("pictures");
        QTest::newRow("25 fps: 25 a second") << 25 << 25;
        QTest::newRow("10 fps: 10 a second") << 10 << 10;
        QTest::newRow("3 fps: 3 a second") << 3 << 3;
    }

    void followsTheController()
    {
        QFETCH(int, fps);
        QFETCH(int, pictures);
        Rig r(fps);
        int taken = 0;
        while (r.now < 1000) {
            r.screen.changed = true;
            r.now += r.loop.step();
            taken += r.taken().size();
        }
        QCOMPARE(taken, pictures);
    }

    // Pictures keep to deadlines one interval apart: neither the capture's own time nor a late
    // wake-up lengthens the period, so a desktop changing at the controller's rate is captured at
    // that rate. A capture slower than the interval overruns the next deadline, which is skipped
    // rather than made up at once.
    void keepsToItsDeadlines_data()
    {
        QTest::addColumn<int>("captureMs");
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<int>("spacing");
        QTest::newRow("instant capture: every 40 ms") << 0 << 0 << 40;
        QTest::newRow("7 ms capture: every 40 ms") << 7 << 0 << 40;
        QTest::newRow("7 ms capture, wakes 3 ms late: every 40 ms") << 7 << 3 << 40;
        QTest::newRow("39 ms capture: every 40 ms") << 39 << 0 << 40;
        QTest::newRow("40 ms capture: every 40 ms") << 40 << 0 << 40;
        QTest::newRow("50 ms capture: every second deadline") << 50 << 0 << 80;
    }

    void keepsToItsDeadlines()
    {
        QFETCH(int, captureMs);
        QFETCH(int, lateMs);
        QFETCH(int, spacing);
        Rig r(25);
        r.screen.onGrab = [&r, captureMs] { r.now += captureMs; };
        QList<qint64> stamps;
        while (r.now < 1000) {
            r.screen.changed = true;
            const int wait = r.loop.step();
            QVERIFY(wait >= 0);
            for (const auto &picture : r.taken())
                stamps << picture.first;
            r.now += wait + lateMs;
        }
        // The first picture at once, then each at its deadline (plus the wake-up's lateness).
        QCOMPARE(stamps.size(), (1000 + spacing - 1 - lateMs) / spacing);
        for (int k = 0; k < stamps.size(); ++k)
            QCOMPARE(stamps.at(k), qint64(k * spacing + (k > 0 ? lateMs : 0)));
    }

    // A thread held off the processor for several periods takes one picture when it wakes and
    // goes on at the next deadline still ahead: the deadlines it slept through are not made up in
    // a burst of pictures.
    void stallSkipsTheMissedDeadlines()
    {
        Rig r(25);
        r.screen.onGrab = [&r] { r.now += 7; };
        QCOMPARE(r.loop.step(), 33);
        QCOMPARE(r.taken().size(), 1);
        r.now = 300; // woke seven deadlines late
        r.screen.changed = true;
        const int wait = r.loop.step();
        QCOMPARE(r.taken().size(), 1);
        QCOMPARE(wait, 13); // the capture ended at 307; the deadline of 320 is the next ahead
        r.now += wait;
        QList<qint64> stamps;
        while (r.now < 400) {
            r.screen.changed = true;
            const int next = r.loop.step();
            for (const auto &picture : r.taken())
                stamps << picture.first;
            r.now += next;
        }
        QCOMPARE(stamps, (QList<qint64>{320, 360}));
        QCOMPARE(r.loop.capturedCount(), 4);
    }

    // A still desktop costs one look for changes per interval and no grab; after a second without
    // a picture the last one goes again asking for a key frame, once a second.
    void stillDesktopRepeatsTheLastPictureOnceASecond()
    {
        Rig r(25);
        r.loop.step();
        QCOMPARE(r.taken().size(), 1);
        QCOMPARE(r.screen.grabs.load(), 1);
        r.now = 40;
        const int looksBefore = r.screen.looks.load();
        const int turns = r.runUntil(3001);
        // Each turn slept a whole interval: no turn without a reason.
        QCOMPARE(turns, (3001 - 40 + 39) / 40);
        QCOMPARE(r.screen.looks.load() - looksBefore, turns);
        QCOMPARE(r.screen.grabs.load(), 1);
        const auto repeats = r.taken();
        QCOMPARE(repeats.size(), 2);
        QCOMPARE(repeats.at(0).first, qint64(1040));
        QVERIFY(repeats.at(0).second);
        QCOMPARE(repeats.at(1).first, qint64(2080));
        QVERIFY(repeats.at(1).second);
        QCOMPARE(r.loop.repeatedCount(), 2);

        // A change is captured at the next turn, as a plain picture.
        r.screen.changed = true;
        r.now += r.loop.step();
        const auto fresh = r.taken();
        QCOMPARE(fresh.size(), 1);
        QVERIFY(!fresh.first().second);
    }

    // Before the first picture there is nothing to repeat.
    void nothingRepeatedBeforeTheFirstPicture()
    {
        Rig r(25);
        r.screen.changed = false;
        // The capturer's first grab always takes a picture; skip it to mimic a screen that
        // refuses to be grabbed from the start.
        r.capturer.close();
        r.runUntil(5000);
        QCOMPARE(r.taken().size(), 0);
        QCOMPARE(r.loop.repeatedCount(), 0);
    }

    // While the encoder has not taken the queued pictures the loop waits a little and takes none.
    void fullRingWaits()
    {
        Rig r(25);
        RingQueue<RawVideoFrame> small(2);
        r.loop.stop();
        r.loop.start(&r.capturer, &small, &r.rate, &r.signal, false);
        r.now = 0;
        r.loop.step();
        QCOMPARE(small.count(), 1);
        r.now = 40;
        r.screen.changed = true;
        QCOMPARE(r.loop.step(), DesktopCaptureLoop::FullRingWaitMs);
        QCOMPARE(small.count(), 1);
        delete small.pop();
        QCOMPARE(r.loop.step(), 40);
        QCOMPARE(small.count(), 1);
        small.clear();
    }

    // The thread sleeps between turns and stop wakes it at once, even from a long sleep.
    void threadStopsFromItsSleep()
    {
        FakeScreenGrabber::State screen;
        DesktopCapturer capturer([&screen] { return std::make_unique<FakeScreenGrabber>(64, 48, &screen); });
        QVERIFY(capturer.open(1920, 1080, true));
        capturer.setSkipUnchanged(true);
        FrameRateController rate;
        rate.reset(3, 3, 20);
        RingQueue<RawVideoFrame> ring(8);
        WorkSignal signal;
        DesktopCaptureLoop loop;
        loop.start(&capturer, &ring, &rate, &signal);
        QTRY_COMPARE(loop.capturedCount(), 1);
        loop.stop();
        QVERIFY(!loop.isRunning());
        ring.clear();
    }
};

QTEST_GUILESS_MAIN(tst_DesktopCaptureLoop)
#include "tst_DesktopCaptureLoop.moc"
