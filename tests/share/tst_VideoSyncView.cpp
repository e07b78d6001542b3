#include "PictureCompare.h"
#include "TestVideo.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "core/ThemeSingletons.h"
#include "media/MediaQmlTypes.h"
#include "media/audio/VolumeControl.h"
#include "media/player/MediaPlayer.h"
#include "media/render/YUV420_Render.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/central/VideoSyncPart.h"
#include "share/seat/VideoSyncPresentModule.h"

#include <QAbstractVideoSurface>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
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

// The synchronised video's views over real players. On the seat: whatever states the central
// sends (a start or a join at 8 s, a seek, a pause, a stop, the end, a seek after it and a replay,
// a volume change), the view's time label reads the seat player's own position and the video's
// length, and a copy that stands shows the picture of its place. On the teacher's panel: the end
// and a seek after it.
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

    // The picture of the test video that is on screen at ms, as ffmpeg decodes it.
    QByteArray pictureAt(qint64 ms) const
    {
        const QByteArray picture = PictureCompare::ffmpegRaw({"-ss", QString::number(double(ms) / 1000.0, 'f', 3), "-i",
                                                              m_video, "-frames:v", "1", "-pix_fmt", "yuv420p", "-f",
                                                              "rawvideo", "-"});
        return picture.size() == 320 * 240 * 3 / 2 ? picture : QByteArray();
    }
    // A page of the synchronised video over its part (the seat's VideoSyncPresentModule or the
    // central's VideoSyncPart): its time label, and the last picture the part handed it, a copy.
    struct Page
    {
        QQmlEngine engine;
        std::unique_ptr<QObject> root;
        QQuickItem *time = nullptr;
        int pictures = 0;
        QByteArray picture;
        QObject receiver; // last: its connection goes first

        template <typename Part>
        bool load(const QString &url, const char *property, Part *part)
        {
            QObject::connect(part, &Part::receiveFrame, &receiver, [this](int, int, const QByteArray &data) {
                ++pictures;
                picture = QByteArray(data.constData(), data.size());
            });
            QQmlComponent component(&engine, QUrl(url));
            root.reset(component.create());
            if (!root) {
                qWarning() << component.errorString();
                return false;
            }
            root->setProperty(property, QVariant::fromValue(static_cast<QObject *>(part)));
            time = root->findChild<QQuickItem *>(QStringLiteral("videoSyncTime"));
            return time != nullptr;
        }
        QString shown() const { return time->property("text").toString(); }
    };
    static constexpr const char *SeatView = "qrc:///Coop/CoopTop/VideoSync_View.qml";
    static constexpr const char *TeacherPanel = "qrc:///CentralControl/Vorelindion/VideoSync_Panel.qml";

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
        ThemeSingletons::registerTypes();
        m_video = m_dir.filePath(QStringLiteral("lesson.mp4"));
        QVERIFY(makeTestVideo(m_video, 10));
    }

    void labelReadsTheSeatPlayer_data()
    {
        QTest::addColumn<QList<SyncStep>>("steps");
        // The label once the steps are done; empty where the video runs on.
        QTest::addColumn<QString>("label");
        // The time of the picture the view shows last, -1 where the video runs on.
        QTest::addColumn<int>("picture");
        const double v = -6.0;
        QTest::newRow("joins paused at 8 s") << QList<SyncStep>{{8000, true, true, 0, v, false}} << "0:08 / 0:10" << 8000;
        QTest::newRow("joins playing at 8 s") << QList<SyncStep>{{8000, true, false, 0, v, false}} << QString() << -1;
        QTest::newRow("seek to 8 s while playing")
            << QList<SyncStep>{{0, true, false, 0, v, false}, {8000, true, false, 8000, v, false}} << QString() << -1;
        QTest::newRow("seek to 8 s while paused")
            << QList<SyncStep>{{1000, true, true, 0, v, false}, {8000, true, true, 8000, v, false}} << "0:08 / 0:10"
            << 8000;
        QTest::newRow("pause at 8 s")
            << QList<SyncStep>{{0, true, false, 0, v, false}, {8000, true, true, 8000, v, false}} << "0:08 / 0:10" << -1;
        QTest::newRow("stopped at 8 s")
            << QList<SyncStep>{{0, true, false, 0, v, false}, {8000, false, false, 0, v, false}} << "0:08 / 0:10"
            << 8000;
        QTest::newRow("volume change while paused at 8 s")
            << QList<SyncStep>{{8000, true, true, 0, v, false}, {8000, true, true, 0, -20.0, false}} << "0:08 / 0:10"
            << 8000;
        // The last picture stays on the view: the label says the end, not the start.
        QTest::newRow("played to its end") << QList<SyncStep>{{8000, true, false, 0, v, true}} << "0:10 / 0:10" << -1;
        // The central's own copy stands at its end too: what it sends then keeps the seat there.
        QTest::newRow("volume change after its end")
            << QList<SyncStep>{{8000, true, false, 0, v, true}, {10000, false, false, 0, -20.0, false}} << "0:10 / 0:10"
            << -1;
        // The central, stopped at its end, is moved: the seat shows the place and stands there.
        QTest::newRow("seek after its end")
            << QList<SyncStep>{{8000, true, false, 0, v, true}, {3000, false, false, 3000, v, false}} << "0:03 / 0:10"
            << 3000;
        QTest::newRow("seek back to the start after its end")
            << QList<SyncStep>{{8000, true, false, 0, v, true}, {0, false, false, 1, v, false}} << "0:00 / 0:10" << 0;
        QTest::newRow("played from a seek after its end")
            << QList<SyncStep>{{8000, true, false, 0, v, true}, {3000, false, false, 3000, v, false},
                               {3000, true, false, 0, v, false}}
            << QString() << -1;
        // A seat whose copy ended before the central's: the central still plays when it seeks.
        QTest::newRow("seek while the central plays after its end")
            << QList<SyncStep>{{8000, true, false, 0, v, true}, {3000, true, false, 3000, v, false}} << QString() << -1;
        QTest::newRow("played again from the start after its end")
            << QList<SyncStep>{{8000, true, false, 0, v, true}, {0, true, false, 0, v, false}} << QString() << -1;
        // The first state a seat gets may say the video stands (the central stood at its end and
        // was moved): the seat starts once the central plays.
        QTest::newRow("joins while the central stands, then played")
            << QList<SyncStep>{{3000, false, false, 3000, v, false}, {3000, true, false, 0, v, false}} << QString()
            << -1;
    }

    void labelReadsTheSeatPlayer()
    {
        QFETCH(QList<SyncStep>, steps);
        QFETCH(QString, label);
        QFETCH(int, picture);

        VideoSyncPresentModule module(nullptr, nullptr);
        holdLessonVideo(module);
        Page view;
        QVERIFY(view.load(SeatView, "presenter", &module));
        MediaPlayer *player = module.player();
        const auto shown = [&] { return view.shown(); };
        const auto playerTime = [&] { return timeText(player->currentTime()) + " / " + timeText(player->totalTime()); };

        quint64 mark = 0;
        for (const SyncStep &step : steps) {
            const bool open = player->opened();
            send(module, step);
            // A new seek mark moves the open player at once, wherever it stood.
            if (step.seekMark != mark && open)
                QVERIFY2(player->currentTime() >= qint64(step.position)
                             && player->currentTime() < qint64(step.position) + 1000,
                         qPrintable(QString::number(player->currentTime())));
            mark = step.seekMark;
            // The seat opens its copy once a state says the video plays.
            if (step.playing || open)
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
        if (picture >= 0) {
            const QByteArray expected = pictureAt(picture);
            QVERIFY(!expected.isEmpty());
            QTRY_VERIFY2_WITH_TIMEOUT(PictureCompare::psnr(view.picture, expected) > 40,
                                      qPrintable(QStringLiteral("%1 pictures, the last %2 dB from ffmpeg's at %3 ms")
                                                     .arg(view.pictures)
                                                     .arg(PictureCompare::psnr(view.picture, expected))
                                                     .arg(picture)),
                                      10000);
            QVERIFY(!player->isPlaying() || player->paused());
            QCOMPARE(shown(), label);
        }
        module.stop();
        // The player's play thread told the view of its time through posted events: they are
        // delivered (and their carriers deleted) before the view goes.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void teacherAtAndAfterTheEnd_data()
    {
        QTest::addColumn<int>("seek"); // after the end; -1 for none
        QTest::addColumn<QString>("label");
        QTest::newRow("played again from its end") << -1 << "0:10 / 0:10";
        QTest::newRow("moved after its end, then played") << 3000 << "0:03 / 0:10";
    }

    // The teacher's panel over the central's part and one seat's tile. At the end of the video the
    // label says the end beside the last picture; moved then, the panel shows the picture of the
    // place under a label that says it, and the seat is told to stand there; played, the video
    // goes on from there (from the start when it was not moved), and the seat is told so.
    void teacherAtAndAfterTheEnd()
    {
        QFETCH(int, seek);
        QFETCH(QString, label);
        CentralSeat_VModel tile;
        tile.state().open();
        // What the tile's state box hands its sender now (the box keeps its own), through the wire
        // format.
        const auto sent = [&tile]() -> std::unique_ptr<SyncVideoStateCommand> {
            auto *state = dynamic_cast<SyncVideoStateCommand *>(tile.state().take());
            if (!state)
                return nullptr;
            auto copy = std::make_unique<SyncVideoStateCommand>();
            copy->assign(state->data, int(state->length));
            return copy->read() ? std::move(copy) : nullptr;
        };
        VideoSyncPart part(nullptr);
        Page panel;
        QVERIFY(panel.load(TeacherPanel, "part", &part));
        const auto shown = [&] { return panel.shown(); };
        MediaPlayer *player = part.player();

        QSignalSpy opened(&part, &VideoSyncPart::openSuccees);
        part.open(m_video, 7, {&tile});
        QVERIFY(opened.wait(10000));
        QTRY_VERIFY(player->isPlaying());
        part.trySeek(8000);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 15000);
        QTRY_COMPARE(shown(), QStringLiteral("0:10 / 0:10"));
        QCOMPARE(player->currentTime(), player->totalTime());
        QVERIFY2(PictureCompare::psnr(panel.picture, pictureAt(9960)) > 40, "the last picture stays");
        while (sent()) {}

        if (seek >= 0) {
            part.trySeek(seek);
            QCOMPARE(shown(), label);
            const QByteArray expected = pictureAt(seek);
            QVERIFY(!expected.isEmpty());
            QTRY_VERIFY2_WITH_TIMEOUT(PictureCompare::psnr(panel.picture, expected) > 40,
                                      qPrintable(QString::number(PictureCompare::psnr(panel.picture, expected))),
                                      10000);
            QVERIFY(!player->isPlaying());
            const std::unique_ptr<SyncVideoStateCommand> moved = sent();
            QVERIFY(moved);
            QCOMPARE(moved->position, quint64(seek));
            QVERIFY(!moved->playing && !moved->paused);
            QVERIFY(moved->seekMark != 0);
        }
        QCOMPARE(shown(), label);

        part.play();
        const qint64 from = qMax(0, seek);
        const std::unique_ptr<SyncVideoStateCommand> played = sent();
        QVERIFY(played);
        QCOMPARE(played->position, quint64(from));
        QVERIFY(played->playing && !played->paused);
        QTRY_VERIFY_WITH_TIMEOUT(player->currentTime() >= from + 1000, 10000);
        QVERIFY2(player->isPlaying() && player->currentTime() < from + 5000,
                 qPrintable(QString::number(player->currentTime())));
        QTRY_COMPARE(shown(), timeText(player->currentTime()) + " / 0:10");
        part.stop();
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
        Page view;
        QVERIFY(view.load(SeatView, "presenter", &module));
        const auto shown = [&] { return view.shown(); };

        send(module, {0, true, false, 0, -6.0, false});
        QTRY_VERIFY_WITH_TIMEOUT(view.pictures > 0, 10000);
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
        const int before = view.pictures;
        send(module, {7530, true, true, 7530, -6.0, false});
        QTRY_VERIFY_WITH_TIMEOUT(view.pictures > before, 10000);
        QTRY_COMPARE(shown(), QStringLiteral("0:07 / 0:10"));
        const QByteArray expected = pictureAt(7520);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(view.picture.size(), expected.size());
        const double db = PictureCompare::psnr(view.picture, expected);
        qInfo("picture after the paused seek against ffmpeg's at 7.52 s: %.1f dB", db);
        QVERIFY2(db > 40, qPrintable(QString::number(db)));

        module.stop();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(tst_VideoSyncView)
#include "tst_VideoSyncView.moc"
