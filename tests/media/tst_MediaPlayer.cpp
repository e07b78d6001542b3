#include "media/audio/AudioSpeaker.h"
#include "media/audio/VolumeControl.h"
#include "media/codec/RawVideoFrame.h"
#include "media/device/AudioOutputDevice_Provider.h"
#include "media/player/IMediaObserver.h"
#include "media/player/MediaPlayer.h"
#include "media/render/YUV420_Render.h"

#include "HoldGate.h"
#include "SinkRecorder.h"
#include "WrittenSound.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QQmlContext>
#include <QtQml>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include "KestranelTestPaths.h"

// Plays a file made by ffmpeg (a test pattern and a 1 kHz sine, 10 s) into a private sound
// server's null sink and onto a VideoOutput under a real X server: the sound the player wrote is
// checked for length, pitch and holes, the sink's recording for the tone, a picture of the window
// for the pattern, and the player's time and signals across pause, seek and stop.
class tst_MediaPlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<AudioOutputDevice_Provider> m_provider;

    // Shows each presented picture, keeping it until the next one was shown.
    struct Shower
    {
        YUV420_Render *render = nullptr;
        std::unique_ptr<RawVideoFrame> shown;
        int count = 0;
        void take(MediaPlayer &player)
        {
            while (RawVideoFrame *frame = player.takeFrame()) {
                render->render(frame->width, frame->height,
                               QByteArray::fromRawData(reinterpret_cast<const char *>(frame->data), frame->size));
                shown.reset(frame); // the previous picture goes only now
                ++count;
            }
        }
    };

    // currentTime as each change left the player (the play thread emits most of them).
    struct TimeLog
    {
        QMutex mutex;
        QList<qint64> values;
        void watch(MediaPlayer &player)
        {
            QObject::connect(&player, &MediaPlayer::currentTimeChanged, &player, [this, &player] {
                QMutexLocker lock(&mutex);
                values.append(player.currentTime());
            }, Qt::DirectConnection);
        }
        QList<qint64> take()
        {
            QMutexLocker lock(&mutex);
            return std::exchange(values, {});
        }
    };

    // Keeps every slice of sound the player writes, with its time.
    struct SoundTap : IMediaObserver
    {
        WrittenSound written;
        explicit SoundTap(const AudioSpeaker &s) : written(s.sampleRate(), s.channelCount(), s.sampleFormatIsFloat()) {}
        void videoFrame(const unsigned char *, int, qint64) override {}
        void audioFrame(const unsigned char *data, int length, qint64 pts) override { written.add(data, length, pts); }
        void videoShown(qint64) override {}
        void audioEnd() override {}
        int videoLimit() override { return 0; }
        int audioLimit() override { return 0; }
    };

    // Watches a play paced by a stepped clock in steady pace: the clock (microseconds) stands at
    // StartUs until the test moves it on, and the watcher notes that a picture was handed on; what
    // it does with the sound is its subclass's.
    struct SteppedWatcher : IMediaObserver
    {
        static constexpr qint64 StartUs = 1000000;
        std::atomic<qint64> clockUs{StartUs};
        std::atomic<qint64> readUs{0}; // the latest clock value the player's play loop read
        std::atomic<bool> pictured{false};
        std::mutex mutex; // guards what a subclass notes of the sound
        void videoFrame(const unsigned char *, int, qint64) override { pictured = true; }
        void videoShown(qint64) override {}
        void audioEnd() override {}
        int videoLimit() override { return 0; }
        int audioLimit() override { return 0; }
        // The play's time on the clock at clock value us, in ms from its start.
        static qint64 atMs(qint64 us) { return (us - StartUs) / 1000; }
        void pace(MediaPlayer &player)
        {
            // Only notifies wake its threads (a missed one stalls the play for an hour).
            player.setIdleBound(std::chrono::hours(1));
            player.setMediaObserver(this);
            player.setSteadyPace(true);
            player.setClockSource([this] {
                const qint64 us = clockUs.load();
                readUs = us;
                return us;
            });
        }
        // Moves the clock on 5 ms at a time, each step a moment after the last, to ms of play.
        // Before each step it waits until the decoder has made the picture due after it (of the
        // file's pictures, one every 40 ms), and until the play loop has read the clock where it
        // stands, so that what is shown and handed on at each step does not depend on how fast this
        // machine decodes or how long a busy machine keeps the loop from running. A caller checks
        // QTest::currentTestFailed() after it.
        void runTo(const MediaPlayer &player, qint64 ms, int pictures)
        {
            while (clockUs.load() < StartUs + ms * 1000) {
                const int due = int(std::min<qint64>(atMs(clockUs.load() + 5000) / 40 + 1, pictures));
                QTRY_VERIFY2_WITH_TIMEOUT(player.picturesDecoded() >= due,
                                          qPrintable(QStringLiteral("%1 of %2 pictures decoded")
                                                         .arg(player.picturesDecoded())
                                                         .arg(due)),
                                          30000);
                QDeadlineTimer deadline(30000);
                while (readUs.load() < clockUs.load() && !deadline.hasExpired())
                    QTest::qWait(1);
                QVERIFY2(readUs.load() >= clockUs.load(),
                         qPrintable(QStringLiteral("the play loop last read the clock at %1 ms, it stands at %2 ms")
                                        .arg(atMs(readUs.load()))
                                        .arg(atMs(clockUs.load()))));
                QTest::qWait(2);
                clockUs += 5000;
            }
        }
    };

    // What was written is whole, at its pitch and without a hole in its samples or its times; the
    // sink heard the tone. The sink's own length, pitch and holes are not looked at: a sound server
    // starved of the CPU runs dry and records holes the player did not make.
    static void checkSound(const WrittenSound &written, const QString &wav, SinkRecorder &recorder, double seconds)
    {
        const QJsonObject summary = written.summarise(wav);
        qInfo() << "written" << written.slices() << "slices" << summary;
        QVERIFY2(qAbs(summary["seconds"].toDouble() - seconds) < 0.25, qPrintable(QString::number(summary["seconds"].toDouble())));
        QVERIFY2(qAbs(summary["hertz"].toDouble() - 1000.0) < 15, qPrintable(QString::number(summary["hertz"].toDouble())));
        // No dropout inside it, neither in the samples nor between the slices' times.
        QVERIFY2(summary["gapMs"].toDouble() < 5, qPrintable(QString::number(summary["gapMs"].toDouble())));
        QVERIFY2(summary["holeMs"].toDouble() < 5, qPrintable(QString::number(summary["holeMs"].toDouble())));
        const QJsonObject heard = recorder.finish();
        qInfo() << "recorded" << heard;
        QVERIFY2(heard["peak"].toInt() > 3000, qPrintable(QString::number(heard["peak"].toInt())));
        QVERIFY2(heard["seconds"].toDouble() > seconds / 2, qPrintable(QString::number(heard["seconds"].toDouble())));
    }

    // The sound server stops (or starts again) taking sound from every output.
    static void suspendSinks(bool on)
    {
        for (const char *sink : {"sinkOne", "sinkTwo"})
            QProcess::execute("pactl", {"suspend-sink", sink, on ? "1" : "0"});
    }

    bool openSpeaker(MediaPlayer &player)
    {
        player.audioSpeaker()->binding(m_provider.get());
        return player.audioSpeaker()->open(0, 48000, 1, false, 20);
    }

    // A film made by ffmpeg: the test pattern (320x240, 25 pictures a second, a key picture every
    // second) for pictureSeconds, with the sound of the ffmpeg inputs given (tone()), as AAC.
    static bool makeFilm(const QString &path, int pictureSeconds, const QStringList &sound)
    {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                           QStringLiteral("testsrc2=size=320x240:rate=25:duration=%1").arg(pictureSeconds)}
                                   + sound
                                   + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt",
                                                 "yuv420p", "-c:a", "aac", path});
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    }
    static QStringList tone(int seconds)
    {
        return {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=%1").arg(seconds)};
    }

    // A file of the test's own, with its sound on the speaker; played once opened.
    void openFileAndPlay(MediaPlayer &player, const QString &file)
    {
        QVERIFY(openSpeaker(player));
        AudioSpeaker *speaker = player.audioSpeaker();
        QSignalSpy opened(&player, &MediaPlayer::openFinished);
        player.open(file, 0, true, speaker->channelCount(), speaker->sampleRate(), speaker->sampleFormatIsFloat() ? 3 : 1,
                    true, false, 0, 0, 0);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
    }

    void openAndPlay(MediaPlayer &player)
    {
        const bool sound = openSpeaker(player);
        QVERIFY(sound);
        AudioSpeaker *s = player.audioSpeaker();
        QSignalSpy opened(&player, &MediaPlayer::openFinished);
        player.open(m_file, 0, sound, s->channelCount(), s->sampleRate(), s->sampleFormatIsFloat() ? 3 : 1, true, true,
                    0, 0, 0);
        player.play(); // before opening has finished: playing starts once it has
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
        QVERIFY(player.opened());
        QCOMPARE(player.videoWidth(), 320u);
        QCOMPARE(player.videoHeight(), 240u);
        QVERIFY(qAbs(player.totalTime() - 10000) < 100);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath("pattern.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi",
                                "-i", "sine=frequency=1000:sample_rate=48000", "-t", "10", "-c:v", "libx264", "-g", "25",
                                "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", m_file});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        m_provider = std::make_unique<AudioOutputDevice_Provider>();
        m_provider->beginRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(m_provider->inited(), 90000);
        QVERIFY(!m_provider->published().isEmpty());
    }

    void cleanupTestCase()
    {
        if (m_provider)
            m_provider->endRefresh(true);
    }

    void playsSoundAndPictures()
    {
        SinkRecorder recorder(m_dir.filePath("sink.wav"));
        QVERIFY(recorder.start());

        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl::fromLocalFile(QStringLiteral(KESTRANEL_SOURCE_DIR "/tests/media/qml_player/PlayerView.qml")));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.resize(320, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *render = view.rootObject()->findChild<YUV420_Render *>("render");
        QVERIFY(render);

        Shower shower;
        shower.render = render;
        TimeLog log;
        MediaPlayer player;
        // Only notifies wake its threads (a missed one stalls the play for an hour).
        player.setIdleBound(std::chrono::hours(1));
        connect(&player, &MediaPlayer::presented, &player, [&] { shower.take(player); }, Qt::QueuedConnection);
        log.watch(player);
        QSignalSpy finished(&player, &MediaPlayer::playFinished);
        QVERIFY(openSpeaker(player));
        SoundTap tap(*player.audioSpeaker());
        player.setMediaObserver(&tap);
        openAndPlay(player);

        QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 5000, 15000);
        QVERIFY(render->isRendered());
        QCOMPARE(render->width(), 320);
        const QImage shot = view.grabWindow();
        QVERIFY(!shot.isNull());
        shot.save(QStringLiteral(KESTRANEL_BINARY_DIR "/tst_MediaPlayer_view.png"));
        // The pattern is colourful: many distinct colours over the picture, not one fill.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                colours.insert(shot.pixel(x, y) & 0xF0F0F0);
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
        // The meter follows the sound.
        QVERIFY(player.volumeControl()->level() > -40);

        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 15000);
        QTest::qWait(300);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.currentTime(), 0);
        // Forward only while it plays, by more than 3 ms a step; the end sets it back to 0 once.
        const QList<qint64> times = log.take();
        QVERIFY(times.size() > 100);
        for (int i = 1; i < times.size() - 1; ++i)
            QVERIFY2(times[i] >= times[i - 1] + 3, qPrintable(QString("%1 %2").arg(times[i - 1]).arg(times[i])));
        QCOMPARE(times.last(), 0);
        // Each of the file's 250 pictures was shown, or left out as late (a busy machine's play
        // drops what it is too late for, its picture decode sheds it), and counted so.
        QVERIFY2(shower.count + player.picturesDroppedLate() + player.picturesShed() == 250,
                 qPrintable(QStringLiteral("shown %1, dropped as late %2, shed %3")
                                .arg(shower.count)
                                .arg(player.picturesDroppedLate())
                                .arg(player.picturesShed())));
        player.close();

        QTest::qWait(300);
        checkSound(tap.written, m_dir.filePath("written.wav"), recorder, 10.0);
    }

    // Sound-only files, among them one whose decoded frames are longer than the 100 ms device
    // buffer and one with a cover picture (a video stream that never plays): each is heard whole at
    // its pitch, its time runs with it to the end, and the run ends once with playFinished.
    void playsSoundOnlyFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("encoding");
        QTest::addColumn<uint>("width"); // of the video stream, 0 for none
        QTest::addColumn<double>("seconds");
        QTest::newRow("48 kHz AAC, 21 ms frames")
            << "tone.m4a" << QStringList{"-ar", "48000", "-c:a", "aac"} << 0u << 3.0;
        QTest::newRow("8 kHz PCM WAV, 256 ms frames")
            << "tone.wav" << QStringList{"-ar", "8000", "-c:a", "pcm_s16le"} << 0u << 3.0;
        // Longer than the decoded sound the player holds, so that the file's end (which ends the
        // picture stream too) is read only near the end of the play.
        QTest::newRow("AAC with a cover picture")
            << "cover.m4a"
            << QStringList{"-f", "lavfi", "-i", "testsrc=size=64x64:rate=1", "-map", "0:a", "-map", "1:v",
                           "-t", "8", "-frames:v", "1", "-ar", "48000", "-c:a", "aac", "-c:v", "png",
                           "-disposition:v", "attached_pic"}
            << 64u << 8.0;
    }

    void playsSoundOnlyFiles()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, encoding);
        QFETCH(uint, width);
        QFETCH(double, seconds);
        const double Seconds = seconds;
        const QString file = m_dir.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000",
                                           "-t", QString::number(Seconds)}
                                   + encoding + QStringList{file});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);

        SinkRecorder recorder(m_dir.filePath(name + ".sink.wav"));
        QVERIFY(recorder.start());
        TimeLog log;
        MediaPlayer player;
        // Only notifies wake its threads (a missed one stalls the play for an hour).
        player.setIdleBound(std::chrono::hours(1));
        log.watch(player);
        QSignalSpy opened(&player, &MediaPlayer::openFinished);
        QSignalSpy finished(&player, &MediaPlayer::playFinished);
        QVERIFY(openSpeaker(player));
        AudioSpeaker *s = player.audioSpeaker();
        SoundTap tap(*s);
        player.setMediaObserver(&tap);
        player.open(file, 0, true, s->channelCount(), s->sampleRate(), s->sampleFormatIsFloat() ? 3 : 1, true, false, 0,
                    0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
        QVERIFY(player.opened());
        QVERIFY(qAbs(player.totalTime() - Seconds * 1000) < 100);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, int(Seconds * 1000) + 5000);
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.currentTime(), 0);
        // The time ran with the sound in small steps to its end (a second without a report would
        // be a time that stood while the sound played), then went back to the start.
        const QList<qint64> times = log.take();
        QVERIFY(times.size() > 2);
        QCOMPARE(times.last(), 0);
        QVERIFY2(times.first() < 1000, qPrintable(QString::number(times.first())));
        QVERIFY2(times[times.size() - 2] > Seconds * 1000 - 500, qPrintable(QString::number(times[times.size() - 2])));
        for (int i = 1; i < times.size() - 1; ++i)
            QVERIFY2(times[i] - times[i - 1] < 1000, qPrintable(QString("%1 %2").arg(times[i - 1]).arg(times[i])));
        QCOMPARE(player.videoWidth(), width);
        QCOMPARE(player.videoHeight(), width);
        QCOMPARE(player.takeFrame(), nullptr);
        player.close();

        QTest::qWait(300);
        QCOMPARE(finished.count(), 1);
        checkSound(tap.written, m_dir.filePath(name + ".written.wav"), recorder, Seconds);
    }

    // Pause freezes the time, seek moves it and the run goes on from there, the natural end
    // rewinds once; stop ends a run without playFinished.
    void pauseSeekStop()
    {
        TimeLog log;
        MediaPlayer player;
        // Only notifies wake its threads (a missed one stalls the play for an hour).
        player.setIdleBound(std::chrono::hours(1));
        connect(&player, &MediaPlayer::presented, &player, [&] { delete player.takeFrame(); }, Qt::QueuedConnection);
        log.watch(player);
        QSignalSpy finished(&player, &MediaPlayer::playFinished);
        openAndPlay(player);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 1000, 10000);

        player.pause();
        QVERIFY(player.paused());
        QTest::qWait(100);
        const qint64 frozen = player.currentTime();
        QTest::qWait(500);
        QCOMPARE(player.currentTime(), frozen);

        player.seek(-1);
        player.seek(player.totalTime() + 1);
        QCOMPARE(player.currentTime(), frozen);
        player.play();
        QVERIFY(!player.paused());
        QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > frozen + 200, 5000);

        // The seek ends the run that played before it says its place: what that run said, up to
        // its end, goes.
        const QMetaObject::Connection ended =
            connect(&player, &QThread::finished, &player, [&log] { log.take(); }, Qt::DirectConnection);
        player.seek(8000);
        disconnect(ended);
        QCOMPARE(player.currentTime(), 8000);
        QVERIFY(player.isPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QTest::qWait(300);
        QCOMPARE(finished.count(), 1);
        const QList<qint64> times = log.take();
        QCOMPARE(times.first(), 8000);
        for (int i = 1; i < times.size() - 1; ++i)
            QVERIFY2(times[i] > times[i - 1], qPrintable(QString("%1 %2").arg(times[i - 1]).arg(times[i])));
        QVERIFY(times[times.size() - 2] > 9500);
        QCOMPARE(times.last(), 0);

        // Played again from the start, then stopped: no playFinished.
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 300, 5000);
        QVERIFY(player.currentTime() < 3000);
        player.stop();
        QVERIFY(!player.isPlaying());
        QTest::qWait(300);
        QCOMPARE(finished.count(), 1);
        player.close();
        QVERIFY(!player.inited());
    }

    void seekShowsThePlace_data()
    {
        QTest::addColumn<bool>("afterTheEnd");
        QTest::newRow("while paused") << false;
        QTest::newRow("after the end, asked for stills") << true;
    }

    // Paused, or stopped at the end by a player asked for stills, and moved to 6.53 s, half a
    // second after a key picture: the picture there is shown, no sound is written until play, and
    // the play goes on from there with its sound: the sound before the place is not played first
    // (the first sound and the first picture handed on are stamped together).
    void seekShowsThePlace()
    {
        QFETCH(bool, afterTheEnd);
        struct Counter : IMediaObserver
        {
            std::atomic<int> sounds{0};
            // The stamps of the first picture and sound handed on once armed, -1 before.
            std::atomic<bool> armed{false};
            std::atomic<qint64> firstPicture{-1};
            std::atomic<qint64> firstSound{-1};
            void videoFrame(const unsigned char *, int, qint64 pts) override
            {
                if (armed.load() && firstPicture.load() < 0)
                    firstPicture = pts;
            }
            void audioFrame(const unsigned char *, int, qint64 pts) override
            {
                ++sounds;
                if (armed.load() && firstSound.load() < 0)
                    firstSound = pts;
            }
            void videoShown(qint64) override {}
            void audioEnd() override {}
            int videoLimit() override { return 0; }
            int audioLimit() override { return 0; }
        } counter;
        MediaPlayer player;
        // Only notifies wake its threads (a missed one stalls the play for an hour).
        player.setIdleBound(std::chrono::hours(1));
        QList<double> shown;
        connect(&player, &MediaPlayer::presented, &player, [&] {
            while (RawVideoFrame *frame = player.takeFrame()) {
                shown.append(frame->pts);
                delete frame;
            }
        }, Qt::QueuedConnection);
        player.setMediaObserver(&counter);
        player.setStillOnStoppedSeek(afterTheEnd);
        QSignalSpy finished(&player, &MediaPlayer::playFinished);
        openAndPlay(player);
        if (afterTheEnd) {
            player.seek(9500);
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
            QVERIFY(!player.isPlaying());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 1000 && counter.sounds.load() > 0, 10000);
            player.pause();
        }
        // The seek ends the run that played (its thread is joined): what it wrote is all before.
        player.seek(6530);
        const int sounds = counter.sounds.load();
        const int pictures = shown.size();
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() > pictures, 10000);
        QVERIFY2(qAbs(shown.last() - 6520) < 0.5, qPrintable(QString::number(shown.last())));
        QCOMPARE(counter.sounds.load(), sounds);
        QCOMPARE(player.paused(), !afterTheEnd);
        QCOMPARE(player.isPlaying(), !afterTheEnd);
        QCOMPARE(player.currentTime(), qint64(6530));

        // What the new run leaves out as late (a busy machine's play drops the pictures it is too
        // late for, its picture decode sheds them), counted from here.
        const int leftOutBefore = player.picturesDroppedLate() + player.picturesShed();
        counter.armed = true;
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 7000 && shown.last() > 7000, 10000);
        QVERIFY(counter.sounds.load() > sounds);
        QVERIFY2(qAbs(counter.firstPicture.load() - counter.firstSound.load()) < 100,
                 qPrintable(QStringLiteral("first picture stamped %1, first sound %2")
                                .arg(counter.firstPicture.load())
                                .arg(counter.firstSound.load())));
        // A new run shows the picture of the place once more before it moves on: the next one
        // shown is the picture after it, or each picture in between was left out as late and
        // counted so (what the picture decoder held back is counted once it gave all it will: at
        // the latest at the film's end).
        QCOMPARE(finished.count(), afterTheEnd ? 1 : 0);
        const auto next = std::find_if(shown.begin() + pictures, shown.end(), [](double pts) { return pts > 6520.5; });
        QVERIFY(next != shown.end());
        const double nextMs = *next;
        const int between = qRound((nextMs - 6520) / 40) - 1;
        const auto leftOut = [&] { return player.picturesDroppedLate() + player.picturesShed() - leftOutBefore; };
        QTRY_VERIFY2_WITH_TIMEOUT(between <= leftOut(),
                                  qPrintable(QStringLiteral("after the picture of 6520 ms the next shown is of %1 "
                                                            "ms; %2 pictures left out as late")
                                                 .arg(nextMs)
                                                 .arg(leftOut())),
                                  15000);
        player.close();
    }

    void paceWhileTheOutputStands_data()
    {
        QTest::addColumn<bool>("steady");
        QTest::newRow("paced by the output") << false;
        QTest::newRow("paced by the clock") << true;
    }

    // The sound server stops taking sound (its sinks suspended, as an output that ran dry waits to
    // be started again) for two and a half seconds of play. A player paced by its output stands
    // with it; one paced by the clock hands its sound and pictures on as they fall due all the
    // same (what the output has no room for is only not heard here), so whoever it hands them to
    // does not wait for this machine's sound.
    void paceWhileTheOutputStands()
    {
        QFETCH(bool, steady);
        struct Watcher : IMediaObserver
        {
            std::atomic<qint64> sound{-1};
            std::atomic<qint64> picture{-1};
            std::atomic<int> sounds{0};
            void videoFrame(const unsigned char *, int, qint64 pts) override { picture = pts; }
            void audioFrame(const unsigned char *, int, qint64 pts) override
            {
                sound = pts;
                ++sounds;
            }
            void videoShown(qint64) override {}
            void audioEnd() override {}
            int videoLimit() override { return 0; }
            int audioLimit() override { return 0; }
        } watcher;
        suspendSinks(true);
        MediaPlayer player;
        // Only notifies wake its threads (a missed one stalls the play for an hour).
        player.setIdleBound(std::chrono::hours(1));
        player.setMediaObserver(&watcher);
        player.setSteadyPace(steady);
        QCOMPARE(player.steadyPace(), steady);
        openAndPlay(player);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.sounds.load() > 0, 10000);
        QTest::qWait(2500);
        const qint64 sound = watcher.sound.load();
        const qint64 picture = watcher.picture.load();
        suspendSinks(false);
        player.close();
        qInfo() << "sound until" << sound << "pictures until" << picture << "not played here"
                << player.soundDroppedHere();
        if (steady) {
            QVERIFY2(sound > 1500, qPrintable(QString::number(sound)));
            QVERIFY2(picture > 1500, qPrintable(QString::number(picture)));
            QVERIFY(player.soundDroppedHere() > 0);
        } else {
            // The output's buffer is all that goes.
            QVERIFY2(sound < 500, qPrintable(QString::number(sound)));
            QCOMPARE(player.soundDroppedHere(), 0);
        }
    }

    // Paced by a stepped clock while the sound server takes nothing: the output (1 s) took the
    // first 990-odd ms of sound and has no room for more. A block it has no room for waits, but
    // once a full output would play it more than 50 ms late it is not played here: the block at
    // 1 s from 50 ms on the clock. Left out only 50 ms before its time (as with a 100 ms output),
    // it would wait until 950 ms, and an output that ran dry would play on up to its whole length
    // behind the pictures.
    // The output is filled as far as it has room, ahead of the clock, not only with the sound due
    // within its length less the 50 ms: a sound server takes all but two of its 20 ms requests
    // from an output at a time, and an output that holds less than that when the server next
    // takes is heard with a hole each time. Read on the play thread at each of its passes while
    // the clock stands at the start.
    void steadyPaceLeavesOutWhatAFullOutputPlaysLate()
    {
        struct Watcher : SteppedWatcher
        {
            void audioFrame(const unsigned char *, int, qint64) override {}
        } watcher;
        suspendSinks(true);
        // The sinks take sound again however the case ends.
        const auto resume = qScopeGuard([] { suspendSinks(false); });
        MediaPlayer player;
        watcher.pace(player);
        const AudioSpeaker *speaker = player.audioSpeaker();
        std::atomic<qint64> heldUs{0}; // the most the output held at the start
        player.setClockSource([&watcher, &heldUs, speaker] {
            const qint64 us = watcher.clockUs.load();
            watcher.readUs = us;
            if (us == Watcher::StartUs)
                heldUs = std::max(heldUs.load(), speaker->bufferedUSecs());
            return us;
        });
        openAndPlay(player);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.pictured.load(), 10000);
        const qint64 outputUs = qint64(speaker->chunkBytes()) * 1000000
            / (qint64(speaker->sampleRate()) * speaker->channelCount() * (speaker->sampleFormatIsFloat() ? 4 : 2));
        const qint64 takenUs = outputUs - 2 * 20000;
        QTRY_VERIFY2_WITH_TIMEOUT(heldUs.load() > takenUs + 2 * 10000,
                                  qPrintable(QStringLiteral("the output held %1 ms of %2 ms at the start; the server "
                                                            "takes %3 ms at a time")
                                                 .arg(heldUs.load() / 1000)
                                                 .arg(outputUs / 1000)
                                                 .arg(takenUs / 1000)),
                                  10000);
        watcher.runTo(player, 150, 250);
        if (QTest::currentTestFailed())
            return;
        const auto leftOut = [&player] { return player.soundDroppedHere() > 0; };
        QTRY_VERIFY2_WITH_TIMEOUT(leftOut(), "nothing left out at 150 ms on the clock", 10000);
        player.close();
    }

    // Paced by the clock, the player gives its output sound ahead of time, as the output has room
    // for it, but whoever it hands sound on to still gets each block no earlier than 50 ms before
    // its time, on the player's clock: here a stepped one, held at the start until the first
    // picture was handed on (so the play started at it), then moved on 5 ms at a time. Its output
    // is a long one, kept full.
    void steadyPaceHandsSoundOnByItsTime()
    {
        struct Watcher : SteppedWatcher
        {
            AudioSpeaker *speaker = nullptr;
            QList<QPair<qint64, qint64>> sounds; // (time stamp, clock at the hand-over)
            // How far the output had been written beyond the block handed on (ms), and the most
            // sound it held then (us), at the most; the play thread's (the output's own), read
            // once it has ended.
            qint64 firstPts = -1;
            qint64 firstWrittenUs = 0;
            double outputAheadMs = 0;
            qint64 mostHeldUs = 0;
            void audioFrame(const unsigned char *, int, qint64 pts) override
            {
                const qint64 writtenUs = speaker->processedUSecs();
                if (firstPts < 0) {
                    firstPts = pts;
                    firstWrittenUs = writtenUs;
                }
                outputAheadMs = std::max(outputAheadMs, double(writtenUs - firstWrittenUs) / 1000.0 - double(pts - firstPts));
                mostHeldUs = std::max(mostHeldUs, speaker->bufferedUSecs());
                std::lock_guard<std::mutex> lock(mutex);
                sounds.append({pts, clockUs.load()});
            }
        } watcher;
        MediaPlayer player;
        watcher.pace(player);
        watcher.speaker = player.audioSpeaker();
        openAndPlay(player);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.pictured.load(), 10000);
        watcher.runTo(player, 3000, 250);
        if (QTest::currentTestFailed())
            return;
        // The play thread hands on the sound of the clock's last steps in its own time.
        const auto lastHanded = [&watcher] {
            std::lock_guard<std::mutex> lock(watcher.mutex);
            return watcher.sounds.isEmpty() ? qint64(0) : watcher.sounds.last().first;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(lastHanded() > 2500, qPrintable(QString::number(lastHanded())), 10000);
        player.close();
        std::lock_guard<std::mutex> lock(watcher.mutex);
        QVERIFY(!watcher.sounds.isEmpty());
        QVERIFY2(watcher.sounds.last().first > 2500, qPrintable(QString::number(watcher.sounds.last().first)));
        for (const auto &sound : std::as_const(watcher.sounds)) {
            const qint64 atMs = Watcher::atMs(sound.second);
            QVERIFY2(sound.first <= atMs + 50,
                     qPrintable(QStringLiteral("sound of %1 ms handed on at %2 ms").arg(sound.first).arg(atMs)));
        }
        // Its own output was kept further ahead than that while it had room (the first blocks of
        // the play, into an empty output).
        qInfo() << "output written ahead of the sound handed on by up to" << watcher.outputAheadMs << "ms";
        QVERIFY2(watcher.outputAheadMs > 15, qPrintable(QString::number(watcher.outputAheadMs)));
        // It held more than four fifths of a second: what it holds is all that plays while the
        // play thread waits for the CPU, and on a busy teacher's PC (the whole class and its X
        // servers on two cores) that thread waited for it for a quarter of a second on end and
        // longer, which ran a 300 ms output dry.
        qInfo() << "the output held up to" << watcher.mostHeldUs / 1000 << "ms";
        QVERIFY2(watcher.mostHeldUs > 800000,
                 qPrintable(QStringLiteral("the output held up to %1 ms").arg(watcher.mostHeldUs / 1000)));
    }

    // The pictures' decode held up from the first picture after 0.6 s on (a picture decode that
    // gets no CPU on a busy PC) while a stepped clock runs on to 6 s: the sound is handed on by
    // its time all the same, each block no earlier than 50 ms before it; the reading drops the
    // picture packets waiting once the sound it read runs short. Let go at 6 s, the picture decode
    // sheds what is late (passing over the packets up to the next key picture, one a second) and
    // hands on the pictures from the clock's time on, each as it falls due.
    void soundGoesOnWhileThePicturesAreHeld()
    {
        struct Watcher : SteppedWatcher
        {
            QList<QPair<qint64, qint64>> sounds;   // (time stamp, clock at the hand-over)
            QList<QPair<qint64, qint64>> pictures; // likewise
            void videoFrame(const unsigned char *, int, qint64 pts) override
            {
                pictured = true;
                std::lock_guard<std::mutex> lock(mutex);
                pictures.append({pts, clockUs.load()});
            }
            void audioFrame(const unsigned char *, int, qint64 pts) override
            {
                std::lock_guard<std::mutex> lock(mutex);
                sounds.append({pts, clockUs.load()});
            }
            qint64 last(const QList<QPair<qint64, qint64>> &list)
            {
                std::lock_guard<std::mutex> lock(mutex);
                return list.isEmpty() ? qint64(-1) : list.last().first;
            }
        } watcher;
        constexpr double HeldFromMs = 600;
        constexpr qint64 LetGoMs = 6000;
        HoldGate gate;
        // Longer than a check below waits for what it looks for: a player whose sound waits for
        // its pictures fails the check rather than going on when the gate gives up.
        gate.longest = std::chrono::seconds(120);
        MediaPlayer player;
        // The gate lets the picture decode through before the player ends, however the case ends.
        const auto release = qScopeGuard([&gate] { gate.release(); });
        watcher.pace(player);
        player.setPictureDecodeHook([&gate](double ms) {
            if (ms > HeldFromMs)
                gate.hold();
        });
        openAndPlay(player);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.pictured.load(), 10000);
        QVERIFY(gate.waitEntered());
        // Moves the clock on 5 ms at a time to ms of play. Before each step what is due by then was
        // handed on (`due` says it, and `failure` what was not) and, for the pictures, the play loop
        // has read the clock where it stands, so that each is handed on at the step it falls due.
        const auto stepTo = [&](qint64 ms, const std::function<bool(qint64)> &due,
                                const std::function<QString(qint64)> &failure, bool read) {
            for (;;) {
                const qint64 at = Watcher::atMs(watcher.clockUs.load());
                QTRY_VERIFY2_WITH_TIMEOUT(due(at), qPrintable(failure(at)), 30000);
                QDeadlineTimer deadline(30000);
                while (read && watcher.readUs.load() < watcher.clockUs.load() && !deadline.hasExpired())
                    QTest::qWait(1);
                QVERIFY2(!read || watcher.readUs.load() >= watcher.clockUs.load(), "the play loop did not read the clock");
                if (at >= ms)
                    return;
                watcher.clockUs += 5000;
            }
        };
        stepTo(LetGoMs, [&](qint64 at) { return watcher.last(watcher.sounds) >= at; }, [&](qint64 at) {
            return QStringLiteral("with the pictures held from %1 ms, the sound was handed on up to %2 ms, the "
                                  "clock stands at %3 ms")
                .arg(HeldFromMs)
                .arg(watcher.last(watcher.sounds))
                .arg(at);
        }, false);
        if (QTest::currentTestFailed())
            return;
        const int heldPictures = [&] {
            std::lock_guard<std::mutex> lock(watcher.mutex);
            return int(std::count_if(watcher.pictures.begin(), watcher.pictures.end(),
                                     [](const auto &p) { return p.first > HeldFromMs; }));
        }();
        QCOMPARE(heldPictures, 0);
        gate.release();
        // Each picture from the clock's time on is handed on as it falls due.
        // (A picture's stamp is the file's time base in ms, not exact: one may fall due a step
        // after the clock reached its time.)
        stepTo(LetGoMs + 1000, [&](qint64 at) { return watcher.last(watcher.pictures) >= (at - 1) / 40 * 40; },
               [&](qint64 at) {
                   return QStringLiteral("let go at %1 ms, the last picture handed on is of %2 ms at %3 ms")
                       .arg(LetGoMs)
                       .arg(watcher.last(watcher.pictures))
                       .arg(at);
               },
               true);
        if (QTest::currentTestFailed())
            return;
        player.close();
        qInfo() << "pictures shed" << player.picturesShed();
        std::lock_guard<std::mutex> lock(watcher.mutex);
        for (const auto &sound : std::as_const(watcher.sounds)) {
            const qint64 atMs = Watcher::atMs(sound.second);
            QVERIFY2(sound.first <= atMs + 50,
                     qPrintable(QStringLiteral("sound of %1 ms handed on at %2 ms").arg(sound.first).arg(atMs)));
        }
        QStringList late;
        int fromTheClock = 0;
        for (const auto &picture : std::as_const(watcher.pictures)) {
            const qint64 atMs = Watcher::atMs(picture.second);
            if (picture.first > HeldFromMs && picture.first < LetGoMs)
                late << QString::number(picture.first);
            if (picture.first >= LetGoMs && picture.first < LetGoMs + 1000) {
                ++fromTheClock;
                QVERIFY2(atMs >= picture.first && atMs <= picture.first + 5,
                         qPrintable(QStringLiteral("picture of %1 ms handed on at %2 ms").arg(picture.first).arg(atMs)));
            }
        }
        // Of the late ones, no more than the key pictures and what the decoder held when it was let go.
        QVERIFY2(late.size() <= 8, qPrintable(QStringLiteral("late pictures handed on: %1").arg(late.join(' '))));
        QCOMPARE(fromTheClock, 1000 / 40);
        QVERIFY(player.picturesShed() > 0);
    }

    // A film of one second, read whole at once (its sound covers the play's start at once), its
    // picture decode held at its first packet: the play waits for its pictures as well (no ring
    // fills, which would stop the reading and start the play all the same) before it starts its
    // clock, which then starts with the first picture and the first sound together. Started on its sound alone, a
    // play on a busy PC runs on while the decoder makes its first pictures, which then come late.
    // The test gives such a start two seconds on the wall to show (a correct play waits for as long
    // as the pictures are held: the test sets no bound on the wait).
    void playStartsWithSoundAndPictures()
    {
        const QString file = m_dir.filePath(QStringLiteral("one-second.mp4"));
        QVERIFY(makeFilm(file, 1, tone(1)));
        struct Watcher : SteppedWatcher
        {
            std::atomic<qint64> firstSound{-1};
            std::atomic<qint64> firstPicture{-1};
            void videoFrame(const unsigned char *, int, qint64 pts) override
            {
                pictured = true;
                if (firstPicture.load() < 0)
                    firstPicture = pts;
            }
            void audioFrame(const unsigned char *, int, qint64 pts) override
            {
                if (firstSound.load() < 0)
                    firstSound = pts;
            }
        } watcher;
        HoldGate gate;
        std::atomic<bool> held{false};
        MediaPlayer player;
        // The gate lets the picture decode through before the player ends, however the case ends.
        const auto release = qScopeGuard([&gate] { gate.release(); });
        watcher.pace(player);
        player.setPrerollBound(std::chrono::hours(1));
        player.setPictureDecodeHook([&](double) {
            if (!held.exchange(true))
                gate.hold();
        });
        openFileAndPlay(player, file);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(gate.waitEntered());
        QDeadlineTimer grace(2000);
        while (watcher.readUs.load() == 0 && !grace.hasExpired())
            QTest::qWait(10);
        QVERIFY2(watcher.readUs.load() == 0,
                 qPrintable(QStringLiteral("the play started its clock while the pictures were held (sound of %1 ms "
                                           "handed on)")
                                .arg(watcher.firstSound.load())));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.pictured.load() && watcher.firstSound.load() >= 0, 30000);
        QCOMPARE(watcher.firstPicture.load(), qint64(0));
        QCOMPARE(watcher.firstSound.load(), qint64(0));
        player.close();
    }

    void readingDropsPicturesOnlyForTheSound_data()
    {
        // The film's pictures (25 a second, a key picture every second, 10 s long) and sound; the
        // picture decode held at the first packet after heldFromMs (-1: never) until the clock
        // reaches releaseAtMs or the reading first drops the packets waiting (whichever comes
        // first); from checkFromMs to checkToMs every picture is handed on at its time.
        QTest::addColumn<QStringList>("sound");
        QTest::addColumn<int>("soundEndMs");
        QTest::addColumn<int>("heldFromMs");
        QTest::addColumn<int>("releaseAtMs");
        QTest::addColumn<int>("checkFromMs");
        QTest::addColumn<int>("checkToMs");
        // The reading meets the sound only after 9 s of pictures: the packet queue is full and no
        // sound was read, but the pictures waiting are not late (they wait for their time).
        QTest::newRow("sound 9 s after the pictures: pictures not late yet are kept")
            << QStringList{"-itsoffset", "9"} + tone(1) << 10000 << -1 << -1 << 0 << 3500;
        // Held from 1 s, the queue fills up (1.08 s to 5.04 s) and the sound read runs short: the
        // reading drops the late packets up to the newest key picture among them (5 s), which the
        // pictures go on from, and keeps the packets after it; the packets it drops are not
        // decoded late either (a key picture a second, as they would be from the queue).
        QTest::newRow("decode held from 1 s: the reading keeps the newest key picture waiting")
            << tone(10) << 10000 << 1000 << 4800 << 5000 << 5500;
        // The reading has read the sound to its end (2 s) long before: however short it runs of
        // the clock, reading on brings no more of it, so the late packets waiting are not dropped
        // for it, while the sound plays out or after; once let go, the decode catches up at once.
        QTest::newRow("sound read to its end at 2 s, decode held 200 ms behind as it plays out: nothing dropped")
            << tone(2) << 2000 << 1180 << 1400 << 1440 << 2000;
        QTest::newRow("sound ended at 2 s, decode held 200 ms behind: nothing dropped for the sound")
            << tone(2) << 2000 << 4180 << 4400 << 4440 << 5000;
    }

    // What the reading drops of the picture packets waiting in a full queue: only late ones, only
    // while the sound it read runs short of the clock (so that the sound is read on), and never the
    // newest key picture among them, which the pictures go on from. Paced by a stepped clock, 5 ms
    // at a time, in steady pace.
    void readingDropsPicturesOnlyForTheSound()
    {
        QFETCH(QStringList, sound);
        QFETCH(int, soundEndMs);
        QFETCH(int, heldFromMs);
        QFETCH(int, releaseAtMs);
        QFETCH(int, checkFromMs);
        QFETCH(int, checkToMs);
        const QString file = m_dir.filePath(QStringLiteral("dropped-%1.mp4").arg(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(makeFilm(file, 10, sound));
        struct Watcher : SteppedWatcher
        {
            QList<QPair<qint64, qint64>> pictures; // (time stamp, clock at the hand-over)
            void videoFrame(const unsigned char *, int, qint64 pts) override
            {
                pictured = true;
                std::lock_guard<std::mutex> lock(mutex);
                pictures.append({pts, clockUs.load()});
            }
            void audioFrame(const unsigned char *, int, qint64) override {}
            qint64 lastPicture()
            {
                std::lock_guard<std::mutex> lock(mutex);
                return pictures.isEmpty() ? qint64(-1) : pictures.last().first;
            }
        } watcher;
        HoldGate gate;
        std::atomic<bool> held{false};
        MediaPlayer player;
        // The gate lets the picture decode through before the player ends, however the case ends.
        const auto release = qScopeGuard([&gate] { gate.release(); });
        watcher.pace(player);
        player.setPictureDecodeHook([&](double ms) {
            if (heldFromMs >= 0 && ms > heldFromMs && !held.exchange(true))
                gate.hold();
        });
        openFileAndPlay(player, file);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY2_WITH_TIMEOUT(watcher.pictured.load(),
                                  qPrintable(QStringLiteral("no picture handed on at the start (%1 shed)")
                                                 .arg(player.picturesShed())),
                                  10000);
        // One step of 5 ms once the play loop read the clock where it stands; it reads it while
        // sound or a picture waits for its time, and sleeps when neither does (the sound ended and
        // the pictures are held): then the clock moves on unread.
        const auto step = [&](bool read) {
            QDeadlineTimer deadline(30000);
            while (read && watcher.readUs.load() < watcher.clockUs.load() && !deadline.hasExpired())
                QTest::qWait(1);
            QVERIFY2(!read || watcher.readUs.load() >= watcher.clockUs.load(),
                     qPrintable(QStringLiteral("the play loop last read the clock at %1 ms, it stands at %2 ms")
                                    .arg(Watcher::atMs(watcher.readUs.load()))
                                    .arg(Watcher::atMs(watcher.clockUs.load()))));
            watcher.clockUs += 5000;
        };
        const auto at = [&watcher] { return Watcher::atMs(watcher.clockUs.load()); };
        if (heldFromMs >= 0) {
            while ((at() < releaseAtMs || !held.load()) && player.picturesShed() == 0) {
                // The play loop sleeps once the sound has ended and the pictures before the held one
                // were handed on.
                step(at() < soundEndMs || !held.load() || watcher.lastPicture() < heldFromMs - 40);
                if (QTest::currentTestFailed())
                    return;
            }
            QVERIFY(gate.waitEntered());
        }
        const qint64 releasedAt = at();
        gate.release();
        while (at() < checkToMs) {
            step(true);
            if (QTest::currentTestFailed())
                return;
            // A picture's stamp is the file's time base in ms, not exact: one may fall due a step
            // after the clock reached its time.
            const qint64 due = (at() - 1) / 40 * 40;
            if (at() >= checkFromMs)
                QTRY_VERIFY2_WITH_TIMEOUT(watcher.lastPicture() >= due,
                                          qPrintable(QStringLiteral("the last picture handed on at %1 ms is of %2 ms "
                                                                    "(%3 shed; the decode held until %4 ms)")
                                                         .arg(at())
                                                         .arg(watcher.lastPicture())
                                                         .arg(player.picturesShed())
                                                         .arg(heldFromMs >= 0 ? releasedAt : -1)),
                                          30000);
        }
        player.close();
        std::lock_guard<std::mutex> lock(watcher.mutex);
        int checked = 0;
        QStringList lateAfterTheRelease;
        for (const auto &picture : std::as_const(watcher.pictures)) {
            const qint64 atMs = Watcher::atMs(picture.second);
            if (picture.first >= checkFromMs && picture.first < checkToMs - 40) {
                ++checked;
                QVERIFY2(atMs >= picture.first && atMs <= picture.first + 5,
                         qPrintable(QStringLiteral("picture of %1 ms handed on at %2 ms").arg(picture.first).arg(atMs)));
            }
            if (atMs >= releasedAt && atMs > picture.first + 500)
                lateAfterTheRelease << QString::number(picture.first);
        }
        QCOMPARE(checked, (checkToMs - 40 - checkFromMs + 39) / 40);
        // Of the pictures handed on more than half a second late once the decode was let go, only
        // the one it was held at (decoded as it was let go).
        QVERIFY2(lateAfterTheRelease.size() <= 1,
                 qPrintable(QStringLiteral("let go at %1 ms, handed on late: %2")
                                .arg(releasedAt)
                                .arg(lateAfterTheRelease.join(' '))));
    }

    // A file whose pictures end at 2 s while its sound runs on to 8 s, paced by a stepped clock
    // moved on 5 ms at a time. Once the last picture (1.96 s) is out and no other is ready (the
    // pictures are told to have ended only once the reader reaches the file's end, seconds later),
    // the time stays that picture's for half a second, as it does while a slow decoder has no
    // picture ready; only then does it run on with the clock. Read at each hand-over of sound.
    void timeStaysOnTheLastPictureAWhile()
    {
        const QString file = m_dir.filePath(QStringLiteral("short-pictures.mp4"));
        QVERIFY(makeFilm(file, 2, tone(8)));
        struct Watcher : SteppedWatcher
        {
            MediaPlayer *player = nullptr;
            QList<QPair<qint64, qint64>> labels; // (clock at a hand-over of sound, the time then)
            void audioFrame(const unsigned char *, int, qint64) override
            {
                std::lock_guard<std::mutex> lock(mutex);
                labels.append({clockUs.load(), player->currentTime()});
            }
        } watcher;
        MediaPlayer player;
        watcher.player = &player;
        watcher.pace(player);
        openFileAndPlay(player, file);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(qAbs(player.totalTime() - 8000) < 100);
        // Held at the start until the first picture was handed on, so that the play started at it.
        QTRY_VERIFY_WITH_TIMEOUT(watcher.pictured.load(), 10000);
        watcher.runTo(player, 2700, 50);
        if (QTest::currentTestFailed())
            return;
        // Sound was handed on near 2.7 s on the clock (a block falls due every 10 to 20 ms).
        const auto lastHandOver = [&watcher] {
            std::lock_guard<std::mutex> lock(watcher.mutex);
            return watcher.labels.isEmpty() ? qint64(0) : Watcher::atMs(watcher.labels.last().first);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(lastHandOver() >= 2650, qPrintable(QString::number(lastHandOver())), 10000);
        player.close();
        std::lock_guard<std::mutex> lock(watcher.mutex);
        int onTheLastPicture = 0;
        for (const auto &label : std::as_const(watcher.labels)) {
            const qint64 atMs = Watcher::atMs(label.first);
            if (atMs >= 1990 && atMs <= 2430) {
                ++onTheLastPicture;
                QVERIFY2(label.second == 1960,
                         qPrintable(QStringLiteral("the time read %1 at %2 ms").arg(label.second).arg(atMs)));
            } else if (atMs >= 2500) {
                QVERIFY2(label.second >= 2460,
                         qPrintable(QStringLiteral("the time read %1 at %2 ms").arg(label.second).arg(atMs)));
            }
        }
        QVERIFY(onTheLastPicture > 20);
    }

    void openFailureEndsAPendingPlay()
    {
        MediaPlayer player;
        // Only notifies wake its threads (a missed one stalls the play for an hour).
        player.setIdleBound(std::chrono::hours(1));
        QSignalSpy opened(&player, &MediaPlayer::openFinished);
        QSignalSpy finished(&player, &MediaPlayer::playFinished);
        player.open(m_dir.filePath("missing.mp4"), 0, false, 0, 0, -1, true, false, 0, 0, 0);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 5000);
        QVERIFY(!player.opened());
        QVERIFY(!player.inited());
        QCOMPARE(finished.count(), 1);
    }
};

int main(int argc, char **argv)
{
    // The VideoOutput needs the OpenGL scene graph of the X server.
    qunsetenv("QT_QUICK_BACKEND");
    // Sound and GL libraries that Qt's plugins load stay loaded to the end, so that what they keep
    // at exit is reported under their names (and suppressed) rather than under an unknown module.
    for (const char *name : {"libpulse.so.0", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(name, RTLD_NOW | RTLD_NODELETE);
    QGuiApplication app(argc, argv);
    qmlRegisterType<YUV420_Render>("YUV420_Render", 1, 0, "YUV420_Render");
    tst_MediaPlayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MediaPlayer.moc"
