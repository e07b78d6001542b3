#include "media/audio/AudioSpeaker.h"

#include "LogCapture.h"

#include <QtTest>

// The players' wait for room in the sound output: until the missing part has played, never for
// less than half of what waits to be written (a wait for a few frames wakes the player a thousand
// times a second while the sound server takes its sound in periods). And the output's log.
class tst_AudioSpeaker : public QObject
{
    Q_OBJECT

private slots:
    // A 10 ms block of 48 kHz mono 16-bit sound (960 bytes) waits for room.
    void roomWait_data()
    {
        QTest::addColumn<int>("freeBytes");
        QTest::addColumn<double>("waitMs");
        QTest::newRow("one frame short waits half the block") << 960 << 5.0;
        QTest::newRow("a quarter short waits half the block") << 720 << 5.0;
        QTest::newRow("three quarters short waits for them") << 240 << 7.52083;
        QTest::newRow("nothing free waits for the whole block") << 0 << 10.02083;
    }
    void roomWait()
    {
        QFETCH(int, freeBytes);
        QFETCH(double, waitMs);
        QVERIFY2(std::abs(AudioSpeaker::roomWaitMs(960, freeBytes, 2, 48000) - waitMs) < 0.001,
                 qPrintable(QString::number(AudioSpeaker::roomWaitMs(960, freeBytes, 2, 48000))));
        // Stereo float at 44.1 kHz: the same lengths in its own bytes.
        const double scale = 48000.0 / 44100.0;
        QVERIFY(std::abs(AudioSpeaker::roomWaitMs(960 * 4, freeBytes * 4, 8, 44100) - waitMs * scale) < 0.01);
    }

    // An output that runs dry on a busy PC goes idle and active again at every hole: each state is
    // one line, not one per hole.
    void drySpellsAreALineEach()
    {
        AudioSpeaker speaker;
        LogCapture log;
        for (int i = 0; i < 50; ++i) {
            speaker.onStateChanged(QAudio::IdleState);
            speaker.onStateChanged(QAudio::ActiveState);
        }
        QCOMPARE(log.linesStartingWith(QString()),
                 (QStringList{"AudioSpeaker stateChanged IdleState from output",
                              "AudioSpeaker stateChanged ActiveState from output"}));
    }
};

QTEST_GUILESS_MAIN(tst_AudioSpeaker)
#include "tst_AudioSpeaker.moc"
