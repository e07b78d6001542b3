#include "media/codec/RawVideoFrame.h"
#include "media/player/MediaPlayer.h"

#include "HoldGate.h"
#include "TestVideo.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <mutex>

// A file's play on a stepped clock, as a machine too busy to wake the player in time sees it: the
// clock leaps while the player sleeps. The play keeps the clock's time (the pictures it is too late
// for are dropped), its time is that of the picture it handed out last, and a seek while paused or
// after the end shows the picture at the new place without moving on. 25 pictures a second files
// without sound (a key picture every second), so that only the clock paces them: an MP4 file, one
// with B-frames (pictures no other refers to, which the decoder gives out of their order and holds
// the last of until the end of its input), and an MPEG transport stream (its times start at 1.4 s).
class tst_MediaPlayerPosition : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    QString m_bFrames;   // 2 s
    QString m_transport; // 6 s

    QString film(const QString &name) const
    {
        return name == "b-frames" ? m_bFrames : name == "transport stream" ? m_transport : m_file;
    }

    // The player's clock: microseconds that move only when the test steps them.
    struct SteppedClock
    {
        std::atomic<qint64> us{5000000};
        std::atomic<qint64> readUs{0}; // where it stood when the play loop last read it
        std::atomic<int> reads{0};     // how often the play loop read it
        void step(qint64 ms) { us += ms * 1000; }
        bool readWhereItStands() const { return readUs.load() >= us.load(); }
    };

    // The pictures the player presented, taken on its own thread as each is presented: a view
    // that always has room for the next, so that every picture the player hands out is seen.
    struct Pictures
    {
        // std::mutex rather than QMutex: ThreadSanitizer sees its hand-over between threads.
        mutable std::mutex mutex;
        QList<double> pts; // guarded by mutex
        void add(double at)
        {
            std::lock_guard<std::mutex> lock(mutex);
            pts.append(at);
        }
        QList<double> all() const
        {
            std::lock_guard<std::mutex> lock(mutex);
            return pts;
        }
        int count() const { return all().size(); }
        double last() const
        {
            const QList<double> taken = all();
            return taken.isEmpty() ? -1.0 : taken.last();
        }
        // The last one is the picture at ms (its stamp is the file's time base in ms, not exact).
        bool lastAt(double ms) const { return qAbs(last() - ms) < 0.5; }
    };

    static void openOn(MediaPlayer &player, SteppedClock &clock, Pictures &pictures, const QString &file)
    {
        player.setClockSource([&clock] {
            const qint64 us = clock.us.load();
            clock.readUs = us;
            ++clock.reads;
            return us;
        });
        // Only notifies and the player's own due times wake its threads.
        player.setIdleBound(std::chrono::hours(1));
        QObject::connect(&player, &MediaPlayer::presented, &player, [&player, &pictures] {
            while (RawVideoFrame *frame = player.takeFrame()) {
                pictures.add(frame->pts);
                delete frame;
            }
        }, Qt::DirectConnection);
        QSignalSpy opened(&player, &MediaPlayer::openFinished);
        player.open(file, 0, false, 2, 48000, 1, true, false, 0, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 30000);
        QVERIFY(player.opened());
    }

    // Plays from the start on the clock, 40 ms at a time, up to 20 ms after the picture of
    // toMs; before each step the decoder has made the picture due after it, and after it the
    // picture due is shown.
    static void playTo(MediaPlayer &player, SteppedClock &clock, const Pictures &pictures, int toMs)
    {
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() > 0, 30000);
        clock.step(20);
        for (int k = 1; k * 40 <= toMs; ++k) {
            QTRY_VERIFY2_WITH_TIMEOUT(player.picturesDecoded() > k,
                                      qPrintable(QStringLiteral("%1 pictures decoded").arg(player.picturesDecoded())),
                                      30000);
            clock.step(40);
            QTRY_VERIFY2_WITH_TIMEOUT(pictures.lastAt(k * 40.0), qPrintable(QString::number(pictures.last())), 30000);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath("pattern.mp4");
        QVERIFY(makeTestVideo(m_file, 6));
        // Two B-frames between the others, none of them referred to.
        m_bFrames = m_dir.filePath("b-frames.mp4");
        QVERIFY(makeTestVideo(m_bFrames, 2, {"-bf", "2", "-x264-params", "b-pyramid=none"}));
        m_transport = m_dir.filePath("pattern.ts");
        QVERIFY(makeTestVideo(m_transport, 6));
    }

    void keepsTheClocksTime_data()
    {
        QTest::addColumn<QString>("film");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("drops");
        QTest::newRow("woken for every picture") << "pattern" << 40 << 25 << false;
        QTest::newRow("woken every 400 ms") << "pattern" << 400 << 10 << true;
        QTest::newRow("one stall of 3 s") << "pattern" << 3000 << 1 << true;
        QTest::newRow("transport stream, woken every 400 ms") << "transport stream" << 400 << 10 << true;
    }

    // After every leap of the clock the player shows the picture that is due at the clock's time,
    // never one before its time, and says that picture's time; what it had no time to show is
    // dropped, not shown late on the way to it nor with the clock set back to it. A late picture
    // goes only for a newer one that is decoded and due: before each leap the test waits until the
    // decoder has made the picture due after it, so that what is dropped does not depend on how
    // fast this machine decodes.
    void keepsTheClocksTime()
    {
        QFETCH(QString, film);
        QFETCH(int, stepMs);
        QFETCH(int, steps);
        QFETCH(bool, drops);
        SteppedClock clock;
        Pictures pictures;
        MediaPlayer player;
        openOn(player, clock, pictures, this->film(film));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() > 0, 30000);
        QVERIFY(pictures.lastAt(0));

        // The clock stands between two pictures' times, never on one.
        clock.step(20);
        double before = 0; // the picture due before the leap
        for (int k = 1; k <= steps; ++k) {
            const int shownBefore = pictures.count();
            const double at = 20.0 + double(k) * stepMs;
            // The picture on screen at the clock's time: the last one that starts by then.
            const double due = std::floor(at / 40.0) * 40.0;
            QTRY_VERIFY2_WITH_TIMEOUT(player.picturesDecoded() > qRound(due / 40.0),
                                      qPrintable(QStringLiteral("%1 pictures decoded, the picture of %2 ms not yet")
                                                     .arg(player.picturesDecoded())
                                                     .arg(due)),
                                      30000);
            clock.step(stepMs);
            QTRY_VERIFY2_WITH_TIMEOUT(pictures.lastAt(due),
                                      qPrintable(QStringLiteral("clock %1 picture %2").arg(at).arg(pictures.last())),
                                      30000);
            QVERIFY2(qAbs(player.currentTime() - qint64(due)) <= 1, qPrintable(QString::number(player.currentTime())));
            // Only a pass that read the clock just before it leapt may still show the picture after
            // the last one, late, on the way.
            const QList<double> leap = pictures.all().mid(shownBefore);
            QStringList leapText;
            for (double pts : leap)
                leapText << QString::number(pts);
            const bool lateAfterTheLast = leap.size() == 2 && qAbs(leap.first() - (before + 40.0)) < 0.5;
            QVERIFY2(leap.size() == 1 || lateAfterTheLast,
                     qPrintable(QStringLiteral("clock %1: shown %2").arg(at).arg(leapText.join(' '))));
            before = due;
        }
        // In order, and each either shown or dropped.
        const QList<double> shown = pictures.all();
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY(shown[i] > shown[i - 1]);
        const int passed = qRound(shown.last() / 40.0) + 1;
        QCOMPARE(shown.size() + player.picturesDroppedLate(), passed);
        if (drops)
            QVERIFY(player.picturesDroppedLate() > 0);
        else
            QCOMPARE(player.picturesDroppedLate(), 0);
        player.close();
    }

    void latePicturesAreShed_data()
    {
        QTest::addColumn<QString>("film");
        QTest::newRow("MP4") << "pattern";
        // How late a packet is counts from the picture stream's start, as its picture's time does.
        QTest::newRow("transport stream, its times start at 1.4 s") << "transport stream";
    }

    // The picture decode held up (a decode that gets no CPU on a busy PC) after the picture of
    // 1.04 s, while the clock leaps from 1.02 s to 3.02 s. Let go, the picture thread decodes the
    // packet it held and sheds the late ones: it passes over the packets up to the next key
    // picture (2 s), decodes that, passes over the rest, and decodes the key picture at the
    // clock's time (3 s) and those after it. The picture due at the clock is shown, and every
    // picture up to it was shown, dropped as late or shed. Stepped on by 400 ms then (less than a
    // late picture is passed over at), the play shows the picture due there.
    void latePicturesAreShed()
    {
        QFETCH(QString, film);
        SteppedClock clock;
        Pictures pictures;
        HoldGate gate;
        std::mutex mutex;
        QList<double> decoded; // the packets the picture thread decoded, guarded by mutex
        MediaPlayer player;
        // The gate lets the picture thread through before the player ends, however the case ends.
        const auto release = qScopeGuard([&gate] { gate.release(); });
        // Held at the 28th packet (the picture of 1.08 s), counted rather than known by its time,
        // which is what is looked at.
        player.setPictureDecodeHook([&](double ms) {
            bool hold = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                decoded.append(ms);
                hold = decoded.size() > 27;
            }
            if (hold)
                gate.hold();
        });
        openOn(player, clock, pictures, this->film(film));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() > 0, 30000);
        clock.step(20);
        for (int k = 1; k <= 25; ++k) {
            QTRY_VERIFY_WITH_TIMEOUT(player.picturesDecoded() > k, 30000);
            clock.step(40);
            QTRY_VERIFY2_WITH_TIMEOUT(pictures.lastAt(k * 40.0), qPrintable(QString::number(pictures.last())), 30000);
        }
        // The picture of 1.04 s waits for its time (the play loop looks at the clock while one
        // waits), the packet after it is held.
        QVERIFY(gate.waitEntered());
        QTRY_COMPARE_WITH_TIMEOUT(player.picturesDecoded(), 27, 30000);
        clock.step(2000);
        QTRY_VERIFY2_WITH_TIMEOUT(pictures.lastAt(1040), qPrintable(QString::number(pictures.last())), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(clock.readWhereItStands(), 30000);
        gate.release();
        QTRY_VERIFY2_WITH_TIMEOUT(pictures.lastAt(3000), qPrintable(QString::number(pictures.last())), 30000);
        {
            std::lock_guard<std::mutex> lock(mutex);
            QStringList late;
            for (double ms : std::as_const(decoded))
                if (ms > 1080.5 && ms < 2999.5)
                    late << QString::number(ms);
            QVERIFY2(late == QStringList{"2000"}, qPrintable(QStringLiteral("decoded late: %1").arg(late.join(' '))));
        }
        const auto accounted = [&] {
            return QStringLiteral("shown %1, dropped as late %2, shed %3")
                .arg(pictures.count())
                .arg(player.picturesDroppedLate())
                .arg(player.picturesShed());
        };
        QVERIFY2(pictures.count() + player.picturesDroppedLate() + player.picturesShed() == 3000 / 40 + 1,
                 qPrintable(accounted()));
        QVERIFY(player.picturesShed() > 0);
        // In order.
        const QList<double> shown = pictures.all();
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY(shown[i] > shown[i - 1]);

        clock.step(400);
        QTRY_VERIFY2_WITH_TIMEOUT(pictures.lastAt(3400), qPrintable(QString::number(pictures.last())), 30000);
        QVERIFY2(pictures.count() + player.picturesDroppedLate() + player.picturesShed() == 3400 / 40 + 1,
                 qPrintable(accounted()));
        player.close();
    }

    void filmWithBFrames_data()
    {
        // Where the clock leaps to from 0.5 s while the decode is held.
        QTest::addColumn<int>("leapToMs");
        QTest::addColumn<bool>("leftOut");
        QTest::newRow("held, 60 ms late at most: every picture made, the last ones at the end") << 1060 << false;
        QTest::newRow("held, 100-400 ms late: the unreferenced pictures left out") << 1420 << true;
    }

    // A film with B-frames, its picture decode held up at the first packet after 1 s (the P picture
    // of 1.12 s, which the B pictures of 1.04 s and 1.08 s follow) while the clock leaps from 0.5 s.
    // Let go, the picture thread decodes every packet (none is half a second late, which it would
    // pass over up to a key picture), but while one is more than 100 ms late the decoder leaves out
    // the pictures no other refers to: a decode that fell a little behind catches up at the cost of
    // a few pictures, without a stop until the next key picture. Played on to the last picture
    // (1.96 s), which the decoder gives only once it was told the input ended: every picture was
    // shown, dropped as late or left out.
    void filmWithBFrames()
    {
        QFETCH(int, leapToMs);
        QFETCH(bool, leftOut);
        SteppedClock clock;
        Pictures pictures;
        HoldGate gate;
        std::atomic<bool> held{false};
        MediaPlayer player;
        // The gate lets the picture thread through before the player ends, however the case ends.
        const auto release = qScopeGuard([&gate] { gate.release(); });
        player.setPictureDecodeHook([&](double ms) {
            if (ms > 1000.5 && !held.exchange(true))
                gate.hold();
        });
        openOn(player, clock, pictures, m_bFrames);
        player.play();
        playTo(player, clock, pictures, 480);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(gate.waitEntered());
        clock.step(leapToMs - 500);
        QTRY_VERIFY_WITH_TIMEOUT(clock.readWhereItStands(), 30000);
        gate.release();
        for (int at = leapToMs; at <= 1980; at += 40) {
            if (at > leapToMs)
                clock.step(40);
            const double due = std::floor(at / 40.0) * 40.0;
            QTRY_VERIFY2_WITH_TIMEOUT(pictures.lastAt(due),
                                      qPrintable(QStringLiteral("clock %1 picture %2").arg(at).arg(pictures.last())),
                                      30000);
        }
        // What the decoder left out is counted once it has given all it holds, at the end.
        const auto accounted = [&] {
            return QStringLiteral("shown %1, dropped as late %2, shed %3")
                .arg(pictures.count())
                .arg(player.picturesDroppedLate())
                .arg(player.picturesShed());
        };
        QTRY_VERIFY2_WITH_TIMEOUT(pictures.count() + player.picturesDroppedLate() + player.picturesShed() == 50,
                                  qPrintable(accounted()), 30000);
        if (leftOut)
            QVERIFY2(player.picturesShed() > 0,
                     qPrintable(QStringLiteral("nothing left out 100-400 ms late: %1").arg(accounted())));
        else
            QVERIFY2(player.picturesShed() == 0, qPrintable(accounted()));
        player.close();
    }

    // A film of big pictures (1280x720 uncompressed, 1.4 MB a picture, 25 a second), its picture
    // decode held at its first packet: the reading holds no more than 32 MB of picture packets for
    // the picture thread, less than a second of these, where it would hold four seconds of smaller
    // ones (bounded by the seconds alone, the whole 2 s film, 69 MB; a 4K film of 100 Mbit/s,
    // 50 MB). The test gives a reading that goes beyond two seconds on the wall to show; the play
    // goes on once the decode is let go.
    void bigPicturesWaitUpTo32MB()
    {
        const QString file = m_dir.filePath("big.avi");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-t", "2",
                                "-c:v", "rawvideo", "-pix_fmt", "yuv420p", file});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        constexpr qint64 PictureBytes = 1280 * 720 * 3 / 2;
        constexpr qint64 MostBytes = 32 * 1024 * 1024;
        SteppedClock clock;
        Pictures pictures;
        HoldGate gate;
        std::atomic<bool> held{false};
        MediaPlayer player;
        // The gate lets the picture thread through before the player ends, however the case ends.
        const auto release = qScopeGuard([&gate] { gate.release(); });
        player.setPictureDecodeHook([&](double) {
            if (!held.exchange(true))
                gate.hold();
        });
        openOn(player, clock, pictures, file);
        player.play();
        QVERIFY(gate.waitEntered());
        QTRY_VERIFY_WITH_TIMEOUT(player.picturePacketBytesMost() >= MostBytes, 30000);
        QDeadlineTimer grace(2000);
        while (player.picturePacketBytesMost() <= MostBytes + PictureBytes && !grace.hasExpired())
            QTest::qWait(10);
        QVERIFY2(player.picturePacketBytesMost() <= MostBytes + PictureBytes,
                 qPrintable(QStringLiteral("%1 bytes of picture packets waited (%2 pictures)")
                                .arg(player.picturePacketBytesMost())
                                .arg(player.picturePacketBytesMost() / PictureBytes)));
        gate.release();
        playTo(player, clock, pictures, 400);
        player.close();
    }

    void seekBackGoesOnFromThePlace_data()
    {
        QTest::addColumn<int>("playedToMs");
        QTest::addColumn<int>("placeMs");
        QTest::addColumn<int>("stillMs"); // the picture on screen at the place
        QTest::newRow("played to 3 s, back to the key picture of 1 s") << 3000 << 1000 << 1000;
        QTest::newRow("played to 5 s, back to 2.53 s") << 5000 << 2530 << 2520;
    }

    // Played on, paused and moved back: the run that shows the place judges its packets by a clock
    // of its own, not by the time the run before stopped at, against which every packet after the
    // place is seconds late and passed over up to the next key picture (the still would stay on
    // screen until then). Played again, the picture after the still comes next.
    void seekBackGoesOnFromThePlace()
    {
        QFETCH(int, playedToMs);
        QFETCH(int, placeMs);
        QFETCH(int, stillMs);
        SteppedClock clock;
        Pictures pictures;
        MediaPlayer player;
        openOn(player, clock, pictures, m_file);
        player.play();
        playTo(player, clock, pictures, playedToMs);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(clock.readWhereItStands(), 30000);
        player.pause();
        const int beforeSeek = pictures.count();
        player.seek(placeMs);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() > beforeSeek, 30000);
        QVERIFY2(pictures.lastAt(stillMs), qPrintable(QString::number(pictures.last())));

        // The clock moves 1 ms at a time (what moves before the player has seen the play belongs to
        // the pause), for 200 ms at the most.
        const int still = pictures.count();
        const qint64 resumedUs = clock.us.load();
        player.play();
        const auto movedOn = [&] {
            if (clock.us.load() < resumedUs + 200000)
                clock.step(1);
            return pictures.count() > still;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(movedOn(),
                                  qPrintable(QStringLiteral("the still of %1 ms stays %2 ms into the play")
                                                 .arg(stillMs)
                                                 .arg((clock.us.load() - resumedUs) / 1000)),
                                  30000);
        QVERIFY2(pictures.lastAt(stillMs + 40), qPrintable(QString::number(pictures.last())));
        player.close();
    }

    // Moved while playing to 2.9 s, 0.9 s after a key picture, with the picture decode held at that
    // key picture (a slow decode on a busy PC) until the play has started without it (it waits
    // for its first picture only so long) and its clock stands at the place. The packets from the
    // key picture up to the place are decoded whole, however late for the clock: the picture at
    // the place is made of them. Let go, that picture (2.88 s) is shown, not the next key picture.
    void seekPlaceIsDecodedWhenTheClockRuns()
    {
        SteppedClock clock;
        Pictures pictures;
        HoldGate gate;
        std::atomic<bool> armed{false};
        MediaPlayer player;
        // The gate lets the picture thread through before the player ends, however the case ends.
        const auto release = qScopeGuard([&gate] { gate.release(); });
        player.setPictureDecodeHook([&](double ms) {
            if (qAbs(ms - 2000) < 0.5 && armed.exchange(false))
                gate.hold();
        });
        openOn(player, clock, pictures, m_file);
        player.play();
        playTo(player, clock, pictures, 400);
        if (QTest::currentTestFailed())
            return;
        armed = true;
        player.seek(2900);
        QVERIFY(gate.waitEntered());
        // The new run's play loop starts its clock and reads it where it stands (two reads).
        const int reads = clock.reads.load();
        QTRY_VERIFY_WITH_TIMEOUT(clock.reads.load() >= reads + 2, 30000);
        gate.release();
        QTRY_VERIFY2_WITH_TIMEOUT(pictures.lastAt(2880),
                                  qPrintable(QStringLiteral("clock at the place (2900 ms), the picture shown last "
                                                            "is of %1 ms")
                                                 .arg(pictures.last())),
                                  30000);
        player.close();
    }

    // Paused, the player is moved to 2.53 s, between two pictures and half a second after a key
    // picture: the picture on screen there (2.52 s) is shown, the time says the place asked for,
    // and the clock's moving on does not move the play. Played again, it goes on from there.
    void seekWhilePausedShowsThePlace()
    {
        SteppedClock clock;
        Pictures pictures;
        MediaPlayer player;
        openOn(player, clock, pictures, m_file);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() > 0, 30000);
        clock.step(210);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.lastAt(200), 30000);

        player.pause();
        const int beforeSeek = pictures.count();
        player.seek(2530);
        QVERIFY(player.isPlaying());
        QVERIFY(player.paused());
        QCOMPARE(player.currentTime(), qint64(2530));
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() > beforeSeek, 30000);
        // Neither the key picture it was decoded from nor one after the place.
        QCOMPARE(pictures.count(), beforeSeek + 1);
        QVERIFY2(pictures.lastAt(2520), qPrintable(QString::number(pictures.last())));
        QCOMPARE(player.currentTime(), qint64(2530));

        // A second paused seek, backwards, shows its place too.
        player.seek(1000);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() > beforeSeek + 1, 30000);
        QVERIFY2(pictures.lastAt(1000), qPrintable(QString::number(pictures.last())));
        QCOMPARE(player.currentTime(), qint64(1000));

        // The clock leaps while paused: the play does not follow it. Played again, the next
        // picture is the one after the still, and the play runs on with the clock from there.
        // (The clock moves in steps far shorter than a picture until the play has resumed: what
        // moves before the player has seen the play belongs to the pause.)
        clock.step(5000);
        const int shown = pictures.count();
        player.play();
        QVERIFY(!player.paused());
        QTRY_VERIFY_WITH_TIMEOUT((clock.step(1), pictures.count() > shown), 30000);
        QVERIFY2(pictures.lastAt(1040), qPrintable(QString::number(pictures.last())));
        clock.step(400);
        QTRY_VERIFY2_WITH_TIMEOUT(pictures.lastAt(1440), qPrintable(QString::number(pictures.last())), 30000);
        QVERIFY(qAbs(player.currentTime() - 1440) <= 1);
        player.close();
    }

    // Played to its end, the player stands and its time goes back to the start; an owner whose
    // view keeps the last picture asks for stills. Moved then to 2.53 s, it shows the picture
    // there (2.52 s) and stays stopped, however the clock moves; moved back to 1 s, that picture;
    // played, it goes on from there with the clock.
    void seekAfterTheEndShowsThePlace()
    {
        SteppedClock clock;
        Pictures pictures;
        MediaPlayer player;
        player.setStillOnStoppedSeek(true);
        openOn(player, clock, pictures, m_file);
        QSignalSpy finished(&player, &MediaPlayer::playFinished);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() > 0, 30000);
        player.seek(5000);
        QTRY_VERIFY_WITH_TIMEOUT((clock.step(100), finished.count() == 1), 30000);
        QVERIFY2(pictures.lastAt(5960), qPrintable(QString::number(pictures.last())));
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.currentTime(), qint64(0));

        const int atTheEnd = pictures.count();
        player.seek(2530);
        QCOMPARE(player.currentTime(), qint64(2530));
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() > atTheEnd, 30000);
        QCOMPARE(pictures.count(), atTheEnd + 1);
        QVERIFY2(pictures.lastAt(2520), qPrintable(QString::number(pictures.last())));
        player.seek(1000);
        QTRY_VERIFY_WITH_TIMEOUT(pictures.count() > atTheEnd + 1, 30000);
        QVERIFY2(pictures.lastAt(1000), qPrintable(QString::number(pictures.last())));
        clock.step(5000);
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.currentTime(), qint64(1000));
        QCOMPARE(finished.count(), 1);

        // The play starts at the place, with the picture shown there.
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT((clock.step(1), pictures.last() > 1000), 30000);
        QVERIFY2(pictures.lastAt(1040), qPrintable(QString::number(pictures.last())));
        clock.step(400);
        QTRY_VERIFY2_WITH_TIMEOUT(pictures.lastAt(1440), qPrintable(QString::number(pictures.last())), 30000);
        QVERIFY(qAbs(player.currentTime() - 1440) <= 1);
        player.close();
    }
};

QTEST_GUILESS_MAIN(tst_MediaPlayerPosition)
#include "tst_MediaPlayerPosition.moc"
