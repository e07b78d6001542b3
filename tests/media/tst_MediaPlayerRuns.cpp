#include "media/codec/RawVideoFrame.h"
#include "media/player/MediaPlayer.h"

#include "TestVideo.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The player's runs one after another: each run of its thread opens, or plays with a read thread of
// its own, and the next run seeks the same reader and decoders. Played to the end and again, and
// seeked while playing, a file without sound so that only the threads' hand-over is looked at; under
// ThreadSanitizer any access of one run that the next does not see as before its own fails.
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
};

QTEST_GUILESS_MAIN(tst_MediaPlayerRuns)
#include "tst_MediaPlayerRuns.moc"
