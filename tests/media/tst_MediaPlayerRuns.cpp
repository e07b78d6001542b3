#include "media/codec/RawVideoFrame.h"
#include "media/player/MediaPlayer.h"

#include "HoldGate.h"
#include "TestVideo.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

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
};

QTEST_GUILESS_MAIN(tst_MediaPlayerRuns)
#include "tst_MediaPlayerRuns.moc"
