// The console's file distribution view on a real X server, bound to the real activity over a
// running central session: it loads without a QML warning, shows the files and every target
// seat's progress, its buttons reach the activity, and it is written out as screenshots under
// <build>/screenshots.
#include "CentralSessionFixture.h"
#include "QuickItems.h"
#include "ShownFileDialog.h"
#include "TestVideo.h"

#include "files/distribute/central/DistributeFile_VModel.h"
#include "files/distribute/central/DistributeItem_VModel.h"
#include "classroom/central/distribution/FileDistributeModule.h"
#include "core/QmlSingleton.h"
#include "core/ThemeSingletons.h"
#include "media/MediaQmlTypes.h"
#include "media/audio/VolumeControl.h"
#include "media/player/MediaPlayer.h"
#include "media/render/YUV420_Render.h"
#include "net/wire/StreamCommands.h"
#include "share/central/VideoSyncPart.h"

#include <QAbstractVideoSurface>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include "KestranelTestPaths.h"

class tst_FileDistributeView : public QObject
{
    Q_OBJECT

    std::unique_ptr<CentralSession> s;
    // The program's synchronised video, as the page finds it.
    std::unique_ptr<VideoSyncPart> m_videoSync;
    QList<CentralSeat_VModel *> tiles;
    QTemporaryDir m_desk;
    QString m_outDir;
    QStringList m_warnings;

    QString write(const QString &name, qint64 size)
    {
        const QString path = m_desk.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QByteArray(int(size), 'x')) != size)
            return QString();
        return path;
    }
    // The view in a window of the console's size; every warning the engine gives is kept.
    std::unique_ptr<QQuickView> show()
    {
        return showPage(QStringLiteral("qrc:///CentralControl/Vorelindion/FileDistribute_View.qml"), QSize(760, 640),
                        &m_warnings);
    }
    void shoot(QQuickView &view, const QString &name)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(300);
        const QImage shot = view.grabWindow();
        QCOMPARE(shot.size(), view.size());
        QVERIFY(shot.save(m_outDir + QLatin1Char('/') + name));
    }
    void click(QQuickView &view, const QString &name)
    {
        QQuickItem *item = findItem(view.rootObject(), name);
        QVERIFY2(item, qPrintable(name));
        QVERIFY2(item->isVisible() && item->isEnabled(), qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // A progress row of one seat for one file, as the driver keeps them on the tile.
    static void progress(CentralSeat_VModel *tile, DistributeFile_VModel *file, uint received, bool error = false)
    {
        auto *item = new DistributeItem_VModel;
        item->setIdentity(file->identity());
        item->setOrder(file->order());
        item->setTotalCount(file->issueStockCount());
        item->setReported(true);
        item->setReceivedCount(received);
        item->setReceiveError(error);
        tile->insertDistributeItem(file->identity(), item);
        emit tile->distributeItemsChanged();
    }

private slots:
    void initTestCase()
    {
        m_outDir = QStringLiteral(KESTRANEL_BINARY_DIR) + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(m_outDir));
        s = std::make_unique<CentralSession>();
        ThemeSingletons::registerTypes();
        registerQmlSingleton("FileDistributeModule", &s->distribution);
        registerMediaQmlTypes();
        m_videoSync = std::make_unique<VideoSyncPart>(&s->seatHost);
        registerQmlSingleton("VideoSyncPart", m_videoSync.get());
    }
    void cleanupTestCase()
    {
        m_videoSync->stop();
        s->seatHost.stop();
        s->roster.clearSeats();
        s.reset();
    }

    void viewFollowsTheRound()
    {
        tiles = s->seat({{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}});
        for (CentralSeat_VModel *tile : qAsConst(tiles)) {
            tile->setOnline(tile->column() != 3);
            tile->vorelind().open();
            tile->state().open();
        }
        tiles.at(0)->setName(QStringLiteral("韩梅梅"));
        QVERIFY(s->seatHost.start(QStringLiteral("127.0.0.1"), 10, 10, &s->env.log, &s->netHost));
        FileDistributeModule &m = s->distribution;
        m.enter(true);
        QVERIFY(m.displayed());

        auto view = show();
        QCOMPARE(view->status(), QQuickView::Ready);
        QQuickItem *root = view->rootObject();
        QVERIFY(showsText(root, QStringLiteral("请添加要下发的文件")));
        QVERIFY(!findItem(root, QStringLiteral("beginFinishButton"))->isEnabled());

        m.fileAppend(write(QStringLiteral("课件 第三章.pdf"), 2600000));
        m.fileAppend(QUrl::fromLocalFile(write(QStringLiteral("lesson.mp4"), 9000000)).toString());
        m.fileAppend(write(QStringLiteral("notes.txt"), 2560));
        QCOMPARE(m.fileCount(), 3);
        QTRY_VERIFY(showsText(root, QStringLiteral("文件 3/5")));
        for (const char *word : {"课件 第三章.pdf", "lesson.mp4", "notes.txt", "2.5 MB", "待下发", "下发成员 0/5",
                                 "韩梅梅", "S2-2", "离线", "就绪", "移除", "默认目录", "下发且自动结束",
                                 "下发且保持状态", "刷新下发成员", "离线检测"})
            QVERIFY2(showsText(root, QString::fromUtf8(word)), word);
        QVERIFY(!showsText(root, QStringLiteral("同步影院")));
        shoot(*view, QStringLiteral("file-distribute.png"));

        // "下发且保持状态": the round begins without finishing by itself.
        click(*view, QStringLiteral("beginKeepButton"));
        QTRY_VERIFY(m.started());
        QVERIFY(!m.checkToFinish());
        QTRY_VERIFY(showsText(root, QStringLiteral("下发中")));
        QVERIFY(showsText(root, QStringLiteral("同步影院")));
        QVERIFY(showsText(root, QStringLiteral("停止")));
        QVERIFY(!showsText(root, QStringLiteral("移除")));
        QVERIFY(!showsText(root, QStringLiteral("下发且自动结束")));

        // What the driver reports shows on the files and the seats.
        const QList<DistributeFile_VModel *> files = m.fileList();
        files.at(0)->setTargetCount(5);
        files.at(0)->setCompletedCount(2);
        files.at(0)->setIssueMulticastCount(1200);
        files.at(1)->setTargetCount(5);
        files.at(1)->setIssueSkiped(true);
        files.at(2)->setFileException(true);
        for (DistributeFile_VModel *file : files) {
            progress(tiles.at(0), file, file->issueStockCount());
            progress(tiles.at(1), file, file->issueStockCount() / 2);
        }
        progress(tiles.at(3), files.at(0), 0, true);
        m.onCompletedCountChanged(1);
        for (const char *word : {"组播 1200/2032", "补发中", "文件异常", "已完成", "50%", "接收失败", "下发成员 1/5"})
            QVERIFY2(showsText(root, QString::fromUtf8(word)), word);
        shoot(*view, QStringLiteral("file-distribute-round.png"));
        // The console's launcher tab shows the view in a narrow column.
        view->resize(355, 572);
        QTRY_COMPARE(root->width(), 355.0);
        shoot(*view, QStringLiteral("file-distribute-narrow.png"));
        view->resize(760, 640);
        QTRY_COMPARE(root->width(), 760.0);

        // "同步影院" on the video hands it to the synchronised video with the round's seats.
        s->videoSync.calls.clear();
        click(*view, QStringLiteral("videoSyncButton1"));
        QCOMPARE(s->videoSync.calls.size(), 1);
        QVERIFY(s->videoSync.calls.first().startsWith(QStringLiteral("open ")));
        QVERIFY(s->videoSync.calls.first().endsWith(QStringLiteral(" %1 5").arg(files.at(1)->identity())));

        // The synchronised video's controls over the page while it runs; each reaches the seats.
        const QString video = m_desk.filePath(QStringLiteral("class video.mp4"));
        QVERIFY(makeTestVideo(video, 4));
        QSignalSpy opened(m_videoSync.get(), &VideoSyncPart::openSuccees);
        m_videoSync->open(video, files.at(1)->identity(), {tiles.at(0), tiles.at(1)});
        QVERIFY(opened.wait(10000));
        QTRY_VERIFY(findItem(root, QStringLiteral("videoSyncPanel")));
        for (const char *control : {"videoSyncPlay", "videoSyncStop", "videoSyncMute", "videoSyncVolume",
                                    "videoSyncSeek", "videoSyncTime"}) {
            QQuickItem *item = findItem(root, QString::fromLatin1(control));
            QVERIFY2(item && item->isVisible(), control);
            const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(QRectF(0, 0, view->width(), view->height()).contains(at), control);
        }
        // The console's narrow column too.
        view->resize(355, 572);
        QTRY_COMPARE(root->width(), 355.0);
        for (const char *control : {"videoSyncPlay", "videoSyncStop", "videoSyncMute", "videoSyncVolume",
                                    "videoSyncSeek", "videoSyncTime"}) {
            QQuickItem *item = findItem(root, QString::fromLatin1(control));
            const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(QRectF(0, 0, view->width(), view->height()).contains(at), control);
        }
        view->resize(760, 640);
        QTRY_COMPARE(root->width(), 760.0);
        QTRY_VERIFY(m_videoSync->player()->isPlaying());
        while (tiles.at(0)->state().take()) {}
        click(*view, QStringLiteral("videoSyncPlay")); // pause
        QTRY_VERIFY(m_videoSync->player()->paused());
        auto *paused = dynamic_cast<SyncVideoStateCommand *>(tiles.at(0)->state().take());
        QVERIFY(paused && paused->paused && paused->identity == files.at(1)->identity());
        click(*view, QStringLiteral("videoSyncMute"));
        QTRY_VERIFY(m_videoSync->player()->volumeControl()->mute());
        shoot(*view, QStringLiteral("file-distribute-video-sync.png"));
        click(*view, QStringLiteral("videoSyncStop"));
        QTRY_COMPARE(m_videoSync->identity(), 0u);
        QTRY_VERIFY(!findItem(root, QStringLiteral("videoSyncPanel")));
        auto *stopped = dynamic_cast<SyncVideoStateCommand *>(tiles.at(0)->state().take());
        QVERIFY(stopped && stopped->identity == 0);

        // "停止" ends the round; "退出" leaves the activity and empties the view.
        click(*view, QStringLiteral("endButton"));
        QTRY_VERIFY(!m.started());
        QTRY_VERIFY(showsText(root, QStringLiteral("下发且自动结束")));
        // The stopped round says how many seats did not get each file.
        QVERIFY(files.at(0)->failedCount() + files.at(0)->offlineCount() > 0);
        QTRY_VERIFY(showsText(root, QStringLiteral("，未收到 %1").arg(files.at(0)->failedCount() + files.at(0)->offlineCount())));
        // Each seat says what it got: a seat away shows away, a linked one without the files
        // shows failed.
        const QList<CentralSeat_VModel *> targets = m.seatList();
        int away = 0;
        for (int i = 0; i < targets.size(); ++i) {
            QQuickItem *tile = findItem(root, QStringLiteral("distributeSeat%1").arg(i));
            QVERIFY(tile);
            const QString shown = tile->property("seatText").toString();
            if (!targets.at(i)->online()) {
                ++away;
                QCOMPARE(shown, QStringLiteral("离线"));
            } else if (shown != QStringLiteral("已完成")) {
                QCOMPARE(shown, QStringLiteral("接收失败"));
            }
        }
        QVERIFY(away > 0);
        shoot(*view, QStringLiteral("file-distribute-stopped.png"));
        click(*view, QStringLiteral("leaveButton"));
        QTRY_VERIFY(!m.displayed());
        QCOMPARE(m.fileCount(), 0);
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
    }

    void fileChooserOpensAmongTheUsersFiles_data()
    {
        QTest::addColumn<bool>("hasDesktop");
        QTest::newRow("no Desktop folder: the home folder") << false;
        QTest::newRow("the Desktop folder") << true;
    }

    // "添加" opens the file chooser in the user's Desktop folder, and in the home folder when
    // the user has none (never at the file system's root); the view names the same folder. The
    // chooser's filter speaks Chinese, as the rest of the interface does.
    void fileChooserOpensAmongTheUsersFiles()
    {
        QFETCH(bool, hasDesktop);
        // The environment's temporary HOME, and the Desktop folder below it.
        QVERIFY(QDir::homePath().startsWith(QDir::tempPath()));
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QVERIFY(desktop.startsWith(QDir::homePath()) && desktop != QDir::homePath());
        QDir(desktop).removeRecursively();
        if (hasDesktop)
            QVERIFY(QDir().mkpath(desktop));
        const QString expected = hasDesktop ? desktop : QDir::homePath();

        auto view = show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(showsText(view->rootObject(), QStringLiteral("默认目录: ") + expected));
        click(*view, QStringLiteral("addFileButton"));
        QFileDialog *chooser = nullptr;
        QTRY_VERIFY((chooser = shownFileDialog()) != nullptr);
        QCOMPARE(QDir(chooser->directory()).canonicalPath(), QDir(expected).canonicalPath());
        QCOMPARE(chooser->nameFilters(), QStringList{QStringLiteral("所有文件 (*)")});
        chooser->reject();
        QTRY_VERIFY(!chooser->isVisible());
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_FileDistributeView)
#include "tst_FileDistributeView.moc"
