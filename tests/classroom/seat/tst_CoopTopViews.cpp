#include "app/AppQmlTypes.h"
#include "QuickItems.h"
#include "SeatRig.h"
#include "TestVideo.h"

#include "classroom/seat/FileUploadModule.h"
#include "core/MenuConsolePart.h"
#include "core/VoteOption_VModel.h"
#include "core/FramelessWindow.h"
#include "core/ImageScan_Floating.h"
#include "core/QmlSingleton.h"
#include "core/ThemeSingletons.h"
#include "media/audio/VolumeControl.h"
#include "media/player/MediaPlayer.h"
#include "media/render/YUV420_Render.h"
#include "share/seat/VideoSyncPresentModule.h"

#include <QAbstractVideoSurface>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QUdpSocket>
#include <QtTest>
#include "KestranelTestPaths.h"

using W = WireConst::CommandCode;

// The seat's top layer on a real X server while each activity is mid-round: the right view shows,
// bound to its module, over whatever the console's pages have open, and a screenshot of each is
// kept under <build>/screenshots. A finished round's result closes when another activity begins or
// the login ends; a new announcement on another page than the home page leaves a cue that leads there.
class tst_CoopTopViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<Seat> seat;
    std::unique_ptr<ImageScan_Floating> imageScan;
    // The seat's announcement socket, on a port another program holds.
    std::unique_ptr<QUdpSocket> portHolder;
    std::unique_ptr<TransUdper> announcements;
    QString outDir;
    // The synchronised video over a file the test describes: how much of it is here.
    QTemporaryDir videoDir;
    QString video;
    quint32 videoReceived = 5;
    std::unique_ptr<VideoSyncPresentModule> videoSync;

    QQuickItem *homePage(QQuickView &view)
    {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1180, 690);
        view.setSource(QUrl(QStringLiteral("qrc:///Coop/Page/CoopHome_Page.qml")));
        [&] { QCOMPARE(view.status(), QQuickView::Ready); }();
        view.show();
        return view.rootObject();
    }

    // The console's pages as its window holds them: the home page, the top layer over it.
    std::unique_ptr<QQuickView> showConsole()
    {
        QFile file(videoDir.filePath(QStringLiteral("console.qml")));
        [&] { QVERIFY(file.open(QIODevice::WriteOnly)); }();
        file.write("import QtQuick 2.15\n"
                   "Item {\n"
                   "    Loader { anchors.fill: parent; source: \"qrc:///Coop/Page/CoopHome_Page.qml\" }\n"
                   "    Loader { anchors.fill: parent; source: \"qrc:///Coop/Page/CoopTop_Page.qml\" }\n"
                   "}\n");
        file.close();
        return showPage(QUrl::fromLocalFile(file.fileName()).toString(), QSize(1280, 720), nullptr, QColor("#f4f6fa"));
    }
    static std::unique_ptr<QQuickView> show()
    {
        return showPage(QStringLiteral("qrc:///Coop/Page/CoopTop_Page.qml"), QSize(1280, 720), nullptr,
                        QColor("#f4f6fa"));
    }
    QImage shoot(QQuickView &view, const QString &name)
    {
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&view)); }();
        QTest::qWait(300);
        const QImage shot = view.grabWindow();
        shot.save(outDir + QLatin1Char('/') + name);
        return shot;
    }
    QQuickItem *item(QQuickView &view, const char *name)
    {
        return view.rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        outDir = QStringLiteral(KESTRANEL_BINARY_DIR) + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(outDir));
        seat = std::make_unique<Seat>();
        imageScan = std::make_unique<ImageScan_Floating>();
        ThemeSingletons::registerTypes();
        registerQmlSingleton("ImageScan_Floating", imageScan.get());
        registerAppQmlTypes();
        seat->registerQmlSingletons();
        registerQmlSingleton("MenuConsolePart", &seat->console);
        video = videoDir.filePath(QStringLiteral("lesson.mp4"));
        QVERIFY(makeTestVideo(video, 4));
        videoSync = std::make_unique<VideoSyncPresentModule>(nullptr, nullptr);
        VideoSyncPresentModule::Files files;
        files.find = [this](quint32) {
            return std::optional<VideoSyncPresentModule::HeldFile>(
                VideoSyncPresentModule::HeldFile{10, videoReceived, QStringLiteral("第三章 实验.mp4"), video});
        };
        files.isComplete = [this](quint32) { return videoReceived == 10; };
        videoSync->setFiles(files);
        registerQmlSingleton("VideoSyncPresentModule", videoSync.get());
        portHolder = std::make_unique<QUdpSocket>();
        QVERIFY(portHolder->bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
        announcements = std::make_unique<TransUdper>(true);
        announcements->setWatchAdapters(false);
        registerQmlSingleton("TransUdper", announcements.get());
        seat->logIn();
        seat->send<BasicInt64Command>(W::LoginConfirm, 0, [](BasicInt64Command &c) { c.value = 1700000100000; });
        QTRY_VERIFY(seat->loginPart.loginConfirmed());
    }
    void cleanupTestCase()
    {
        if (videoSync)
            videoSync->stop();
        announcements->stop();
        seat.reset();
    }

    void voteMidRound()
    {
        seat->send<AnswerGeneralCommand>(W::VoteOpen, 5, [](AnswerGeneralCommand &c) { c.round = 2; });
        seat->send<VoteContentCommand>(W::VoteContent, 5, [](VoteContentCommand &c) {
            c.topic.setText(QStringLiteral("明天去哪里春游？"));
            c.minCount = 1;
            c.maxCount = 2;
            c.answerSeconds = 60;
            for (const char *o : {"公园", "博物馆", "动物园", "科技馆"}) {
                c.options.emplace_back();
                c.options.back().setText(QString::fromUtf8(o));
            }
        });
        seat->send<BasicInt64Command>(W::VoteBegin, 5, [](BasicInt64Command &c) { c.value = 1700000100000; });
        QTRY_COMPARE(seat->vote.state(), 1);
        seat->monotonic += 13000;
        seat->vote.tick();
        seat->vote.makeChoice(1, true);
        seat->vote.makeChoice(2, true);
        auto view = show();
        QVERIFY(item(*view, "voteSlot")->isVisible());
        QVERIFY(!item(*view, "trueOrFalseSlot")->isVisible());
        QVERIFY(showsText(view->contentItem(), QStringLiteral("投票>>第2轮")));
        QVERIFY(showsText(view->contentItem(), QStringLiteral("多选,选项数:1~2")));
        QVERIFY(showsText(view->contentItem(), QStringLiteral("00:47")));
        QVERIFY(showsText(view->contentItem(), QStringLiteral("B   博物馆")));
        const QImage shot = shoot(*view, QStringLiteral("coop-vote.png"));
        QCOMPARE(shot.size(), QSize(1280, 720));
        seat->send<BasicIntCommand>(W::VorelindFinish, 5, [](BasicIntCommand &c) { c.value = 2; });
        seat->settle();
    }

    // The upload panel is open on the home page when a vote begins: the vote comes over it and
    // takes the student's clicks. When the vote is over its result stays until the next activity,
    // a true/false question, begins.
    void newActivityOpensOverTheConsolesDialogs()
    {
        auto view = showConsole();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QQuickItem *uploads = nullptr;
        QTRY_VERIFY((uploads = findItem(view->contentItem(), QStringLiteral("openUploadsButton"))) != nullptr);
        clickCentre(view.get(), uploads);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = findItem(view->contentItem(), QStringLiteral("fileUploadView"))) && panel->isVisible());

        seat->send<AnswerGeneralCommand>(W::VoteOpen, 15, [](AnswerGeneralCommand &c) { c.round = 4; });
        seat->send<VoteContentCommand>(W::VoteContent, 15, [](VoteContentCommand &c) {
            c.topic.setText(QStringLiteral("周末做什么？"));
            c.minCount = 1;
            c.maxCount = 1;
            for (const char *o : {"读书", "运动"}) {
                c.options.emplace_back();
                c.options.back().setText(QString::fromUtf8(o));
            }
        });
        seat->send<BasicInt64Command>(W::VoteBegin, 15, [](BasicInt64Command &c) { c.value = 1700000300000; });
        QTRY_COMPARE(seat->vote.state(), 1);
        QQuickItem *option = nullptr;
        QTRY_VERIFY((option = findItem(view->contentItem(), QStringLiteral("voteOption1"))) && option->isVisible());
        QTest::qWait(200);
        shoot(*view, QStringLiteral("coop-vote-over-uploads.png"));
        clickCentre(view.get(), option);
        QTRY_VERIFY(qobject_cast<VoteOption_VModel *>(seat->vote.options().at(1).value<QObject *>())->isSelected());

        seat->send<BasicIntCommand>(W::VorelindFinish, 15, [](BasicIntCommand &c) { c.value = 2; });
        seat->settle();
        QVERIFY(!seat->vote.started());
        QQuickItem *result = findItem(view->contentItem(), QStringLiteral("voteSlot"));
        QVERIFY(result && result->isVisible());
        seat->send<AnswerGeneralCommand>(W::TrueOrFalseOpen, 16, [](AnswerGeneralCommand &c) { c.round = 2; });
        QQuickItem *next = nullptr;
        QTRY_VERIFY((next = findItem(view->contentItem(), QStringLiteral("trueOrFalseSlot"))) && next->isVisible());
        QTRY_VERIFY(!result->isVisible());
        seat->send<BasicIntCommand>(W::VorelindFinish, 16, [](BasicIntCommand &c) { c.value = 3; });
        seat->settle();
    }

    void trueOrFalseMidRound()
    {
        seat->send<AnswerGeneralCommand>(W::TrueOrFalseOpen, 6, [](AnswerGeneralCommand &c) { c.round = 1; });
        seat->send<BasicStringCommand>(W::TrueOrFalseQuestion, 6, [](BasicStringCommand &c) {
            c.text.setText(QStringLiteral("水在标准大气压下100度沸腾"));
        });
        seat->send<TrueOfFalseBeginCommand>(W::TrueOrFalseBegin, 6, [](TrueOfFalseBeginCommand &c) {
            c.answerSeconds = 30;
            c.hostClock = 1700000200000;
        });
        QTRY_COMPARE(seat->trueOrFalse.state(), 1);
        seat->trueOrFalse.makeChoice(1);
        auto view = show();
        QVERIFY(item(*view, "trueOrFalseSlot")->isVisible());
        QVERIFY(showsText(view->contentItem(), QStringLiteral("判断>>第1轮")));
        QVERIFY(showsText(view->contentItem(), QStringLiteral("00:30")));
        shoot(*view, QStringLiteral("coop-true-or-false.png"));
        seat->send<BasicIntCommand>(W::VorelindFinish, 6, [](BasicIntCommand &c) { c.value = 3; });
        seat->settle();
    }

    void responderMidRound()
    {
        seat->send<AnswerGeneralCommand>(W::ResponderOpen, 7, [](AnswerGeneralCommand &c) { c.round = 3; });
        seat->send<BasicStringCommand>(W::ResponderQuestion, 7, [](BasicStringCommand &c) {
            c.text.setText(QStringLiteral("中国的首都是哪里？"));
        });
        seat->send<BasicIntCommand>(W::ResponderActivate, 7, [](BasicIntCommand &c) { c.value = 1; });
        seat->settle();
        auto view = show();
        QVERIFY(item(*view, "responderSlot")->isVisible());
        QVERIFY(showsText(view->contentItem(), QStringLiteral("抢答>>第3轮")));
        QVERIFY(showsText(view->contentItem(), QStringLiteral("中国的首都")));
        shoot(*view, QStringLiteral("coop-responder.png"));
        seat->send<BasicIntCommand>(W::VorelindFinish, 7, [](BasicIntCommand &c) { c.value = 1; });
        seat->settle();
    }

    void responderEndClosesTheButtons_data()
    {
        QTest::addColumn<int>("random");
        QTest::addColumn<int>("buttons");
        QTest::newRow("one button") << 0 << 1;
        QTest::newRow("one live button among four") << 1 << 4;
    }

    // The teacher leaves ("退出") a race this seat did not answer: the end reaches the seat through
    // its session, and no button is left looking live; a press on the one that was live sends nothing.
    void responderEndClosesTheButtons()
    {
        QFETCH(int, random);
        QFETCH(int, buttons);
        const quint32 number = 31 + quint32(random);
        seat->send<AnswerGeneralCommand>(W::ResponderOpen, number, [](AnswerGeneralCommand &c) { c.round = 1; });
        seat->send<BasicIntCommand>(W::ResponderActivate, number, [random](BasicIntCommand &c) { c.value = random; });
        seat->settle();
        auto view = show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QList<QQuickItem *> answers;
        for (int i = 0; i < buttons; ++i) {
            QQuickItem *answer = findItem(view->contentItem(), QStringLiteral("responderAnswer%1").arg(i));
            QVERIFY(answer && answer->isVisible());
            QCOMPARE(answer->property("color").value<QColor>(), QColor("#f08a24"));
            answers << answer;
        }
        QVERIFY(!showsText(view->contentItem(), QStringLiteral("已结束")));

        seat->send<BasicIntCommand>(W::VorelindFinish, number, [](BasicIntCommand &c) { c.value = 1; });
        seat->settle();
        QVERIFY(!seat->responder.started());
        QVERIFY(item(*view, "responderSlot")->isVisible());
        for (QQuickItem *answer : qAsConst(answers)) {
            QVERIFY(answer->isVisible());
            QCOMPARE(answer->property("color").value<QColor>(), QColor("#b8c2d0"));
        }
        QTRY_VERIFY(showsText(view->contentItem(), QStringLiteral("已结束，未提交")));
        shoot(*view, QStringLiteral("coop-responder-ended.png"));
        const int pressed = seat->central.framesOfCode(W::ResponderAnswer).size();
        clickCentre(view.get(), answers.at(seat->responder.checkIndex()));
        seat->settle();
        QCOMPARE(seat->central.framesOfCode(W::ResponderAnswer).size(), pressed);
        QVERIFY(!seat->responder.checked());
    }

    void signInMidRound()
    {
        seat->send<SignInCommand>(W::SignInStart, 8, [](SignInCommand &c) { c.round = 1; });
        seat->settle();
        auto view = show();
        QVERIFY(item(*view, "signInSlot")->isVisible());
        QVERIFY(showsText(view->contentItem(), QStringLiteral("待签到")));
        QVERIFY(showsText(view->contentItem(), seat->loginPart.name()));
        shoot(*view, QStringLiteral("coop-sign-in.png"));
        // The home page says a sign-in runs.
        {
            QQuickView home;
            QQuickItem *root = homePage(home);
            QVERIFY(findItem(root, QStringLiteral("signingInText"))->isVisible());
        }
        seat->send<BasicCommand>(W::SignInStop, 8);
        seat->settle();
        QTRY_VERIFY(!item(*view, "signInSlot")->isVisible());
    }

    void homePageShowsHostsAndStatus()
    {
        QQuickView view;
        QQuickItem *root = homePage(view);
        QVERIFY(showsText(root, QStringLiteral("登录成功")));
        QVERIFY(showsText(root, QStringLiteral("127.0.0.1")));
        // Two classes on one PC differ by their link port and seat map, which each row shows.
        DnsParsed_VModel *host = seat->dns.dnsAt(0);
        QVERIFY(host);
        QVERIFY(showsText(root, QStringLiteral("127.0.0.1:%1").arg(host->seatPort())));
        QVERIFY(showsText(root, QStringLiteral("%1×%2座").arg(host->rowCount()).arg(host->columnCount())));
        QVERIFY(!findItem(root, QStringLiteral("signingInText"))->isVisible());
        QVERIFY(!findItem(root, QStringLiteral("hostSearching"))->isVisible());
        QVERIFY(!findItem(root, QStringLiteral("portTakenText"))->isVisible());
        QVERIFY(!findItem(root, QStringLiteral("monitoredText"))->isVisible());
        shoot(view, QStringLiteral("coop-home.png"));
    }

    // While the teacher watches this desktop the home page says so, and stops saying it when the
    // watch ends.
    void homePageSaysTheSeatIsWatched()
    {
        QQuickView view;
        QQuickItem *root = homePage(view);
        QQuickItem *label = findItem(root, QStringLiteral("monitoredText"));
        QVERIFY(label && !label->isVisible());
        seat->send<MonitorStateCommand>(W::MonitorState, 21, [](MonitorStateCommand &c) { c.state = 0; });
        QTRY_VERIFY(label->isVisible());
        QVERIFY(showsText(root, QStringLiteral("监控中")));
        shoot(view, QStringLiteral("coop-home-monitored.png"));
        seat->send<MonitorStateCommand>(W::MonitorState, 21, [](MonitorStateCommand &c) { c.state = -1; });
        QTRY_VERIFY(!label->isVisible());
    }

    // The teacher's name (as set on the teacher's seat map) shows beside the student's own once
    // logged in, and above the seat chart on the login card. What the central names is shown as
    // text, never as markup: a seat named "<b></b>" reads so, not as nothing.
    void homePageNamesTheTeacher()
    {
        seat->send<CoopNameCommand>(W::CoopName, 0, [](CoopNameCommand &c) {
            c.position = SeatPosition(0, 0);
            c.name.setText(QStringLiteral("赵老师"));
        });
        seat->send<CoopNameCommand>(W::CoopName, 0, [](CoopNameCommand &c) {
            c.position = SeatPosition(1, 1);
            c.name.setText(QStringLiteral("<b></b>"));
        });
        seat->settle();
        QQuickView view;
        QQuickItem *root = homePage(view);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem *beside = findItem(root, QStringLiteral("teacherName"));
        QVERIFY(beside);
        QTRY_VERIFY(beside->isVisible());
        QCOMPARE(beside->property("text").toString(), QStringLiteral("教师：赵老师"));
        QVERIFY2(liesInside(&view, beside), "the teacher's name fits the console");

        seat->loginPart.setShowSeat(true);
        QQuickItem *above = findItem(root, QStringLiteral("chartTeacherName"));
        QVERIFY(above);
        QTRY_VERIFY(above->isVisible());
        QCOMPARE(above->property("text").toString(), QStringLiteral("教师：赵老师"));
        QVERIFY2(liesInside(&view, above), "the chart's teacher fits the console");
        QQuickItem *cell = findItem(root, QStringLiteral("seatCell_1_1"));
        QVERIFY(cell && cell->isVisible());
        QQuickItem *name = cell->childItems().value(0);
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), QStringLiteral("<b></b>"));
        QVERIFY2(name->property("contentWidth").toReal() > 0, "the name's characters are drawn");
        QVERIFY(above->mapRectToScene(QRectF(0, 0, above->width(), above->height())).bottom()
                <= cell->mapToScene(QPointF(0, 0)).y());
        shoot(view, QStringLiteral("coop-home-teacher.png"));
        seat->loginPart.setShowSeat(false);
    }

    // The socket that hears the teachers cannot take its port: the page says so instead of
    // waiting in silence.
    void homePageSaysThePortIsTaken()
    {
        announcements->start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), portHolder->localPort(), 0, false);
        QTRY_VERIFY(announcements->netError());
        QQuickView view;
        QQuickItem *root = homePage(view);
        QTRY_VERIFY(findItem(root, QStringLiteral("portTakenText"))->isVisible());
        QVERIFY(showsText(root, QStringLiteral("端口被占用")));
        shoot(view, QStringLiteral("coop-home-port-taken.png"));
    }

    // The teacher's synchronised video: a seat that holds half the file waits and shows how much
    // is here; once the file is whole it plays; its one control mutes this seat; the end of the
    // video closes the view.
    void synchronisedVideo()
    {
        auto view = show();
        SyncVideoStateCommand state;
        state.head.type = W::SyncVideoState;
        state.identity = 7;
        state.playing = true;
        state.volume = -6;
        videoSync->toState(&state);
        QTRY_VERIFY(item(*view, "videoSyncView"));
        QVERIFY(item(*view, "videoSyncWaiting")->isVisible());
        QVERIFY(showsText(view->contentItem(), QStringLiteral("等待同步影院视频...")));
        QVERIFY(showsText(view->contentItem(), QStringLiteral("已接收 50% (5/10)")));
        QVERIFY(showsText(view->contentItem(), QStringLiteral("第三章 实验.mp4")));
        for (const char *name : {"videoSyncPosition", "videoSyncVolume", "videoSyncMute", "videoSyncTime", "videoSyncName"}) {
            QQuickItem *control = item(*view, name);
            QVERIFY2(control && control->isVisible(), name);
            const QRectF at = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
            QVERIFY2(QRectF(0, 0, view->width(), view->height()).contains(at), name);
        }
        QVERIFY(!item(*view, "videoSyncPosition")->isEnabled());
        QVERIFY(!item(*view, "videoSyncVolume")->isEnabled());
        shoot(*view, QStringLiteral("coop-video-sync-waiting.png"));

        QSignalSpy pictures(videoSync.get(), &VideoSyncPresentModule::receiveFrame);
        videoReceived = 10;
        videoSync->onFileProgressed(7, 10, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!videoSync->waiting(), 10000);
        QTRY_VERIFY(!item(*view, "videoSyncWaiting")->isVisible());
        QTRY_VERIFY(videoSync->player()->isPlaying());
        // The pictures reach the view's renderer (drawn with the OpenGL scene graph only).
        QTRY_VERIFY(pictures.count() > 10);
        QCOMPARE(pictures.first().at(0).toInt(), 320);
        const QPointF mute = item(*view, "videoSyncMute")->mapToScene(QPointF(10, 10));
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, mute.toPoint());
        QTRY_VERIFY(videoSync->player()->volumeControl()->mute());
        shoot(*view, QStringLiteral("coop-video-sync.png"));

        state.identity = 0;
        videoSync->toState(&state);
        QTRY_VERIFY(!item(*view, "videoSyncView"));
        QVERIFY(!videoSync->player()->inited());
    }

    // A new announcement while the student is on the whiteboard: a cue that leads to the home
    // page (where the announcement opens by itself). On the home page itself no cue shows.
    void announcementOnAnotherPageLeavesACue()
    {
        auto view = show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        seat->console.setNavNumber(1);
        const QString key = seat->env.storeFile(QStringLiteral("Announcement"),
                                                R"({"title":"春游","content":"周五去植物园"})");
        seat->send<BasicStringCommand>(W::AnnouncementKey, 0, [&](BasicStringCommand &c) { c.text.setText(key); });
        QTRY_VERIFY(seat->loginPart.announcementLatest());
        QQuickItem *cue = nullptr;
        QTRY_VERIFY((cue = findItem(view->contentItem(), QStringLiteral("announcementCue"))) && cue->isVisible());
        QVERIFY(liesInside(view.get(), cue));
        shoot(*view, QStringLiteral("coop-announcement-cue.png"));
        clickCentre(view.get(), findItem(view->contentItem(), QStringLiteral("announcementCueOpen")));
        QTRY_COMPARE(seat->console.navNumber(), 7);
        QTRY_VERIFY(!cue->isVisible());
        seat->loginPart.makeAnnouncementRead();

        // The next one arrives on the home page: it opens there, no cue.
        const QString next = seat->env.storeFile(QStringLiteral("Announcement"), R"({"title":"考试","content":"下周一"})");
        seat->send<BasicStringCommand>(W::AnnouncementKey, 0, [&](BasicStringCommand &c) { c.text.setText(next); });
        QTRY_VERIFY(seat->loginPart.announcementLatest());
        QVERIFY(!cue->isVisible());
        seat->loginPart.makeAnnouncementRead();
    }

    void blackScreenAndPowerCountdown()
    {
        auto view = show();
        QMetaObject::invokeMethod(view->rootObject(), "configClientWindow",
                                  Q_ARG(QVariant, QVariant::fromValue(static_cast<QObject *>(view.get()))));
        seat->send<BasicCommand>(W::PowerRestart, 0);
        seat->settle();
        QTRY_VERIFY(item(*view, "powerBox")->isVisible());
        QVERIFY(showsText(view->contentItem(), QStringLiteral("重启")));
        shoot(*view, QStringLiteral("coop-power.png"));
        seat->send<BasicCommand>(W::PowerCancel, 0);
        seat->send<BasicIntCommand>(W::BlackScreen, 0, [](BasicIntCommand &c) { c.value = 1; });
        seat->settle();
        QVERIFY(view->rootObject()->property("blackScreen").toBool());
        QVERIFY(item(*view, "blackCover")->isVisible());
        QVERIFY(!item(*view, "powerBox")->isVisible());
        // The seat session raised the window that the page handed it.
        QVERIFY(view->flags() & Qt::WindowStaysOnTopHint);
        seat->send<BasicIntCommand>(W::BlackScreen, 0, [](BasicIntCommand &c) { c.value = 0; });
        seat->settle();
        QVERIFY(!item(*view, "blackCover")->isVisible());
        QCOMPARE(seat->power.requests(), QStringList());
    }

    // The last vote's result is still open when the teacher ends the class (the seat is logged
    // out): it closes with the login, and no later login or video finds it.
    void resultsCloseWhenTheClassEnds()
    {
        auto view = show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        seat->send<AnswerGeneralCommand>(W::VoteOpen, 17, [](AnswerGeneralCommand &c) { c.round = 5; });
        seat->send<BasicIntCommand>(W::VorelindFinish, 17, [](BasicIntCommand &c) { c.value = 2; });
        seat->settle();
        QQuickItem *result = findItem(view->contentItem(), QStringLiteral("voteSlot"));
        QTRY_VERIFY(result && result->isVisible());
        seat->send<BasicCommand>(W::LoggedOut, 0);
        QTRY_VERIFY(!seat->agent->isRunning());
        QTRY_VERIFY(!result->isVisible());
    }
};

QTEST_MAIN(tst_CoopTopViews)
#include "tst_CoopTopViews.moc"
