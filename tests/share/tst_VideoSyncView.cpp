#include "PictureCompare.h"
#include "TestVideo.h"

#include "media/MediaQmlTypes.h"
#include "media/audio/VolumeControl.h"
#include "media/player/MediaPlayer.h"
#include "media/render/YUV420_Render.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/seat/VideoSyncPresentModule.h"

#include <QAbstractVideoSurface>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>

// A state the central sends, and whether the seat's copy then plays on to its end.
struct SyncStep
{
    quint64 position;
    bool playing;
    bool paused;
    quint64 seekMark;
    double volume;
    bool toTheEnd;
};
Q_DECLARE_METATYPE(QList<SyncStep>)

// The seat's view of the synchronised video over a real player: whatever states the central sends
// (a start or a join at 8 s, a seek, a pause, a stop, the end and a replay, a volume change), the
// view's time label reads the seat player's own position and the video's length.
class tst_VideoSyncView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_video;

    static void send(VideoSyncPresentModule &m, const SyncStep &step)
    {
        SyncVideoStateCommand c;
        c.head.type = WireConst::SyncVideoState;
        c.head.number = 4;
        c.identity = 7;
        c.position = step.position;
        c.playing = step.playing;
        c.paused = step.paused;
        c.seekMark = step.seekMark;
        c.volume = step.volume;
        m.toState(&c);
    }
    static QString timeText(qint64 ms)
    {
        const qint64 s = qMax<qint64>(0, ms) / 1000;
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    }

    // The seat holds the whole test video as distributed file 10.
    void holdLessonVideo(VideoSyncPresentModule &module)
    {
        VideoSyncPresentModule::Files files;
        files.find = [this](quint32) {
            return std::optional<VideoSyncPresentModule::HeldFile>({10, 10, QStringLiteral("lesson.mp4"), m_video});
        };
        files.isComplete = [](quint32) { return true; };
        module.setFiles(files);
    }

private slots:
    void initTestCase()
    {
        registerMediaQmlTypes();
        m_video = m_dir.filePath(QStringLiteral("lesson.mp4"));
        QVERIFY(makeTestVideo(m_video, 10));
    }

    void labelReadsTheSeatPlayer_data()
    {
        QTest::addColumn<QList<SyncStep>>("steps");
        // The label once the steps are done; empty where the video runs on.
        QTest::addColumn<QString>("label");
        const double v = -6.0;
        QTest::newRow("joins paused at 8 s") << QList<SyncStep>{{8000, true, true, 0, v, false}} << "0:08 / 0:10";
        QTest::newRow("joins playing at 8 s") << QList<SyncStep>{{8000, true, false, 0, v, false}} << QString();
        QTest::newRow("seek to 8 s while playing")
            << QList<SyncStep>{{0, true, false, 0, v, false}, {8000, true, false, 8000, v, false}} << QString();
        QTest::newRow("seek to 8 s while paused")
            << QList<SyncStep>{{1000, true, true, 0, v, false}, {8000, true, true, 8000, v, false}} << "0:08 / 0:10";
        QTest::newRow("pause at 8 s")
            << QList<SyncStep>{{0, true, false, 0, v, false}, {8000, true, true, 8000, v, false}} << "0:08 / 0:10";
        QTest::newRow("stopped at 8 s")
            << QList<SyncStep>{{0, true, false, 0, v, false}, {8000, false, false, 0, v, false}} << "0:08 / 0:10";
        QTest::newRow("volume change while paused at 8 s")
            << QList<SyncStep>{{8000, true, true, 0, v, false}, {8000, true, true, 0, -20.0, false}} << "0:08 / 0:10";
        // The last picture stays on the view: the label says the end, not the start.
        QTest::newRow("played to its end") << QList<SyncStep>{{8000, true, false, 0, v, true}} << "0:10 / 0:10";
        QTest::newRow("seek after its end")
            << QList<SyncStep>{{8000, true, false, 0, v, true}, {3000, true, false, 3000, v, false}} << QString();
        QTest::newRow("played again from the start after its end")
            << QList<SyncStep>{{8000, true, false, 0, v, true}, {0, true, false, 0, v, false}} << QString();
    }

    void labelReadsTheSeatPlayer()
    {
        QFETCH(QList<SyncStep>, steps);
        QFETCH(QString, label);

        VideoSyncPresentModule module(nullptr, nullptr);
        holdLessonVideo(module);

        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:///Coop/CoopTop/VideoSync_View.qml")));
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        view->setProperty("presenter", QVariant::fromValue(static_cast<QObject *>(&module)));
        auto *time = view->findChild<QQuickItem *>(QStringLiteral("videoSyncTime"));
        QVERIFY(time);
        MediaPlayer *player = module.player();
        const auto shown = [&] { return time->property("text").toString(); };
        const auto playerTime = [&] { return timeText(player->currentTime()) + " / " + timeText(player->totalTime()); };

        quint64 mark = 0;
        for (const SyncStep &step : steps) {
            send(module, step);
            // A new seek mark moves the open player at once, wherever it stood.
            if (step.seekMark != mark)
                QVERIFY2(player->currentTime() >= qint64(step.position)
                             && player->currentTime() < qint64(step.position) + 1000,
                         qPrintable(QString::number(player->currentTime())));
            mark = step.seekMark;
            QTRY_VERIFY_WITH_TIMEOUT(player->opened(), 10000);
            // A playing state: the player runs from the state's position and has not yet reached
            // the end (a replay from the start first passes it).
            if (step.playing && !step.paused)
                QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying() && player->currentTime() >= qint64(step.position)
                                             && player->currentTime() < 9500,
                                         10000);
            QTRY_COMPARE(shown(), playerTime());
            if (step.toTheEnd) {
                QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 15000);
                QTRY_COMPARE(shown(), playerTime());
            }
        }
        if (label.isEmpty()) {
            // The video runs: the label follows the player to its next second.
            const qint64 from = player->currentTime();
            QTRY_VERIFY_WITH_TIMEOUT(player->currentTime() >= from + 1000, 10000);
            QTRY_COMPARE(shown(), playerTime());
        } else {
            QCOMPARE(playerTime(), label);
            QCOMPARE(shown(), label);
        }
        module.stop();
        // The player's play thread told the view of its time through posted events: they are
        // delivered (and their carriers deleted) before the view goes.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A seat too busy to wake its player in time: the player's clock leaps 400 ms at a time. The
    // label keeps the video's time (the player shows the picture due, not the next one late), and
    // once the teacher pauses and moves the video to 7.53 s the view shows the picture of that
    // place, as ffmpeg decodes it, under a label that says that place.
    void labelAndPictureOnABusySeat()
    {
        VideoSyncPresentModule module(nullptr, nullptr);
        holdLessonVideo(module);
        std::atomic<qint64> us{5000000};
        module.player()->setClockSource([&us] { return us.load(); });
        int pictures = 0;
        QByteArray picture;
        connect(&module, &VideoSyncPresentModule::receiveFrame, this, [&](int, int, const QByteArray &data) {
            ++pictures;
            picture = QByteArray(data.constData(), data.size());
        });

        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:///Coop/CoopTop/VideoSync_View.qml")));
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        view->setProperty("presenter", QVariant::fromValue(static_cast<QObject *>(&module)));
        auto *time = view->findChild<QQuickItem *>(QStringLiteral("videoSyncTime"));
        QVERIFY(time);
        const auto shown = [&] { return time->property("text").toString(); };

        send(module, {0, true, false, 0, -6.0, false});
        QTRY_VERIFY_WITH_TIMEOUT(pictures > 0, 10000);
        // Between two pictures' times, then 12 leaps: 4.82 s.
        us += 20000;
        for (int k = 1; k <= 12; ++k) {
            us += 400000;
            const qint64 due = (20 + k * 400) / 40 * 40;
            QTRY_VERIFY2_WITH_TIMEOUT(qAbs(module.player()->currentTime() - due) <= 1,
                                      qPrintable(QString::number(module.player()->currentTime())), 10000);
        }
        QTRY_COMPARE(shown(), QStringLiteral("0:04 / 0:10"));
        QVERIFY(module.player()->picturesDroppedLate() > 0);

        send(module, {4800, true, true, 0, -6.0, false});
        QTRY_VERIFY(module.player()->paused());
        const int before = pictures;
        send(module, {7530, true, true, 7530, -6.0, false});
        QTRY_VERIFY_WITH_TIMEOUT(pictures > before, 10000);
        QTRY_COMPARE(shown(), QStringLiteral("0:07 / 0:10"));
        const QByteArray expected = PictureCompare::ffmpegRaw(
            {"-ss", "7.52", "-i", m_video, "-frames:v", "1", "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"});
        QCOMPARE(expected.size(), 320 * 240 * 3 / 2);
        QCOMPARE(picture.size(), expected.size());
        const double db = PictureCompare::psnr(picture, expected);
        qInfo("picture after the paused seek against ffmpeg's at 7.52 s: %.1f dB", db);
        QVERIFY2(db > 40, qPrintable(QString::number(db)));

        module.stop();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(tst_VideoSyncView)
#include "tst_VideoSyncView.moc"
