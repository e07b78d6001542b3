#include "media/player/AVFileReader.h"

#include <QtTest>

#include <limits>

namespace {

// FFmpeg's "no time stamp" value.
constexpr qint64 NoStamp = std::numeric_limits<qint64>::min();

} // namespace

// The reader's size bound and its time stamping of decoded frames.
class tst_AVFileReader : public QObject
{
    Q_OBJECT

private slots:
    void outputSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("maxHeight");
        QTest::addColumn<int>("outWidth");
        QTest::addColumn<int>("outHeight");
        QTest::newRow("width bound only") << 1920 << 1080 << 1280 << 0 << 1280 << 720;
        QTest::newRow("no bound, width to a multiple of 4") << 1366 << 768 << 0 << 0 << 1364 << 768;
        QTest::newRow("inside both bounds: never enlarged") << 640 << 480 << 1920 << 1080 << 640 << 480;
        QTest::newRow("height bound wins") << 1080 << 1920 << 1920 << 1080 << 604 << 1080;
        QTest::newRow("both bounds, the larger factor") << 3840 << 2160 << 1920 << 1200 << 1920 << 1080;
        QTest::newRow("odd height made even") << 322 << 241 << 0 << 0 << 320 << 240;
        QTest::newRow("a bound below 1 counts as none") << 800 << 600 << -5 << 0 << 800 << 600;
        QTest::newRow("factor truncates before rounding") << 1000 << 1000 << 333 << 0 << 332 << 332;
    }

    void outputSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, maxWidth);
        QFETCH(int, maxHeight);
        int w = -1, h = -1;
        AVFileReader::outputSize(width, height, maxWidth, maxHeight, w, h);
        QTEST(w, "outWidth");
        QTEST(h, "outHeight");
    }

    // One frame stamped against a record in a given state: the pts, the duration kept and the next
    // pts the record expects.
    void stamp_data()
    {
        QTest::addColumn<int>("timeBaseNum");
        QTest::addColumn<int>("timeBaseDen");
        QTest::addColumn<qint64>("startTime");
        QTest::addColumn<double>("previousPts");
        QTest::addColumn<double>("previousNext");
        QTest::addColumn<double>("previousDuration");
        QTest::addColumn<qint64>("bestEffort");
        QTest::addColumn<qint64>("packetDuration");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("pts");
        QTest::addColumn<double>("duration");

        // Audio: the duration comes from the samples, truncated to whole ms.
        QTest::newRow("audio samples") << 1 << 48000 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(96000)
                                       << qint64(1024) << 1024 << 48000 << 2000.0 << 21.0;
        QTest::newRow("start time subtracted") << 1 << 1000 << qint64(500) << 0.0 << 0.0 << 0.0 << qint64(1500)
                                               << qint64(0) << 960 << 48000 << 1000.0 << 20.0;
        QTest::newRow("no stamp: the expected next pts") << 1 << 1000 << qint64(0) << 100.0 << 121.0 << 21.0
                                                         << NoStamp << qint64(0) << 1024 << 48000 << 121.0 << 21.0;
        // Video: packet duration, then the step from the previous pts, then the last duration,
        // then one tick of the decoder's time base.
        QTest::newRow("packet duration") << 1 << 90000 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(90000)
                                         << qint64(3600) << 0 << 0 << 1000.0 << 40.0;
        QTest::newRow("step from the previous pts") << 1 << 1000 << qint64(0) << 1000.0 << 1033.0 << 33.0
                                                    << qint64(1050) << qint64(0) << 0 << 0 << 1050.0 << 50.0;
        QTest::newRow("after pts 0: the last duration") << 1 << 1000 << qint64(0) << 0.0 << 33.0 << 33.0
                                                        << qint64(33) << qint64(0) << 0 << 0 << 33.0 << 33.0;
        QTest::newRow("nothing known: one tick") << 1 << 1000 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(0)
                                                 << qint64(0) << 0 << 0 << 0.0 << 40.0;
    }

    void stamp()
    {
        QFETCH(int, timeBaseNum);
        QFETCH(int, timeBaseDen);
        QFETCH(qint64, startTime);
        QFETCH(double, previousPts);
        QFETCH(double, previousNext);
        QFETCH(double, previousDuration);
        QFETCH(qint64, bestEffort);
        QFETCH(qint64, packetDuration);
        QFETCH(int, samples);
        QFETCH(int, rate);
        QFETCH(double, pts);
        QFETCH(double, duration);

        AVFileReader::TimeRecord record;
        record.timeBaseNum = timeBaseNum;
        record.timeBaseDen = timeBaseDen;
        record.startTime = startTime;
        record.pts = previousPts;
        record.nextPts = previousNext;
        record.lastDuration = previousDuration;
        // The decoder's tick: 25 frames a second.
        QCOMPARE(AVFileReader::stamp(record, bestEffort, packetDuration, samples, rate, 1, 25), pts);
        QCOMPARE(record.pts, pts);
        QCOMPARE(record.lastDuration, duration);
        QCOMPARE(record.nextPts, pts + duration);
    }

    // A run of stamped frames without stamps follows on from the first.
    void unstampedRunFollowsOn()
    {
        AVFileReader::TimeRecord record;
        record.timeBaseNum = 1;
        record.timeBaseDen = 1000;
        QCOMPARE(AVFileReader::stamp(record, 200, 0, 441, 44100, 1, 25), 200.0);
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(AVFileReader::stamp(record, NoStamp, 0, 441, 44100, 1, 25), 200.0 + i * 10);
    }
};

QTEST_GUILESS_MAIN(tst_AVFileReader)
#include "tst_AVFileReader.moc"
