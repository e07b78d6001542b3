#include "TestVideo.h"

#include "media/audio/VolumeControl.h"
#include "media/player/MediaPlayer.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/seat/VideoSyncPresentModule.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

// The seat's synchronised video over a real player, its clock stepped by the test and the
// distributed file described by the test: a seat that does not hold the whole, checked video
// waits and then starts where the central is; states move, pause, stop and seek its player.
class tst_VideoSyncPresentModule : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_video;
    // The file as the round holds it.
    bool m_known = true;
    quint32 m_received = 5;
    bool m_checked = false;
    qint64 m_now = 100000;

    std::unique_ptr<VideoSyncPresentModule> make()
    {
        auto module = std::make_unique<VideoSyncPresentModule>(nullptr, nullptr);
        module->setClock([this] { return m_now; });
        VideoSyncPresentModule::Files files;
        files.find = [this](quint32 identity) -> std::optional<VideoSyncPresentModule::HeldFile> {
            if (!m_known || identity != 7)
                return std::nullopt;
            return VideoSyncPresentModule::HeldFile{10, m_received, QStringLiteral("lesson.mp4"), m_video};
        };
        files.isComplete = [this](quint32) { return m_checked && m_received == 10; };
        module->setFiles(files);
        return module;
    }
    static void state(VideoSyncPresentModule &m, quint32 identity, quint64 position, bool playing, bool paused = false,
                      quint64 seekMark = 0, double volume = -6.0, quint32 number = 4, quint64 hostClock = 0)
    {
        SyncVideoStateCommand c;
        c.hostClock = hostClock;
        c.head.type = WireConst::SyncVideoState;
        c.head.number = number;
        c.identity = identity;
        c.position = position;
        c.playing = playing;
        c.paused = paused;
        c.seekMark = seekMark;
        c.volume = volume;
        m.toState(&c);
    }

private slots:
    void initTestCase()
    {
        m_video = m_dir.filePath(QStringLiteral("lesson.mp4"));
        // Long enough that the latest start of the cases (8 s) still has pictures to play.
        QVERIFY(makeTestVideo(m_video, 10));
    }
    void init()
    {
        m_known = true;
        m_received = 5;
        m_checked = false;
        m_now = 100000;
    }

    // Half the video is here: the seat waits with its progress. Once the rest arrived and was
    // checked it opens and starts at the central's position plus the 2.5 s since that state.
    void waitsThenStartsWhereTheCentralIs()
    {
        auto m = make();
        state(*m, 7, 1000, true);
        QCOMPARE(m->identity(), 7u);
        QVERIFY(m->started());
        QVERIFY(m->waiting());
        QCOMPARE(m->receivedCount(), 5u);
        QCOMPARE(m->stockCount(), 10u);
        QCOMPARE(m->fileName(), QStringLiteral("lesson.mp4"));
        QVERIFY(!m->player()->inited());

        m_received = 10;
        m->onFileProgressed(7, 10, 0);
        QVERIFY2(!m->player()->inited(), "a copy not checked against its digests never plays");
        m_checked = true;
        m_now += 2500;
        m->onFileProgressed(7, 10, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m->waiting(), 10000);
        QTRY_VERIFY(m->player()->isPlaying());
        QVERIFY2(m->player()->currentTime() >= 3500, qPrintable(QString::number(m->player()->currentTime())));
        QCOMPARE(m->player()->volumeControl()->volume(), -6.0);
        m->stop();
    }

    void keptStateIsAgedOnTheCentralClock_data()
    {
        QTest::addColumn<qint64>("builtBeforeLogin");
        QTest::addColumn<qint64>("waitedMs");
        QTest::addColumn<int>("startsAt");
        QTest::newRow("kept 6 s before the login: 7 s old") << qint64(6000) << qint64(1000) << 8000;
        QTest::newRow("central clock behind: as old as its receipt") << qint64(-1000) << qint64(3000) << 4000;
    }

    // A seat that logs in while the video runs gets the state the central kept for it, built
    // before the login: its age counts on the central's clock (told by the login's confirmation,
    // which follows the kept states), not from its receipt. A state the central's clock makes
    // younger than the time since its receipt is as old as that time.
    void keptStateIsAgedOnTheCentralClock()
    {
        QFETCH(qint64, builtBeforeLogin);
        QFETCH(qint64, waitedMs);
        QFETCH(int, startsAt);
        auto m = make();
        const qint64 built = 1700000000000;
        state(*m, 7, 1000, true, false, 0, -6.0, 4, quint64(built));
        m->onHostClock(built + builtBeforeLogin);
        m_now += waitedMs;
        m_received = 10;
        m_checked = true;
        m->onFileProgressed(7, 10, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m->player()->isPlaying(), 10000);
        QVERIFY2(m->player()->currentTime() >= startsAt, qPrintable(QString::number(m->player()->currentTime())));
        QVERIFY(m->player()->currentTime() < startsAt + 600);
        m->stop();
    }

    // A paused video is not moved on by the time the file took to arrive.
    void pausedStateStandsStill()
    {
        auto m = make();
        m_received = 10;
        state(*m, 7, 1000, true, true);
        m_checked = true;
        m_now += 5000;
        m->onFileProgressed(7, 10, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m->player()->opened(), 10000);
        QTRY_VERIFY(m->player()->paused());
        QCOMPARE(m->player()->currentTime(), 1000);
        m->stop();
    }

    // A state for a file the seat has not heard of keeps the identity and waits; the file's
    // announcement of the same round (code 52) takes it up; one of another round or that failed
    // does not.
    void unknownFileIsTakenUpWhenAnnounced()
    {
        auto m = make();
        m_known = false;
        state(*m, 7, 0, true);
        QCOMPARE(m->identity(), 7u);
        QVERIFY(!m->started());
        QVERIFY(m->waiting());
        m_known = true;
        m_received = 10;
        m_checked = true;
        m->onFileAppended(5, 7, false);
        QVERIFY(!m->started());
        m->onFileAppended(4, 7, true);
        QVERIFY(!m->started());
        m->onFileAppended(4, 8, false);
        QVERIFY(!m->started());
        m->onFileAppended(4, 7, false);
        QVERIFY(m->started());
        QTRY_VERIFY_WITH_TIMEOUT(m->player()->isPlaying(), 10000);
        m->stop();
    }

    // While playing, a new seek mark moves the player and a state with the same mark does not; a
    // state that says stopped stops it at the given place; identity 0 ends the video; another
    // identity replaces it.
    void statesMoveThePlayer()
    {
        auto m = make();
        m_received = 10;
        m_checked = true;
        state(*m, 7, 0, true);
        QTRY_VERIFY_WITH_TIMEOUT(m->player()->isPlaying(), 10000);
        state(*m, 7, 5000, true, false, 5000);
        QTRY_VERIFY(m->player()->currentTime() >= 5000);
        // A state with the same mark (the central's volume moved) leaves the player where it is.
        QTRY_VERIFY(m->player()->currentTime() >= 5200);
        const int moved = m->player()->currentTime();
        state(*m, 7, 5000, true, false, 5000, -12.0);
        QVERIFY(m->player()->currentTime() >= moved);
        QCOMPARE(m->player()->volumeControl()->volume(), -12.0);
        state(*m, 7, 2000, false);
        QVERIFY(!m->player()->isPlaying());
        QCOMPARE(m->player()->currentTime(), 2000);
        state(*m, 7, 2000, true, true, 5000);
        QVERIFY(m->player()->paused());

        QSignalSpy identity(m.get(), &VideoSyncPresentModule::identityChanged);
        m_known = false;
        state(*m, 8, 0, true);
        QCOMPARE(m->identity(), 8u);
        QVERIFY(!m->player()->inited());
        QVERIFY(!m->started());
        state(*m, 0, 0, false);
        QCOMPARE(m->identity(), 0u);
        QVERIFY(identity.count() >= 3);
    }

    // The central played the video to its end and starts it again (playing from 0, the same mark)
    // while this seat's copy stands at its end: the seat finishes it and plays it again from the
    // start.
    void replayFromTheEnd()
    {
        auto m = make();
        m_received = 10;
        m_checked = true;
        state(*m, 7, 0, true);
        QTRY_VERIFY_WITH_TIMEOUT(m->player()->isPlaying(), 10000);
        const int total = int(m->player()->totalTime());
        state(*m, 7, quint64(total), false);
        QCOMPARE(m->player()->currentTime(), total);
        state(*m, 7, 0, true);
        QTRY_VERIFY_WITH_TIMEOUT(m->player()->isPlaying() && m->player()->currentTime() >= 500
                                     && m->player()->currentTime() < total - 1000,
                                 10000);
        m->stop();
    }

    // The central's volume reaches the player held to -96..0 dB; a volume that is no number
    // leaves the last one.
    void volumeIsHeldToItsRange_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("expected");
        QTest::newRow("-12 dB") << -12.0 << -12.0;
        QTest::newRow("above 0 dB") << 12.0 << 0.0;
        QTest::newRow("below -96 dB") << -200.0 << -96.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << -6.0;
        QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << -6.0;
    }
    void volumeIsHeldToItsRange()
    {
        QFETCH(double, volume);
        QFETCH(double, expected);
        auto m = make();
        state(*m, 7, 0, false, false, 0, -6.0);
        state(*m, 7, 0, false, false, 0, volume);
        QCOMPARE(m->volume(), expected);
        QCOMPARE(m->player()->volumeControl()->volume(), expected);
        m->stop();
    }
};

QTEST_MAIN(tst_VideoSyncPresentModule)
#include "tst_VideoSyncPresentModule.moc"
