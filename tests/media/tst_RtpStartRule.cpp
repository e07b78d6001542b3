#include "media/stream/RtpStartRule.h"

#include <QtTest>

namespace {

// The players' lead: the receiving store's depth.
constexpr qint64 Lead = 500;

} // namespace

// When a seat's player starts the live video's clock, on its own clock stepped to just before and
// just after each limit: sound half a second after its first packet came or once half a second of
// it waits (never both in a row), pictures or sound alone after waiting a little for the other.
class tst_RtpStartRule : public QObject
{
    Q_OBJECT

private slots:
    void start_data()
    {
        // Arrivals and now on the player's clock (ms, -1: none); places on the media timeline.
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("firstPicture");
        QTest::addColumn<qint64>("firstSound");
        QTest::addColumn<double>("picturePts");
        QTest::addColumn<double>("soundPts");
        QTest::addColumn<double>("soundEndPts");
        QTest::addColumn<bool>("picturesStored");
        QTest::addColumn<bool>("soundStored");
        QTest::addColumn<bool>("startsNow");
        QTest::addColumn<double>("at");
        QTest::addColumn<qint64>("inMs");

        // Both came, 20 ms of sound waiting: the lead runs from the first sound's arrival.
        QTest::newRow("sound came 499 ms ago: 1 ms to go")
            << qint64(1499) << qint64(1010) << qint64(1000) << 40.0 << 0.0 << 20.0 << true << true << false << 0.0
            << qint64(1);
        QTest::newRow("sound came 500 ms ago: starts at the sound, the earlier")
            << qint64(1500) << qint64(1010) << qint64(1000) << 40.0 << 0.0 << 20.0 << true << true << true << 0.0
            << qint64(0);
        QTest::newRow("sound came 500 ms ago: starts at the picture, the earlier")
            << qint64(1500) << qint64(1010) << qint64(1000) << -40.0 << 0.0 << 20.0 << true << true << true << -40.0
            << qint64(0);
        // The store held the first packets back for its depth and handed them out together: the
        // lead waits behind the first sound already, and is not waited for again.
        QTest::newRow("just came, 499 ms of sound waiting: 1 ms to go")
            << qint64(1000) << qint64(1000) << qint64(1000) << 0.0 << 0.0 << 499.0 << true << true << false << 0.0
            << qint64(1);
        QTest::newRow("just came, 500 ms of sound waiting: starts at once")
            << qint64(1000) << qint64(1000) << qint64(1000) << 0.0 << 0.0 << 500.0 << true << true << true << 0.0
            << qint64(0);
        QTest::newRow("came 300 ms ago, 200 ms waiting: the longer counts, 200 ms to go")
            << qint64(1300) << qint64(1000) << qint64(1000) << 0.0 << 0.0 << 200.0 << true << true << false << 0.0
            << qint64(200);
        // Sound alone waits for pictures as long as the lead and 1 ms, whatever their store holds.
        QTest::newRow("sound alone, 500 ms: 1 ms to go")
            << qint64(1500) << qint64(-1) << qint64(1000) << 0.0 << 80.0 << 100.0 << true << true << false << 0.0
            << qint64(1);
        QTest::newRow("sound alone, no pictures stored, 500 ms: 1 ms to go")
            << qint64(1500) << qint64(-1) << qint64(1000) << 0.0 << 80.0 << 100.0 << false << true << false << 0.0
            << qint64(1);
        QTest::newRow("sound alone, 501 ms: starts at the sound")
            << qint64(1501) << qint64(-1) << qint64(1000) << 0.0 << 80.0 << 100.0 << false << true << true << 80.0
            << qint64(0);
        // Pictures alone wait 200 ms and 1 for sound, 500 ms and 1 when its store holds some.
        QTest::newRow("pictures alone, no sound stored, 200 ms: 1 ms to go")
            << qint64(1200) << qint64(1000) << qint64(-1) << 40.0 << 0.0 << -1.0 << true << false << false << 0.0
            << qint64(1);
        QTest::newRow("pictures alone, no sound stored, 201 ms: starts at the picture")
            << qint64(1201) << qint64(1000) << qint64(-1) << 40.0 << 0.0 << -1.0 << true << false << true << 40.0
            << qint64(0);
        QTest::newRow("pictures alone, sound stored, 201 ms: 300 ms to go")
            << qint64(1201) << qint64(1000) << qint64(-1) << 40.0 << 0.0 << -1.0 << true << true << false << 0.0
            << qint64(300);
        QTest::newRow("pictures alone, sound stored, 501 ms: starts at the picture")
            << qint64(1501) << qint64(1000) << qint64(-1) << 40.0 << 0.0 << -1.0 << true << true << true << 40.0
            << qint64(0);
        QTest::newRow("nothing came: only new input starts it")
            << qint64(5000) << qint64(-1) << qint64(-1) << 0.0 << 0.0 << -1.0 << true << true << false << 0.0
            << qint64(-1);
    }

    void start()
    {
        QFETCH(qint64, now);
        QFETCH(qint64, firstPicture);
        QFETCH(qint64, firstSound);
        QFETCH(double, picturePts);
        QFETCH(double, soundPts);
        QFETCH(double, soundEndPts);
        QFETCH(bool, picturesStored);
        QFETCH(bool, soundStored);
        QFETCH(bool, startsNow);
        QFETCH(double, at);
        QFETCH(qint64, inMs);

        RtpStartRule::Seen seen;
        seen.nowMs = now;
        seen.firstPictureMs = firstPicture;
        seen.firstSoundMs = firstSound;
        seen.pictureWaiting = firstPicture >= 0;
        seen.picturePts = picturePts;
        seen.soundWaiting = firstSound >= 0;
        seen.soundPts = soundPts;
        seen.soundEndPts = soundEndPts;
        seen.picturesStored = picturesStored;
        seen.soundStored = soundStored;
        const RtpStartRule::Start start = RtpStartRule::decide(seen, Lead);
        QCOMPARE(start.now, startsNow);
        if (startsNow)
            QCOMPARE(start.at, at);
        QCOMPARE(start.inMs, inMs);
    }
};

QTEST_APPLESS_MAIN(tst_RtpStartRule)
#include "tst_RtpStartRule.moc"
