#include "TestVideo.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "media/audio/VolumeControl.h"
#include "media/player/MediaPlayer.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/central/VideoSyncPart.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

// The central's synchronised video over a real player and two seat tiles whose state boxes are
// read as a seat's sender would: every control sends one state, a run of volume changes one
// after the last, the end of the video one stop, and a video that cannot be opened nothing.
class tst_VideoSyncPart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_video;
    CentralSeat_VModel m_a;
    CentralSeat_VModel m_b;

    QList<CentralSeat_VModel *> tiles() { return {&m_a, &m_b}; }
    // What the tile's state box hands its sender now (only the newest state goes), or null.
    static std::unique_ptr<SyncVideoStateCommand> sent(CentralSeat_VModel &tile)
    {
        BasicCommand *c = tile.state().take();
        auto *state = dynamic_cast<SyncVideoStateCommand *>(c);
        if (!state)
            return nullptr;
        // The box keeps its own; a copy of what went out through the wire format.
        auto copy = std::make_unique<SyncVideoStateCommand>();
        copy->assign(state->data, int(state->length));
        return copy->read() ? std::move(copy) : nullptr;
    }
    // Each tile got exactly one state since the last look.
    QList<std::shared_ptr<SyncVideoStateCommand>> each()
    {
        QList<std::shared_ptr<SyncVideoStateCommand>> states;
        for (CentralSeat_VModel *tile : tiles()) {
            std::unique_ptr<SyncVideoStateCommand> s = sent(*tile);
            if (s)
                states << std::shared_ptr<SyncVideoStateCommand>(std::move(s));
            if (tile->state().take())
                qWarning() << "more than one state";
        }
        return states;
    }
    void openVideo(VideoSyncPart &part)
    {
        QSignalSpy opened(&part, &VideoSyncPart::openSuccees);
        part.open(m_video, 7, tiles());
        QCOMPARE(part.identity(), 7u);
        QVERIFY(opened.wait(10000));
        QTRY_VERIFY(part.player()->isPlaying());
    }

private slots:
    void initTestCase()
    {
        m_video = m_dir.filePath(QStringLiteral("lesson.mp4"));
        QVERIFY(makeTestVideo(m_video, 6));
        m_a.state().open();
        m_b.state().open();
    }
    void init()
    {
        while (m_a.state().take()) {}
        while (m_b.state().take()) {}
    }

    void openSendsTheStart()
    {
        VideoSyncPart part(nullptr);
        openVideo(part);
        const auto states = each();
        QCOMPARE(states.size(), 2);
        for (const auto &s : states) {
            QCOMPARE(s->head.type, quint32(WireConst::SyncVideoState));
            QCOMPARE(s->identity, 7u);
            QCOMPARE(s->position, 0ull);
            QCOMPARE(s->seekMark, 0ull);
            QVERIFY(s->playing);
            QVERIFY(!s->paused);
            QVERIFY(s->hostClock > 0);
        }
        part.stop();
    }

    // Another video opened under another identity ends the first: the seats are told to stop it
    // at once, and get the new one's start once it is open.
    void anotherVideoStopsTheFirst()
    {
        VideoSyncPart part(nullptr);
        openVideo(part);
        each();
        QSignalSpy opened(&part, &VideoSyncPart::openSuccees);
        part.open(m_video, 9, tiles());
        auto states = each();
        QCOMPARE(states.size(), 2);
        for (const auto &s : states)
            QCOMPARE(s->identity, 0u);
        QVERIFY(opened.wait(10000));
        states = each();
        QCOMPARE(states.size(), 2);
        for (const auto &s : states) {
            QCOMPARE(s->identity, 9u);
            QCOMPARE(s->position, 0ull);
        }
        part.stop();
    }

    // Pause, play, mute and seek send one state each at once; a run of volume changes sends one,
    // a moment after the last.
    void controlsSendTheirState()
    {
        VideoSyncPart part(nullptr);
        openVideo(part);
        each();
        part.pause();
        auto states = each();
        QCOMPARE(states.size(), 2);
        QVERIFY(states.first()->paused && states.first()->playing);
        part.play();
        states = each();
        QCOMPARE(states.size(), 2);
        QVERIFY(!states.first()->paused && states.first()->playing);
        part.tryMute(true);
        states = each();
        QCOMPARE(states.size(), 2);
        QVERIFY(states.first()->mute);
        part.trySeek(3000);
        states = each();
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.first()->position, 3000ull);
        QCOMPARE(states.first()->seekMark, 3000ull);

        part.tryVolume(-10);
        part.tryVolume(-20);
        part.tryVolume(-30);
        QVERIFY(each().isEmpty());
        // The macro looks once more after it succeeded: the states are gathered outside it.
        QList<std::shared_ptr<SyncVideoStateCommand>> late;
        QTRY_VERIFY((late += each()).size() >= 2);
        states = late;
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.first()->volume, -30.0);
        QCoreApplication::processEvents();
        QVERIFY(each().isEmpty());
        part.stop();
    }

    // Seeking to the place of the previous seek after the video moved on moves the seats again.
    void repeatedSeekMovesTheSeats()
    {
        VideoSyncPart part(nullptr);
        openVideo(part);
        part.trySeek(2000);
        const quint64 first = each().first()->seekMark;
        QTRY_VERIFY(part.player()->currentTime() > 2100);
        part.trySeek(2000);
        const auto states = each();
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.first()->position, 2000ull);
        QVERIFY(states.first()->seekMark != first);
        part.stop();
    }

    // The end sends every seat the stop form (identity 0, all else 0) once the video was open;
    // a video that cannot be opened returns to idle without a word to the seats.
    void stopAndFailedOpen()
    {
        VideoSyncPart part(nullptr);
        QSignalSpy identity(&part, &VideoSyncPart::identityChanged);
        openVideo(part);
        each();
        part.stop();
        QCOMPARE(part.identity(), 0u);
        QVERIFY(!part.player()->inited());
        const auto states = each();
        QCOMPARE(states.size(), 2);
        for (const auto &s : states) {
            QCOMPARE(s->identity, 0u);
            QCOMPARE(s->position, 0ull);
            QVERIFY(!s->playing && !s->paused && !s->mute);
            QCOMPARE(s->volume, 0.0);
        }
        QVERIFY(part.seats().isEmpty());

        QSignalSpy opened(&part, &VideoSyncPart::openSuccees);
        QSignalSpy failed(&part, &VideoSyncPart::openFailed);
        part.open(m_dir.filePath(QStringLiteral("missing.mp4")), 8, tiles());
        QTRY_COMPARE_WITH_TIMEOUT(part.identity(), 0u, 10000);
        QVERIFY(opened.isEmpty());
        QCOMPARE(failed.count(), 1);
        part.stop();
        QVERIFY(each().isEmpty());
        QVERIFY(identity.count() >= 3);
    }

    void supportFormat_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("playable");
        QTest::newRow(".mp4") << ".mp4" << true;
        QTest::newRow("capitals .MKV") << ".MKV" << true;
        QTest::newRow("sound .wav") << ".wav" << true;
        QTest::newRow("no dot mp4") << "mp4" << false;
        QTest::newRow("document .pdf") << ".pdf" << false;
    }
    void supportFormat()
    {
        QFETCH(QString, ext);
        QFETCH(bool, playable);
        VideoSyncPart part(nullptr);
        QCOMPARE(part.supportFormat(ext), playable);
    }
};

QTEST_MAIN(tst_VideoSyncPart)
#include "tst_VideoSyncPart.moc"
