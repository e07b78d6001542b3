#include "media/codec/RawVideoFrame.h"
#include "media/player/MediaPlayer.h"

#include "HoldGate.h"
#include "TestVideo.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The player's runs one after another: each run of its thread opens, or plays with a read thread and
// a picture thread of its own, and the next run seeks the same reader and decoders. Played to the
// end and again, and seeked while playing, a file without sound so that only the threads' hand-over
// is looked at; under ThreadSanitizer any access of one run that the next does not see as before
// its own fails.
class tst_MediaPlayerRuns : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath("short.mp4");
        QVERIFY(makeTestVideo(m_file, 2));
    }

    void playedAgainAndSeeked()
    {
        MediaPlayer player;
        connect(&player, &MediaPlayer::presented, &player, [&] { delete player.takeFrame(); }, Qt::QueuedConnection);
        QSignalSpy opened(&player, &MediaPlayer::openFinished);
        QSignalSpy finished(&player, &MediaPlayer::playFinished);
        player.open(m_file, 0, false, 2, 48000, 1, true, false, 0, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 30000);
        QVERIFY(player.opened());
        QVERIFY(player.totalTime() > 1000);

        for (int round = 1; round <= 3; ++round) {
            // Played from the start (the reader stands at the end of the last run: the run seeks it).
            player.play();
            QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 200, 30000);
            // A seek while playing ends the run and starts another.
            player.seek(1000);
            QVERIFY(player.isPlaying());
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), round, 30000);
            QVERIFY(!player.isPlaying());
            QCOMPARE(player.currentTime(), 0);
        }
        player.close();
        QVERIFY(!player.inited());
    }

    void endedWhileAPictureDecodes_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("stop") << "stop";
        QTest::newRow("seek") << "seek";
        QTest::newRow("close") << "close";
    }

    // Stopped, moved by a seek or closed while its picture thread is inside a decode (held there
    // until the call has returned, or for 3 s when it has not by then): the call returns only
    // after that thread has ended, so that nothing of the run touches the reader afterwards (the
    // next run seeks it, a close frees it).
    void endedWhileAPictureDecodes()
    {
        QFETCH(QString, end);
        HoldGate gate;
        std::atomic<bool> holding{false}; // one packet is held, once
        std::atomic<bool> ended{false};
        std::atomic<int> afterTheEnd{0}; // the held thread went on after the call returned
        std::atomic<bool> wentOn{false}; // the held thread went on
        MediaPlayer player;
        player.setPictureDecodeHook([&](double ms) {
            if (ms < 400 || holding.exchange(true))
                return;
            gate.hold();
            if (ended.load())
                ++afterTheEnd;
            wentOn = true;
        });
        connect(&player, &MediaPlayer::presented, &player, [&] { delete player.takeFrame(); }, Qt::QueuedConnection);
        QSignalSpy opened(&player, &MediaPlayer::openFinished);
        player.open(m_file, 0, false, 2, 48000, 1, true, false, 0, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 30000);
        player.play();
        QVERIFY(gate.waitEntered());
        // A call that does not wait for the held thread returns while it is held: the thread is
        // let go once the call has returned. One that waits returns only after it was let go.
        std::thread releaser([&] {
            for (int i = 0; i < 3000 && !ended.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            gate.release();
        });
        if (end == "stop")
            player.stop();
        else if (end == "seek")
            player.seek(1000);
        else
            player.close();
        ended = true;
        releaser.join();
        QTRY_VERIFY_WITH_TIMEOUT(wentOn.load(), 30000);
        QVERIFY2(afterTheEnd.load() == 0,
                 qPrintable(QStringLiteral("the picture thread went on decoding after %1 returned").arg(end)));
        if (end == "seek") {
            QVERIFY(player.isPlaying());
            QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 1200, 30000);
        }
        player.close();
        QVERIFY(!player.inited());
    }

    void earlierRunsEndToldLate_data()
    {
        QTest::addColumn<bool>("newRunEnded");
        QTest::newRow("while the new run opens") << false;
        QTest::newRow("after the new run ended") << true;
    }

    // The open run of a first file ends, and its finished signal still waits for the GUI thread
    // when the player is closed and opened on a second file. The signal is delivered after the
    // second open run started: while that run is held in its open (the second file is a pipe the
    // test fills afterwards), or once it has ended as well (then asked to play). The late signal
    // must not act on the second run: nothing is told opened before the second file was read, and
    // the second file opens (and plays) as if the signal had never come.
    void earlierRunsEndToldLate()
    {
        QFETCH(bool, newRunEnded);
        // Small enough for the pipe's buffer: the writer never waits for the reader.
        const QString second = m_dir.filePath("small.mkv");
        if (!QFile::exists(second)) {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                    "testsrc2=size=64x48:rate=25", "-t", "1", "-c:v", "libx264",
                                                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", second});
            QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        }
        QVERIFY(QFileInfo(second).size() < 32 * 1024);
        const QString pipe = m_dir.filePath("pipe.mkv");
        if (!newRunEnded && !QFile::exists(pipe))
            QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);

        MediaPlayer player;
        connect(&player, &MediaPlayer::presented, &player, [&] { delete player.takeFrame(); }, Qt::QueuedConnection);
        player.open(m_file, 0, false, 2, 48000, 1, true, false, 0, 0, 0);
        // Ended, its finished signal queued and not delivered: this thread did not turn since.
        QVERIFY(player.wait(30000));
        player.close();
        QSignalSpy opened(&player, &MediaPlayer::openFinished);
        QSignalSpy finished(&player, &MediaPlayer::playFinished);

        // The pipe's writer: once the late signal was looked at (or after 5 s, should the GUI
        // thread wait for the held run), it fills the pipe and closes it.
        std::atomic<bool> looked{false};
        std::atomic<bool> written{false};
        std::thread writer;
        if (!newRunEnded) {
            const QByteArray bytes = [&] {
                QFile f(second);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
            writer = std::thread([&, bytes] {
                for (int i = 0; i < 5000 && !looked.load(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                int fd = -1;
                for (int i = 0; i < 10000 && fd < 0; ++i) {
                    fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd < 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (fd < 0)
                    return;
                ::fcntl(fd, F_SETFL, 0);
                written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
                ::close(fd);
            });
            player.open(pipe, 0, false, 2, 48000, 1, true, false, 0, 0, 0);
        } else {
            player.open(second, 0, false, 2, 48000, 1, true, false, 0, 0, 0);
            player.play();
            QVERIFY(player.wait(30000));
        }
        QCoreApplication::sendPostedEvents(&player, QEvent::MetaCall);
        const bool toldEarly = !newRunEnded && (opened.count() != 0 || player.opened());
        looked = true;
        if (writer.joinable())
            writer.join();
        QVERIFY2(!toldEarly, "the first file's finished signal told the second opened before it was read");
        QVERIFY(newRunEnded || written.load());

        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 30000);
        QVERIFY(player.inited());
        QVERIFY(player.opened());
        QCOMPARE(player.videoWidth(), 64u);
        if (newRunEnded) {
            // The second file plays to its end; the late signal does not end its play.
            QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 300 || finished.count() > 0, 30000);
            QVERIFY2(finished.count() == 0, "the play ended as it began: a late finished signal stopped it");
            QVERIFY(player.isPlaying());
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        }
        QTest::qWait(50);
        QCOMPARE(opened.count(), 1);
        player.close();
        QVERIFY(!player.inited());
    }
};

QTEST_GUILESS_MAIN(tst_MediaPlayerRuns)
#include "tst_MediaPlayerRuns.moc"
