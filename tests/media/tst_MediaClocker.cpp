#include "media/player/MediaClocker.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

// The media clock on a stepped clock: the audio anchor and the 3 ms contiguity of written sound,
// the picture rules on sound and on elapsed time, video taking the clock over, pictures keeping
// to the sound of a device that starts late, sound after a dry-out, the end of a play whose output
// ran dry or keeps its last sound, and pausing.
class tst_MediaClocker : public QObject
{
    Q_OBJECT

    qint64 m_nowUs = 0;
    MediaClocker make() { return MediaClocker([this] { return m_nowUs; }); }
    // A clock for 48 kHz sound, started at base on the test's time.
    MediaClocker started(double base)
    {
        MediaClocker clock = make();
        clock.init(48000);
        clock.start(base);
        return clock;
    }
    void at(double ms) { m_nowUs = qint64(ms * 1000); }

    static AudioBlock block(double pts, int samples = 4800)
    {
        AudioBlock b;
        b.pts = pts;
        b.samples = samples;
        b.durationUs = qint64(samples) * 1000000 / 48000;
        b.bytes = samples * 2;
        return b;
    }


    // A sound output on the stepped clock, as a sound server drives it: it holds at most bufferUs,
    // starts playing startUs after the run began, consumes in real time and reports what it played
    // in steps of stepUs. One that keeps its last sound (keepsLast) waits after running dry until it
    // holds all but 20 ms of its buffer again, as a server waits for a fuller buffer before it
    // starts a stream; otherwise it plays whatever it is given at once. It stands still, holding
    // what it holds, from stallFromUs for stallUs (a server that stopped taking sound for a while).
    struct SteppedOutput
    {
        qint64 bufferUs = 100000;
        qint64 startUs = 0;
        qint64 stepUs = 20000;
        bool keepsLast = false;
        qint64 stallFromUs = -1;
        qint64 stallUs = 0;
        qint64 writtenUs = 0;
        qint64 consumedUs = 0;
        bool playing = false;
        qint64 movedAtUs = 0; // when the reported length last changed

        qint64 reported() const { return consumedUs / stepUs * stepUs; }
        bool hasRoomFor(qint64 us) const { return bufferUs - (writtenUs - consumedUs) > us; }
        // One tick of tickUs ending at t (from the start of the run).
        void tick(qint64 t, qint64 tickUs)
        {
            const qint64 before = reported();
            const qint64 held = writtenUs - consumedUs;
            if (!playing && t >= startUs && held > 0 && (!keepsLast || held >= bufferUs - 20000))
                playing = true;
            const bool stalled = stallFromUs >= 0 && t > stallFromUs && t <= stallFromUs + stallUs;
            if (playing && !stalled) {
                consumedUs = std::min(writtenUs, consumedUs + tickUs);
                if (consumedUs == writtenUs && keepsLast)
                    playing = false;
            }
            if (reported() != before)
                movedAtUs = t;
        }
    };

private slots:
    void init() { m_nowUs = 5000000; }

    // A first 100 ms block at 0 anchors the sound; the second block starts gap ms after the first
    // ended, offered once playedUs of sound were heard at elapsed e.
    void audioDue_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<qint64>("playedUs");
        QTest::addColumn<double>("e");
        QTest::addColumn<int>("result");
        QTest::newRow("back to back, nothing heard yet") << 0.0 << qint64(0) << 0.0 << 1;
        QTest::newRow("2.9 ms later is still contiguous") << 2.9 << qint64(0) << 0.0 << 1;
        QTest::newRow("2.9 ms earlier is still contiguous") << -2.9 << qint64(0) << 0.0 << 1;
        QTest::newRow("3 ms gap waits while the sink plays") << 3.0 << qint64(50000) << 50.0 << 0;
        QTest::newRow("3 ms gap waits when drained before its time") << 3.0 << qint64(100000) << 102.0 << 0;
        QTest::newRow("3 ms gap written once the clock reaches it") << 3.0 << qint64(100000) << 103.0 << 1;
        QTest::newRow("late block after a drain is written at once") << 40.0 << qint64(100000) << 200.0 << 1;
        // A device that has not started yet (it waits for a fuller buffer) must not hold a later
        // block back for ever.
        QTest::newRow("3 ms gap before the sink starts waits for its time") << 3.0 << qint64(0) << 50.0 << 0;
        QTest::newRow("3 ms gap before the sink starts is written on time") << 3.0 << qint64(0) << 103.0 << 1;
    }
    void audioDue()
    {
        QFETCH(double, gap);
        QFETCH(qint64, playedUs);
        QFETCH(double, e);
        QFETCH(int, result);
        const qint64 origin = m_nowUs;
        MediaClocker clock = started(0);
        QVERIFY(clock.isStarted());
        QCOMPARE(clock.audioDue(block(0)), 1);
        QVERIFY(clock.hasAudioAnchor());
        QCOMPARE(clock.queuedEndPts(), 100.0);
        QCOMPARE(clock.queuedUs(), qint64(100000));
        m_nowUs = origin + qint64(e * 1000);
        clock.position(playedUs);
        QCOMPARE(clock.audioDue(block(100 + gap)), result);
        if (result)
            QCOMPARE(clock.queuedEndPts(), 200 + gap);
        else
            QCOMPARE(clock.queuedEndPts(), 100.0);
    }

    // A 100 ms block at 0, all of it reported played, and 21 us more (an output's count after a
    // long dry spell need not match what was written to the microsecond); the next block comes
    // after a stretch of lostMs. The clock stands
    // at the end of the written sound, so that block is never due on it; restarted at the block,
    // the clock takes it at once and runs on from it.
    void restartAtTakesTheSoundAfterAStretch_data()
    {
        QTest::addColumn<double>("lostMs");
        QTest::newRow("a second lost") << 1000.0;
        QTest::newRow("an hour lost") << 3600000.0;
    }
    void restartAtTakesTheSoundAfterAStretch()
    {
        QFETCH(double, lostMs);
        const qint64 origin = m_nowUs;
        MediaClocker clock = started(0);
        QCOMPARE(clock.audioDue(block(0)), 1);
        m_nowUs = origin + qint64(lostMs * 1000) + 60000000;
        clock.position(100021);
        const AudioBlock after = block(100 + lostMs);
        QCOMPARE(clock.audioDue(after), 0);
        clock.restartAt(after.pts);
        QCOMPARE(clock.position(100021), after.pts);
        QCOMPARE(clock.audioDue(after), 1);
        QCOMPARE(clock.queuedEndPts(), after.pts + 100);
        // Its sound heard half-way: the clock follows it.
        m_nowUs += 50000;
        QCOMPARE(clock.position(150021), after.pts + 50);
        QCOMPARE(clock.videoDue(after.pts + 40), 1);
        QCOMPARE(clock.videoDue(after.pts + 80), 0);
    }

    // While sound plays its position is the heard part of the queued blocks; once drained it
    // runs on elapsed time from the end of the sound.
    void positionFollowsHeardSound()
    {
        const qint64 origin = m_nowUs;
        MediaClocker clock = started(1000);
        QCOMPARE(clock.position(0), 1000.0); // no anchor: elapsed + base
        QCOMPARE(clock.audioDue(block(1000)), 1);
        QCOMPARE(clock.audioDue(block(1100)), 1); // contiguous
        QCOMPARE(clock.blockCount(), 2);
        m_nowUs = origin + 130000;
        QCOMPARE(clock.position(130000), 1130.0);
        QCOMPARE(clock.blockCount(), 1); // the first block was heard
        QCOMPARE(clock.position(120000), 1130.0); // a smaller played value is ignored
        m_nowUs = origin + 200000;
        QCOMPARE(clock.position(200000), 1200.0); // drained
        m_nowUs = origin + 250000;
        QCOMPARE(clock.position(200000), 1250.0); // and running on elapsed time
    }

    // Pictures against sound at elapsed 60 with 60 ms of a 100 ms block heard (h = 60, g = 100).
    void videoDueOnSound_data()
    {
        QTest::addColumn<double>("pts");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("videoAnchor");
        QTest::newRow("before the heard sound: show") << 50.0 << 1 << false;
        QTest::newRow("ahead of the heard sound: wait") << 80.0 << 0 << false;
        QTest::newRow("beyond the queued sound: wait") << 130.0 << 0 << false;
    }
    void videoDueOnSound()
    {
        QFETCH(double, pts);
        QFETCH(int, result);
        QFETCH(bool, videoAnchor);
        const qint64 origin = m_nowUs;
        MediaClocker clock = started(0);
        QCOMPARE(clock.audioDue(block(0)), 1);
        m_nowUs = origin + 60000;
        QCOMPARE(clock.position(60000), 60.0);
        QCOMPARE(clock.videoDue(pts), result);
        QCOMPARE(clock.hasVideoAnchor(), videoAnchor);
        QVERIFY(clock.hasAudioAnchor());
    }

    // When the sound has drained, a picture past its end takes the clock over; a block of sound
    // accepted while video holds the clock hands it back (result 2).
    void videoTakesOverAndHandsBack()
    {
        const qint64 origin = m_nowUs;
        MediaClocker clock = started(0);
        QCOMPARE(clock.audioDue(block(0)), 1);
        m_nowUs = origin + 105000;
        QCOMPARE(clock.position(100000), 105.0);
        QCOMPARE(clock.videoDue(104), 2);
        QVERIFY(clock.hasVideoAnchor());
        QVERIFY(!clock.hasAudioAnchor());
        m_nowUs = origin + 125000;
        QCOMPARE(clock.position(100000), 124.0); // on the picture's anchor now
        QCOMPARE(clock.audioDue(block(150)), 0);  // not yet due on the video clock
        m_nowUs = origin + 151000;
        QCOMPARE(clock.audioDue(block(150)), 2);
        QVERIFY(clock.hasAudioAnchor());
        QVERIFY(!clock.hasVideoAnchor());
    }

    // Without sound, pictures follow elapsed time plus the start position; the first picture
    // anchors the video clock and a picture more than 10 ms late moves the anchor, unless late
    // pictures are not to set the clock back (a file's play that keeps its time).
    void videoDueOnElapsedTime_data()
    {
        QTest::addColumn<bool>("setBack");
        QTest::addColumn<double>("e");
        QTest::addColumn<double>("pts");
        QTest::addColumn<int>("result");
        QTest::addColumn<double>("positionAfter");
        QTest::newRow("one ms early waits") << true << 39.0 << 1040.0 << 0 << 1039.0;
        QTest::newRow("on time is shown") << true << 40.0 << 1040.0 << 1 << 1040.0;
        QTest::newRow("10 ms late keeps the anchor") << true << 50.0 << 1040.0 << 1 << 1050.0;
        QTest::newRow("40 ms late re-anchors on the picture") << true << 80.0 << 1040.0 << 1 << 1040.0;
        QTest::newRow("40 ms late keeps the time when late pictures do not set back")
            << false << 80.0 << 1040.0 << 1 << 1080.0;
        QTest::newRow("a 3 s stall keeps the time when late pictures do not set back")
            << false << 3040.0 << 1040.0 << 1 << 4040.0;
        QTest::newRow("early still waits when late pictures do not set back") << false << 39.0 << 1040.0 << 0 << 1039.0;
    }
    void videoDueOnElapsedTime()
    {
        QFETCH(bool, setBack);
        QFETCH(double, e);
        QFETCH(double, pts);
        QFETCH(int, result);
        QFETCH(double, positionAfter);
        const qint64 origin = m_nowUs;
        MediaClocker clock = make();
        clock.setLatePicturesSetBack(setBack);
        clock.init(48000);
        clock.start(1000);
        QCOMPARE(clock.videoDue(1000), 1);
        QVERIFY(clock.hasVideoAnchor());
        m_nowUs = origin + qint64(e * 1000);
        QCOMPARE(clock.videoDue(pts), result);
        QCOMPARE(clock.position(0), positionAfter);
    }

    // A player on the clock as the stream player drives it, every 5 ms: the position from what the
    // device reports played, 10 ms blocks of contiguous sound while its 100 ms buffer has room,
    // 30 fps pictures as they fall due. The device starts consuming only startMs after the play
    // started and reports what it consumed in steps of stepMs. The media's sound may have a hole of
    // holeMs at 2 s: the device runs dry there, and once sound comes again it starts again only
    // restartMs later. Once the sound (after the hole: its sound after the hole) has been heard,
    // every picture must be shown when the sound of its time is being consumed (within 40 ms), and
    // the pictures must keep coming.
    void picturesFollowSoundOfALateDevice_data()
    {
        QTest::addColumn<int>("startMs");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<int>("holeMs");
        QTest::addColumn<int>("restartMs");
        QTest::newRow("device starts at once") << 0 << 20 << 0 << 0;
        QTest::newRow("device starts 300 ms late") << 300 << 20 << 0 << 0;
        QTest::newRow("device starts 700 ms late") << 700 << 20 << 0 << 0;
        QTest::newRow("device starts 700 ms late, reports every 60 ms") << 700 << 60 << 0 << 0;
        QTest::newRow("device starts 300 ms late after a hole in the sound") << 0 << 20 << 500 << 300;
        QTest::newRow("device starts late at first and after a hole") << 300 << 20 << 500 << 300;
    }
    void picturesFollowSoundOfALateDevice()
    {
        QFETCH(int, startMs);
        QFETCH(int, stepMs);
        QFETCH(int, holeMs);
        QFETCH(int, restartMs);
        const qint64 origin = m_nowUs;
        MediaClocker clock = started(0);
        const qint64 bufferUs = 100000;
        const int blockSamples = 480; // 10 ms
        const double holeAt = holeMs > 0 ? 2000.0 : 1e18;
        // The media time of the sound the device consumed up to consumedUs.
        const auto heardPts = [&](qint64 us) { return double(us) / 1000.0 + (double(us) / 1000.0 > holeAt ? holeMs : 0); };
        qint64 writtenUs = 0;
        qint64 consumedUs = 0;
        bool dry = false;
        qint64 restartAtUs = -1;
        int picture = 0;
        int shownAfterHeard = 0;
        double worst = 0;
        double worstPts = -1;
        for (qint64 t = 0; t <= 4000000; t += 5000) {
            m_nowUs = origin + t;
            if (t >= qint64(startMs) * 1000) {
                if (consumedUs > 0 && consumedUs == writtenUs)
                    dry = true;
                if (dry && writtenUs > consumedUs && restartAtUs < 0)
                    restartAtUs = t + qint64(restartMs) * 1000;
                if (dry && restartAtUs >= 0 && t >= restartAtUs) {
                    dry = false;
                    restartAtUs = -1;
                }
                if (!dry)
                    consumedUs = std::min(writtenUs, consumedUs + 5000);
            }
            const qint64 reportedUs = consumedUs / (stepMs * 1000) * (stepMs * 1000);
            clock.position(reportedUs);
            while (bufferUs - (writtenUs - reportedUs) > 10000) {
                const double written = double(writtenUs) / 1000.0;
                AudioBlock b = block(written < holeAt ? written : written + holeMs, blockSamples);
                if (clock.audioDue(b) <= 0)
                    break;
                writtenUs += b.durationUs;
            }
            const double pts = picture * 100.0 / 3.0;
            if (clock.videoDue(pts) <= 0)
                continue;
            ++picture;
            if (reportedUs <= 0)
                continue; // nothing heard yet: the pictures run on elapsed time
            // Pictures of the hole have no sound; those after it run on elapsed time until the
            // sound after the hole is heard.
            if (pts >= holeAt && heardPts(reportedUs) <= holeAt + holeMs)
                continue;
            ++shownAfterHeard;
            const double off = pts - heardPts(consumedUs);
            if (std::abs(off) > std::abs(worst)) {
                worst = off;
                worstPts = pts;
            }
        }
        QVERIFY2(std::abs(worst) <= 40.0,
                 qPrintable(QStringLiteral("picture %1 shown %2 ms from its sound").arg(worstPts).arg(worst)));
        // The pictures kept up with the sound to the end of the run.
        const double lastPts = (picture - 1) * 100.0 / 3.0;
        QVERIFY2(shownAfterHeard > 0 && lastPts >= heardPts(consumedUs) - 40.0 - 100.0 / 3.0,
                 qPrintable(QStringLiteral("last picture %1 with the sound at %2 ms")
                                .arg(lastPts)
                                .arg(heardPts(consumedUs))));
    }

    // A 100 ms block at 0 was played through (the output ran dry at 100 ms); then more sound is
    // written back to back (contiguous, so without asking the clock) and played in part. What is
    // written after the dry-out counts as heard only as the output plays it, not at once.
    void positionAfterTheDeviceRanDry_data()
    {
        QTest::addColumn<QList<double>>("written"); // the blocks' times after the dry-out
        QTest::addColumn<double>("writtenAt");      // elapsed when they are written
        QTest::addColumn<qint64>("playedUs");       // what the output reports then, at writtenAt + 40
        QTest::addColumn<double>("position");
        QTest::newRow("back to back, nothing of it played yet") << QList<double>{100} << 150.0 << qint64(100000) << 100.0;
        QTest::newRow("back to back, 40 ms of it played") << QList<double>{100} << 150.0 << qint64(140000) << 140.0;
        QTest::newRow("two blocks back to back, 150 ms played")
            << QList<double>{100, 200} << 150.0 << qint64(250000) << 250.0;
        // A block that does not follow the sound before it anchors the clock anew.
        QTest::newRow("a later block anchors anew") << QList<double>{300} << 300.0 << qint64(120000) << 320.0;
    }
    void positionAfterTheDeviceRanDry()
    {
        QFETCH(QList<double>, written);
        QFETCH(double, writtenAt);
        QFETCH(qint64, playedUs);
        QFETCH(double, position);
        const qint64 origin = m_nowUs;
        MediaClocker clock = started(0);
        QCOMPARE(clock.audioDue(block(0)), 1);
        m_nowUs = origin + 100000;
        QCOMPARE(clock.position(100000), 100.0);
        m_nowUs = origin + qint64(writtenAt * 1000);
        QCOMPARE(clock.position(100000), writtenAt); // drained: on elapsed time from the sound's end
        for (double pts : written)
            QCOMPARE(clock.audioDue(block(pts, 4800)), 1);
        m_nowUs = origin + qint64((writtenAt + 40) * 1000);
        QCOMPARE(clock.position(playedUs), position);
    }

    // A play seeked to 8 s in a 10 s media: 10 ms blocks of sound while the output has room, 25
    // pictures a second (to 9.8 s) as they fall due, every 5 ms. Just before the last 40 ms of
    // sound the play loop is starved for starveMs (a busy machine), so the output runs dry; then it
    // writes the rest and says the sound has ended. The play ends when its position reaches the end
    // and every picture was shown. An output that plays what it is given at once must have played
    // all the sound by then, also one that stands still for stallMs once the sound has ended (the
    // clock runs on without it only after what it holds and StoodStillMs more); one that keeps its
    // last 40 ms (waiting for a fuller buffer that never comes) must not hold the end back for more
    // than what it holds plus StoodStillMs, twice over.
    void aSeekedPlayEndsWithItsSound_data()
    {
        QTest::addColumn<int>("startMs");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<bool>("keepsLast");
        QTest::addColumn<int>("starveMs");
        QTest::addColumn<int>("stallMs");
        for (bool keepsLast : {false, true}) {
            for (int startMs : {0, 300}) {
                for (int stepMs : {20, 60}) {
                    const QString name = QStringLiteral("%1, starts %2 ms late, reports every %3 ms")
                                             .arg(keepsLast ? QStringLiteral("keeps the last sound")
                                                            : QStringLiteral("runs dry"))
                                             .arg(startMs)
                                             .arg(stepMs);
                    QTest::newRow(qPrintable(name)) << startMs << stepMs << keepsLast << 200 << 0;
                }
            }
        }
        QTest::newRow("stands still 250 ms holding a full output after the sound ended")
            << 0 << 20 << false << 0 << 250;
    }
    void aSeekedPlayEndsWithItsSound()
    {
        QFETCH(int, startMs);
        QFETCH(int, stepMs);
        QFETCH(bool, keepsLast);
        QFETCH(int, starveMs);
        QFETCH(int, stallMs);
        const qint64 origin = m_nowUs;
        const double seekPts = 8000;
        const double endPts = 10000;
        // The pictures end before the sound, as in a file whose sound runs longer: only the sound
        // holds the clock at the end.
        const double picturesEndPts = endPts - 200;
        const qint64 tickUs = 5000;
        SteppedOutput output;
        output.startUs = qint64(startMs) * 1000;
        output.stepUs = qint64(stepMs) * 1000;
        output.keepsLast = keepsLast;
        output.stallUs = qint64(stallMs) * 1000;
        MediaClocker clock = started(seekPts);
        double nextSound = seekPts;
        double nextPicture = seekPts;
        qint64 starvedUntil = -1;
        qint64 endedAt = -1;
        double earliestWrongEnd = -1;
        for (qint64 t = 0; t <= 6000000; t += tickUs) {
            m_nowUs = origin + t;
            output.tick(t, tickUs);
            if (starvedUntil < 0 && nextSound >= endPts - 40)
                starvedUntil = t + qint64(starveMs) * 1000;
            if (t < starvedUntil)
                continue;
            // As the player does: the end is seen on a pass after the last sound was written.
            const double now = clock.position(output.reported());
            if (nextSound >= endPts && nextPicture >= picturesEndPts && now >= endPts) {
                endedAt = t;
                if (!keepsLast && output.consumedUs < output.writtenUs)
                    earliestWrongEnd = double(output.writtenUs - output.consumedUs) / 1000.0;
                break;
            }
            while (nextSound < endPts && output.hasRoomFor(10000)) {
                if (clock.audioDue(block(nextSound, 480)) <= 0)
                    break;
                output.writtenUs += 10000;
                nextSound += 10;
                if (nextSound >= endPts) {
                    clock.soundEnded();
                    output.stallFromUs = t;
                }
            }
            while (nextPicture < picturesEndPts && clock.videoDue(nextPicture) > 0)
                nextPicture += 40;
        }
        QVERIFY2(endedAt >= 0, qPrintable(QStringLiteral("no end; sound written to %1, pictures to %2, output played %3 of %4 ms")
                                              .arg(nextSound)
                                              .arg(nextPicture)
                                              .arg(output.consumedUs / 1000)
                                              .arg(output.writtenUs / 1000)));
        QVERIFY2(earliestWrongEnd < 0,
                 qPrintable(QStringLiteral("the play ended %1 ms of sound before its sound had played").arg(earliestWrongEnd)));
        // The clock sees the output stand still from when it last looked at it, at the latest the end
        // of the starved stretch.
        const qint64 heldUs = output.writtenUs - output.reported();
        const qint64 stoodFromUs = std::max(output.movedAtUs, starvedUntil);
        const qint64 boundUs = stoodFromUs + 2 * heldUs + qint64(MediaClocker::StoodStillMs * 1000) + 2 * tickUs;
        QVERIFY2(endedAt <= boundUs, qPrintable(QStringLiteral("the play ended %1 ms after its output stood still, "
                                                               "holding %2 ms")
                                                    .arg((endedAt - stoodFromUs) / 1000)
                                                    .arg(heldUs / 1000)));
    }

    void pauseFreezesPosition()
    {
        const qint64 origin = m_nowUs;
        MediaClocker clock = started(0);
        m_nowUs = origin + 50000;
        clock.pause();
        QVERIFY(clock.isPaused());
        m_nowUs = origin + 1050000;
        QCOMPARE(clock.position(0), 50.0);
        clock.resume();
        QVERIFY(!clock.isPaused());
        m_nowUs = origin + 1060000;
        QCOMPARE(clock.position(0), 60.0);
    }

    // A re-initialised clock forgets its anchors and queued sound but stays started.
    void initKeepsAStartedClockStarted()
    {
        MediaClocker clock = make();
        clock.init(48000);
        QVERIFY(!clock.isStarted());
        clock.start(0);
        QCOMPARE(clock.audioDue(block(0)), 1);
        clock.init(48000);
        QVERIFY(clock.isStarted());
        QVERIFY(!clock.hasAudioAnchor());
        QCOMPARE(clock.blockCount(), 0);
        QCOMPARE(clock.queuedUs(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(tst_MediaClocker)
#include "tst_MediaClocker.moc"
