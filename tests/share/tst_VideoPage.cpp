#include "app/AppQmlTypes.h"
#include "SeatTransport.h"
#include "ShareCentralRig.h"
#include "ShellFixture.h"
#include "ClassState.h"

#include "QuickItems.h"
#include "ShownFileDialog.h"

#include "share/central/VideoSyncPart.h"
#include "core/Notice_Floating.h"
#include "core/QmlSingleton.h"
#include "media/audio/AudioSpeaker.h"
#include "media/audio/VolumeControl.h"
#include "media/player/MediaPlayer.h"
#include "media/render/YUV420_Render.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/central/VideoLiveModule.h"
#include "share/seat/VideoLivePresentModule.h"

#include <QAbstractVideoSurface>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <dlfcn.h>

// The teacher's video page on a real X server: every control inside the page at the sizes the
// console gives it, a file opened there shows its pictures, a file that cannot be opened is told on
// the console's notices, and the network cinema's button and seat choice play a file on the
// ticked seats; the seat's full-screen view shows what the central plays.
class tst_VideoPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;
    std::unique_ptr<ShareCentralRig> m_rig;
    std::unique_ptr<VideoLiveModule> m_live;
    std::unique_ptr<VideoSyncPart> m_sync;
    ClassState m_class;
    QTemporaryDir m_dir;
    QString m_file;
    QString m_local;

    // How long a test waits for what must come (a file playing, its pictures drawn): the player
    // and the scene graph under the sanitizers on a busy machine, not a speed.
    static constexpr int ArrivalMs = 60000;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath("clip.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "4",
                                "-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p", m_file});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        // A longer film, played on the page before the cinema.
        m_local = m_dir.filePath("lesson.mp4");
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "30",
                                "-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p", m_local});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        QFile bad(m_dir.filePath("broken.mp4"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, 'x'));
        bad.close();

        m_shell = std::make_unique<ShellFixture>();
        m_rig = std::make_unique<ShareCentralRig>(2);
        m_rig->tiles.at(0)->setName(QStringLiteral("林一"));
        m_live = std::make_unique<VideoLiveModule>(&m_rig->seatHost, &m_rig->roster);
        m_live->setMulticastIp(QStringLiteral("127.0.0.1"));
        m_live->setGroupPort(27461);
        registerAppQmlTypes();
        registerQmlSingleton("SeatDispatchService", &m_class.map);
        registerQmlSingleton("SeatHostWorker", &m_rig->seatHost);
        registerQmlSingleton("MemberPart", &m_rig->roster);
        registerQmlSingleton("VideoLiveModule", m_live.get());
        m_sync = std::make_unique<VideoSyncPart>(&m_rig->seatHost);
        registerQmlSingleton("VideoSyncPart", m_sync.get());
    }
    // A test that failed half-way leaves no cinema, class or link server to the next.
    void cleanup()
    {
        if (m_live->started())
            m_live->end();
        m_class.setStarted(false);
        m_rig->seatHost.stop();
    }
    void cleanupTestCase()
    {
        m_sync.reset();
        m_live.reset();
        m_rig.reset();
        m_shell.reset();
    }

    void controlsFit_data()
    {
        QTest::addColumn<QSize>("size");
        // The console is at least 1280 x 720; its navigation column and head take 60 and 40.
        QTest::newRow("console at its smallest") << QSize(1220, 680);
        QTest::newRow("console on 1920 x 1080") << QSize(1860, 1040);
        QTest::newRow("a narrower window") << QSize(720, 480);
    }

    // Every control of the page lies inside it, and the page loads without a warning.
    void controlsFit()
    {
        QFETCH(QSize, size);
        QStringList warnings;
        auto view = showPage(QStringLiteral("qrc:///Video/Page/Video_Page.qml"), size, &warnings);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        for (const char *name : {"videoOpenButton", "videoCinemaButton", "videoScreen", "videoPlayButton",
                                 "videoStopButton", "videoTime", "videoSeek", "videoMuteButton", "videoVolume"}) {
            QQuickItem *item = findItem(view->rootObject(), QString::fromLatin1(name));
            QVERIFY2(item, name);
            QVERIFY2(item->isVisible() && item->width() > 0 && item->height() > 0, name);
            QVERIFY2(liesInside(view.get(), item), name);
        }
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // "打开文件" opens the file chooser in the user's videos folder (the home folder while there is
    // none, never the file system's root), its filters in Chinese.
    void fileChooserOpensAmongTheUsersFiles()
    {
        // The rig's temporary HOME: the videos folder below it is removed and made here.
        QVERIFY(QDir::homePath().startsWith(QDir::tempPath()));
        const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        QVERIFY(videos.startsWith(QDir::homePath()));
        QDir(videos).removeRecursively();
        for (const QString &expected : {QDir::homePath(), videos}) {
            if (expected == videos)
                QVERIFY(QDir().mkpath(videos));
            auto view = showPage(QStringLiteral("qrc:///Video/Page/Video_Page.qml"), QSize(900, 600), nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
            clickCentre(view.get(), findItem(view->rootObject(), QStringLiteral("videoOpenButton")));
            QFileDialog *chooser = nullptr;
            QTRY_VERIFY((chooser = shownFileDialog()) != nullptr);
            QCOMPARE(QDir(chooser->directory()).canonicalPath(), QDir(expected).canonicalPath());
            QCOMPARE(chooser->nameFilters().value(0), QStringLiteral("视频文件 (*.mp4 *.flv *.avi *.mov *.mkv)"));
            QCOMPARE(chooser->nameFilters().value(2), QStringLiteral("所有文件 (*)"));
            chooser->reject();
            QTRY_VERIFY(!chooser->isVisible());
        }
    }

    // A file opened on the page plays there: its pictures fill the screen area. A file that cannot
    // be opened is told on the console's notices.
    void opensAFile()
    {
        QStringList warnings;
        auto view = showPage(QStringLiteral("qrc:///Video/Page/Video_Page.qml"), QSize(900, 600), &warnings);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QObject *page = view->rootObject();
        QObject *renderObject = page->findChild<QObject *>(QStringLiteral("videoRender"));
        QVERIFY(renderObject);
        QMetaObject::invokeMethod(page, "openPath", Q_ARG(QVariant, QVariant(QStringLiteral("file://") + m_file)));
        QTRY_VERIFY_WITH_TIMEOUT(renderObject->property("isRendered").toBool(), ArrivalMs);
        QQuickItem *screen = findItem(view->rootObject(), QStringLiteral("videoScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(showsText(view->rootObject(), QStringLiteral("00:04")), ArrivalMs);
        QTest::qWait(200);
        const QImage shot = view->grabWindow();
        const QPointF middle = screen->mapToScene(QPointF(screen->width() / 2, screen->height() / 2));
        QVERIFY2(qGray(shot.pixel(middle.toPoint())) > 20, "the picture shows, not the black behind it");

        QSignalSpy told(m_shell->noticeConsole.get(), &Notice_Floating::notify);
        QMetaObject::invokeMethod(page, "openPath", Q_ARG(QVariant, QVariant(m_dir.filePath("broken.mp4"))));
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, ArrivalMs);
        QVERIFY(told.first().at(1).toString().contains(QStringLiteral("broken.mp4")));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void noEarlierPicture_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("a file that cannot be opened") << "broken.mp4";
        QTest::newRow("a file of sound only") << "tone.wav";
        QTest::newRow("the film stopped (停止)") << "stop";
    }

    // A film plays on the page; then a file that cannot be opened is opened, or one without
    // pictures, or the film is stopped: the screen area shows no picture of the film before (the
    // idle text where nothing is open). A film opened after it shows its pictures again.
    void noEarlierPicture()
    {
        QFETCH(QString, then);
        const QString tone = m_dir.filePath("tone.wav");
        if (then == QLatin1String("tone.wav") && !QFile::exists(tone)) {
            QProcess ffmpeg;
            ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:duration=20", tone});
            QVERIFY(ffmpeg.waitForFinished(60000));
            QCOMPARE(ffmpeg.exitCode(), 0);
        }
        QStringList warnings;
        auto view = showPage(QStringLiteral("qrc:///Video/Page/Video_Page.qml"), QSize(900, 600), &warnings);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QObject *page = view->rootObject();
        QObject *render = page->findChild<QObject *>(QStringLiteral("videoRender"));
        QQuickItem *screen = findItem(view->rootObject(), QStringLiteral("videoScreen"));
        QVERIFY(render && screen);
        auto *player = page->property("player").value<MediaPlayer *>();
        QVERIFY(player);
        // The points of the screen area off its middle, where the idle text lies, that show
        // something other than black.
        const auto litPoints = [&] {
            const QImage shot = view->grabWindow();
            int lit = 0;
            for (int y = 1; y < 10; ++y)
                for (int x = 1; x < 10; ++x) {
                    if (y == 5)
                        continue;
                    const QPointF at = screen->mapToScene(QPointF(screen->width() * x / 10, screen->height() * y / 10));
                    lit += qGray(shot.pixel(at.toPoint())) > 20 ? 1 : 0;
                }
            return lit;
        };
        const auto playsFilm = [&] {
            QMetaObject::invokeMethod(page, "openPath", Q_ARG(QVariant, QVariant(QStringLiteral("file://") + m_file)));
            return QTest::qWaitFor([&] { return render->property("isRendered").toBool() && litPoints() > 20; },
                                   ArrivalMs);
        };
        QVERIFY2(playsFilm(), "the film's pictures show");

        QSignalSpy told(m_shell->noticeConsole.get(), &Notice_Floating::notify);
        if (then == QLatin1String("stop")) {
            clickCentre(view.get(), findItem(view->rootObject(), QStringLiteral("videoStopButton")));
            QTRY_VERIFY(!player->opened());
        } else {
            QMetaObject::invokeMethod(page, "openPath", Q_ARG(QVariant, QVariant(m_dir.filePath(then))));
            if (then == QLatin1String("broken.mp4"))
                QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, ArrivalMs);
            else
                QTRY_VERIFY_WITH_TIMEOUT(player->opened() && player->fileUri().endsWith(then), ArrivalMs);
        }
        QCOMPARE(showsText(view->rootObject(), QStringLiteral("未打开视频")), !player->opened());
        QTest::qWait(300);
        const int lit = litPoints();
        QVERIFY2(lit == 0, qPrintable(QStringLiteral("%1 of 72 points of the screen area still show the film before")
                                          .arg(lit)));
        QVERIFY(!render->property("isRendered").toBool());

        QVERIFY2(playsFilm(), "a film opened after it shows its pictures");
        clickCentre(view.get(), findItem(view->rootObject(), QStringLiteral("videoStopButton")));
        QTRY_VERIFY(!player->opened());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The cinema button is offered in a class that runs nothing else; it starts the activity and
    // opens the seat choice (a popup on the window's overlay), whose ticks and "确定" decide which
    // seats the next file plays on.
    void cinema()
    {
        QStringList warnings;
        auto view = showPage(QStringLiteral("qrc:///Video/Page/Video_Page.qml"), QSize(900, 600), &warnings);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QQuickItem *button = findItem(view->rootObject(), QStringLiteral("videoCinemaButton"));
        QVERIFY(button);
        QVERIFY(!button->isEnabled());
        QVERIFY(m_rig->startSession());
        m_class.setStarted(true);
        QTRY_VERIFY(button->isEnabled());

        clickCentre(view.get(), button);
        QTRY_VERIFY(m_live->started());
        QTRY_VERIFY(findItem(view->contentItem(), QStringLiteral("videoSeat_1_1")));
        QQuickItem *first = findItem(view->contentItem(), QStringLiteral("videoSeat_1_1"));
        QQuickItem *second = findItem(view->contentItem(), QStringLiteral("videoSeat_1_2"));
        QVERIFY(second);
        QTRY_VERIFY(first->isVisible());
        QVERIFY(showsText(view->contentItem(), QStringLiteral("林一")));
        QVERIFY(liesInside(view.get(), first) && liesInside(view.get(), second));
        // Every seat starts ticked: "全选" unticks them all, then the second is ticked alone.
        QVERIFY(m_live->allChildrenChecked());
        QQuickItem *all = findItem(view->contentItem(), QStringLiteral("videoSeatAll"));
        QVERIFY(all && liesInside(view.get(), all));
        clickCentre(view.get(), all);
        QTRY_VERIFY(!m_rig->tiles.at(0)->videoStreamChecked());
        QVERIFY(!m_live->anyChildChecked());
        clickCentre(view.get(), second);
        QTRY_VERIFY(m_rig->tiles.at(1)->videoStreamChecked());
        QVERIFY(!m_rig->tiles.at(0)->videoStreamChecked());
        QVERIFY(m_live->anyChildChecked());
        QQuickItem *confirm = findItem(view->contentItem(), QStringLiteral("videoSeatConfirm"));
        QVERIFY(liesInside(view.get(), confirm));
        clickCentre(view.get(), confirm);
        QTRY_VERIFY(!first->isVisible());
        // What the seats were told so far (the boxes keep their commands).
        for (CentralSeat_VModel *tile : m_rig->tiles) {
            while (tile->vorelind().take()) {
            }
        }

        QMetaObject::invokeMethod(view->rootObject(), "openPath", Q_ARG(QVariant, QVariant(m_file)));
        QTRY_VERIFY_WITH_TIMEOUT(m_live->playing(), ArrivalMs);
        QVERIFY(!m_rig->tiles.at(0)->vorelind().take());
        BasicCommand *told = m_rig->tiles.at(1)->vorelind().take();
        QVERIFY(told);
        QCOMPARE(told->head.type, quint32(WireConst::VideoLiveSession));
        QCOMPARE(static_cast<VideoLiveSessionCommand *>(told)->streamId, m_live->streamId());
        QObject *render = view->rootObject()->findChild<QObject *>(QStringLiteral("videoRender"));
        QTRY_VERIFY_WITH_TIMEOUT(render->property("isRendered").toBool(), ArrivalMs);

        QQuickItem *end = findItem(view->rootObject(), QStringLiteral("videoCinemaEnd"));
        QTRY_VERIFY(end->isVisible());
        QVERIFY(liesInside(view.get(), end));
        clickCentre(view.get(), end);
        QTRY_VERIFY(!m_live->started());
        QCOMPARE(m_rig->seatHost.vorelindKind(), 0);
        // The page is back at rest: no film's last picture, nothing opened.
        QTRY_VERIFY(!render->property("isRendered").toBool());
        QVERIFY(showsText(view->rootObject(), QStringLiteral("未打开视频")));
        QTest::qWait(200);
        QVERIFY(!render->property("isRendered").toBool());
        QQuickItem *screen = findItem(view->rootObject(), QStringLiteral("videoScreen"));
        const QImage shot = view->grabWindow();
        // Above the middle, clear of the idle text, where the film's picture lay.
        const QPointF above = screen->mapToScene(QPointF(screen->width() / 2, screen->height() / 4));
        QVERIFY2(qGray(shot.pixel(above.toPoint())) < 20, "the screen area is black again");
        m_class.setStarted(false);
        m_rig->seatHost.stop();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void cinemaEndsTheLocalPlay_data()
    {
        QTest::addColumn<bool>("toItsEnd");
        QTest::newRow("a film played to its end on the page before") << true;
        QTest::newRow("a film still playing on the page when the cinema starts") << false;
    }

    // The cinema takes the page from a film played there before: that film does not play on behind
    // the cinema's, and once the cinema ends the page is at rest, not back on that film.
    void cinemaEndsTheLocalPlay()
    {
        QFETCH(bool, toItsEnd);
        QStringList warnings;
        auto view = showPage(QStringLiteral("qrc:///Video/Page/Video_Page.qml"), QSize(900, 600), &warnings);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QObject *page = view->rootObject();
        QQuickItem *time = findItem(view->rootObject(), QStringLiteral("videoTime"));
        QVERIFY(time);
        QMetaObject::invokeMethod(page, "openPath", Q_ARG(QVariant, QVariant(QStringLiteral("file://") + m_local)));
        auto *local = page->property("player").value<MediaPlayer *>();
        QVERIFY(local);
        QTRY_VERIFY_WITH_TIMEOUT(local->opened() && local->isPlaying(), ArrivalMs);
        QTRY_VERIFY(showsText(view->rootObject(), QStringLiteral("lesson.mp4")));
        QTRY_VERIFY(time->property("text").toString().endsWith(QStringLiteral(" / 00:30")));
        if (toItsEnd) {
            // The slider taken near the end: the film ends, and the page keeps it, at its start.
            local->seek(local->totalTime() - 300);
            QTRY_VERIFY_WITH_TIMEOUT(!local->isPlaying(), ArrivalMs);
            QVERIFY(local->opened());
        }

        QVERIFY(m_rig->startSession());
        m_class.setStarted(true);
        QQuickItem *button = findItem(view->rootObject(), QStringLiteral("videoCinemaButton"));
        QTRY_VERIFY(button->isEnabled());
        clickCentre(view.get(), button);
        QTRY_VERIFY(m_live->started());
        QQuickItem *confirm = nullptr;
        QTRY_VERIFY((confirm = findItem(view->contentItem(), QStringLiteral("videoSeatConfirm"))) && confirm->isVisible());
        clickCentre(view.get(), confirm);
        QTRY_VERIFY(!confirm->isVisible());
        QVERIFY2(!local->isPlaying(), "the page's film plays on behind the cinema");
        QMetaObject::invokeMethod(page, "openPath", Q_ARG(QVariant, QVariant(m_file)));
        QTRY_VERIFY_WITH_TIMEOUT(m_live->playing(), ArrivalMs);
        QTRY_VERIFY(showsText(view->rootObject(), QStringLiteral("clip.mp4")));

        QQuickItem *end = findItem(view->rootObject(), QStringLiteral("videoCinemaEnd"));
        QTRY_VERIFY(end && end->isVisible());
        clickCentre(view.get(), end);
        QTRY_VERIFY(!m_live->started());
        // At rest: no film named, no time, the idle text.
        const QString noTime = QStringLiteral("00:00 / 00:00");
        QTRY_COMPARE(time->property("text").toString(), noTime);
        QVERIFY(!showsText(view->rootObject(), QStringLiteral("lesson.mp4")));
        QVERIFY(!showsText(view->rootObject(), QStringLiteral("clip.mp4")));
        QVERIFY(showsText(view->rootObject(), QStringLiteral("未打开视频")));
        QVERIFY(!local->isPlaying());
        m_class.setStarted(false);
        m_rig->seatHost.stop();
        for (CentralSeat_VModel *tile : m_rig->tiles) {
            while (tile->vorelind().take()) {
            }
        }
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void greyedCinemaSaysWhatHoldsIt_data()
    {
        QTest::addColumn<bool>("cinema");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the distribution's view, open on the launcher") << false << "文件下发页面已打开";
        QTest::newRow("the cinema itself: offered, to choose the seats again") << true << "";
    }

    // The greyed cinema button tells the pointer above it what holds it: no class, then another
    // activity; offered, it tells nothing. While the cinema runs the button stays offered, and
    // opens the seat choice again.
    void greyedCinemaSaysWhatHoldsIt()
    {
        QFETCH(bool, cinema);
        QFETCH(QString, reason);
        QStringList warnings;
        auto view = showPage(QStringLiteral("qrc:///Video/Page/Video_Page.qml"), QSize(1220, 680), &warnings);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QQuickItem *hold = findItem(view->rootObject(), QStringLiteral("videoCinemaHold"));
        QQuickItem *button = findItem(view->rootObject(), QStringLiteral("videoCinemaButton"));
        QVERIFY(hold && button);
        const auto tipShows = [&](const QString &text) { return hoverShows(view.get(), button, text); };
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY(tipShows(QStringLiteral("未上课")));

        QVERIFY(m_rig->startSession());
        m_class.setStarted(true);
        if (cinema)
            m_live->begin();
        else
            m_rig->seatHost.beginVorelind(WireConst::KindFileDistribute);
        QVERIFY(m_rig->seatHost.vorelindKind() != WireConst::KindNone);
        QTRY_COMPARE(hold->property("reason").toString(), reason);
        QCOMPARE(button->isEnabled(), cinema);
        if (cinema) {
            clickCentre(view.get(), button);
            QQuickItem *seat = nullptr;
            QTRY_VERIFY((seat = findItem(view->contentItem(), QStringLiteral("videoSeat_1_1"))) && seat->isVisible());
            clickCentre(view.get(), findItem(view->contentItem(), QStringLiteral("videoSeatCancel")));
            QTRY_VERIFY(!seat->isVisible());
            m_live->end();
        } else {
            QTRY_VERIFY(tipShows(reason));
            m_rig->seatHost.endVorelind();
        }
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(hold->property("reason").toString(), QString());
        if (!cinema)
            QTRY_VERIFY(!tipShows(reason));
        m_class.setStarted(false);
        m_rig->seatHost.stop();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The seat's view covers the screen while a stream plays there, shows the central's pictures,
    // gives way to the black screen and closes with the stream.
    void seatViewShowsTheLiveVideo()
    {
        constexpr quint16 port = 27463;
        SeatTransport transport(port);
        QTRY_VERIFY(transport.bound());
        VideoLivePresentModule seat(transport.link.get(), transport.udper.get());

        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:///Coop/CoopTop/VideoLive_View.qml")));
        std::unique_ptr<QObject> created(component.create());
        auto *window = qobject_cast<QQuickWindow *>(created.get());
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(!window->isVisible());

        QVERIFY(m_rig->startSession());
        VideoLiveModule central(&m_rig->seatHost, &m_rig->roster);
        central.setMulticastIp(QStringLiteral("127.0.0.1"));
        central.setGroupPort(port);
        CentralSeat_VModel *tile = m_rig->tiles.at(0);
        tile->setVideoStreamChecked(true);
        m_rig->tiles.at(1)->setVideoStreamChecked(false);
        while (tile->vorelind().take()) {
        }
        central.begin();
        central.openFile(m_file);
        QTRY_VERIFY_WITH_TIMEOUT(central.playing(), ArrivalMs);
        // The seat handles what its activity box carries to it (the box keeps each command).
        while (BasicCommand *c = tile->vorelind().take()) {
            if (auto *start = dynamic_cast<VideoLiveCommand *>(c))
                seat.start(start->head.number, start->payloadSize, start->seatCount);
            else if (auto *session = dynamic_cast<VideoLiveSessionCommand *>(c))
                seat.launchSession(session);
        }
        QVERIFY(seat.displayed());
        window->setProperty("presenter", QVariant::fromValue(static_cast<QObject *>(&seat)));
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->visibility(), QWindow::FullScreen);
        QTRY_COMPARE(window->geometry(), window->screen()->geometry());
        QObject *render = window->findChild<QObject *>(QStringLiteral("videoLiveRender"));
        QVERIFY(render);
        QTRY_VERIFY_WITH_TIMEOUT(render->property("isRendered").toBool(), ArrivalMs);
        QTRY_VERIFY_WITH_TIMEOUT(seat.presentedCount() >= 10, ArrivalMs);
        // The picture fills the middle of the screen: the pattern's colours, not the black around it.
        const QImage shot = window->grabWindow();
        QVERIFY2(qGray(shot.pixel(shot.width() / 2, shot.height() / 2)) > 20, "the picture shows");

        window->setProperty("covered", true);
        QTRY_VERIFY(!window->isVisible());
        window->setProperty("covered", false);
        QTRY_VERIFY(window->isVisible());
        central.end();
        while (BasicCommand *c = tile->vorelind().take()) {
            if (auto *session = dynamic_cast<VideoLiveSessionCommand *>(c))
                seat.launchSession(session);
        }
        QVERIFY(!seat.displayed());
        seat.stop();
        m_rig->seatHost.stop();
    }
};

int main(int argc, char **argv)
{
    // The page draws through a VideoOutput, which needs the OpenGL scene graph of the X server.
    qunsetenv("QT_QUICK_BACKEND");
    // GL libraries that Qt's plugins load stay loaded to the end, so that what they keep at exit is
    // reported under their names (and suppressed) rather than under an unknown module.
    for (const char *name : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(name, RTLD_NOW | RTLD_NODELETE);
    QApplication app(argc, argv);
    tst_VideoPage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_VideoPage.moc"
