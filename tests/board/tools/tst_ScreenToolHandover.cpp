#include "RecordingPictureActivities.h"
#include "ScreenToolFixture.h"
#include "TestStore.h"
#include "board/ink/InkItem.h"
#include "board/tools/PostilModule.h"
#include "board/tools/Postil_PageVModel.h"
#include "board/tools/ScreenShotModule.h"
#include "board/tools/ScreenShot_PageVModel.h"
#include "core/DictImageProvider.h"
#include "core/Notice_Floating.h"
#include "core/StorageGlobal.h"

#include <QQmlEngine>
#include <QSettings>
#include <QtTest>

using namespace ScreenToolFixture;

// What the screenshot page and the annotation page do with a cut region: only in a session, only
// big enough, only once the picture is written; and the user colours they keep.
class tst_ScreenToolHandover : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestStore> m_store;
    QTemporaryDir m_dir;

    // Both tools over the same frozen picture, each with a stroke at (20..80, 30).
    struct Rig
    {
        QQmlEngine engine;
        DictImageProvider *shots = new DictImageProvider;
        DictImageProvider *postils = new DictImageProvider;
        RecordingPictureActivities activities;
        Notice_Floating notice;
        std::unique_ptr<ScreenShotModule> shot;
        std::unique_ptr<PostilModule> postil;
        ScreenShot_PageVModel shotPage;
        Postil_PageVModel postilPage;
        explicit Rig(const QString &url)
        {
            engine.addImageProvider(QStringLiteral("screenshot"), shots);
            engine.addImageProvider(QStringLiteral("postil"), postils);
            const auto grab = [] { return solid(200, 100, QColor(0x33, 0x66, 0xcc)); };
            shot = std::make_unique<ScreenShotModule>(url, url, shots, nullptr);
            shot->setEngine(&engine);
            shot->setScreenGrab(grab);
            shot->setNotice(&notice);
            shot->setActivities(&activities);
            shot->display();
            shotPage.setModule(shot.get());
            shotPage.componentLoad();
            drawStroke(*shotPage.ink(), QPointF(20, 30), QPointF(80, 30), QStringLiteral("#ff0000"), 6);

            postil = std::make_unique<PostilModule>(url, postils);
            postil->setEngine(&engine);
            postil->setScreenGrab(grab);
            postil->setSnipWait(0);
            postil->setNotice(&notice);
            postil->setActivities(&activities);
            postil->display();
            postil->snipEnter();
            postilPage.setModule(postil.get());
            postilPage.componentLoad();
            drawStroke(*postil->ink(), QPointF(20, 30), QPointF(80, 30), QStringLiteral("#ff0000"), 6);
        }
        ~Rig() { shot->closeAllWindows(); }
        bool open(int tool) const { return tool == 0 ? shot->windowCount() == 1 : postil->postilWindow() != nullptr; }
        bool act(int tool, const QString &action, const QRect &r, const QString &path)
        {
            const int x1 = r.left(), x2 = r.left() + r.width(), y1 = r.top(), y2 = r.top() + r.height();
            if (tool == 0) {
                if (action == "distribute") return shotPage.distribute(x1, x2, y1, y2, path);
                if (action == "responder") return shotPage.responder(x1, x2, y1, y2);
                if (action == "vote") return shotPage.vote(x1, x2, y1, y2);
                if (action == "trueOrFalse") return shotPage.trueOfFalse(x1, x2, y1, y2);
                return shotPage.save(x1, x2, y1, y2, path);
            }
            if (action == "distribute") return postilPage.distribute(x1, x2, y1, y2, path);
            if (action == "responder") return postilPage.responder(x1, x2, y1, y2);
            if (action == "vote") return postilPage.vote(x1, x2, y1, y2);
            if (action == "trueOrFalse") return postilPage.trueOfFalse(x1, x2, y1, y2);
            return postilPage.save(x1, x2, y1, y2, path);
        }
    };

private slots:
    void initTestCase() { m_store = std::make_unique<TestStore>(QList<BaseDBModel *>()); }
    void init() { m_store->empty(); }

    void handOver_data()
    {
        QTest::addColumn<int>("tool"); // 0 screenshot page, 1 annotation
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QString>("folder"); // of the distributed file: "ok" or "missing"
        QTest::addColumn<QStringList>("calls"); // with <file> for the written picture
        QTest::addColumn<int>("notices");
        for (int tool : {0, 1}) {
            const QByteArray t = tool == 0 ? "screenshot " : "annotation ";
            const QRect good(10, 20, 100, 30);
            QTest::newRow(t + "distribute enters") << tool << "distribute" << true << false << good << "ok"
                                                   << QStringList{"enter 1", "fileAppend <file>"} << 0;
            QTest::newRow(t + "distribute while shown") << tool << "distribute" << true << true << good << "ok"
                                                        << QStringList{"fileAppend <file>"} << 0;
            QTest::newRow(t + "distribute, save fails") << tool << "distribute" << true << false << good << "missing"
                                                        << QStringList{} << 1;
            QTest::newRow(t + "distribute, too small") << tool << "distribute" << true << false << QRect(10, 20, 9, 30)
                                                       << "ok" << QStringList{} << 1;
            // Without a class nothing is handed on, and the user is told so.
            QTest::newRow(t + "no session") << tool << "distribute" << false << false << good << "ok"
                                            << QStringList{} << 1;
            QTest::newRow(t + "responder") << tool << "responder" << true << false << good << "ok"
                                           << QStringList{"responder <file>"} << 0;
            QTest::newRow(t + "vote") << tool << "vote" << true << false << good << "ok"
                                      << QStringList{"vote <file>"} << 0;
            QTest::newRow(t + "trueOrFalse") << tool << "trueOrFalse" << true << false << good << "ok"
                                             << QStringList{"trueOrFalse <file>"} << 0;
            QTest::newRow(t + "vote, empty region") << tool << "vote" << true << false << QRect(10, 20, 0, 0) << "ok"
                                                    << QStringList{} << 1;
            QTest::newRow(t + "responder without session") << tool << "responder" << false << false << good << "ok"
                                                           << QStringList{} << 1;
        }
    }
    void handOver()
    {
        QFETCH(int, tool);
        QFETCH(QString, action);
        QFETCH(bool, session);
        QFETCH(bool, shown);
        QFETCH(QRect, region);
        QFETCH(QString, folder);
        QFETCH(QStringList, calls);
        QFETCH(int, notices);
        Rig rig(windowFile(m_dir, QStringLiteral("Win")));
        rig.activities.running = session;
        rig.activities.distributionShown = shown;
        QSignalSpy told(&rig.notice, &Notice_Floating::notify);
        QTemporaryDir out;
        const QString path = (folder == "ok" ? out.path() : out.filePath(QStringLiteral("missing")))
                             + QStringLiteral("/picture.png");
        const bool done = rig.act(tool, action, region, QStringLiteral("file://") + path);

        QCOMPARE(done, !calls.isEmpty());
        QCOMPARE(told.count(), notices);
        QCOMPARE(rig.open(tool), !done); // the window closes only when the picture went on
        QCOMPARE(rig.activities.calls.size(), calls.size());
        for (int i = 0; i < calls.size(); ++i) {
            const QString call = rig.activities.calls[i];
            QVERIFY2(call.startsWith(calls[i].section(' ', 0, 0)), qPrintable(call));
            if (!calls[i].contains("<file>"))
                continue;
            const QString file = call.section(' ', 1);
            const QImage written(file);
            QCOMPARE(written.size(), region.size());
            QVERIFY(countColour(written, QRect(10, 9, 60, 2), Qt::red) >= 100); // the stroke at y 30
            if (action != "distribute") {
                const QString prefix = tool == 0 ? "ScreenShot_" : "Postil_";
                QCOMPARE(QFileInfo(file).path(), StorageGlobal::instance().collectContent()->activityPicturesDir());
                QVERIFY(QFileInfo(file).fileName().startsWith(prefix));
            }
        }
        if (calls.isEmpty())
            QVERIFY(!QFileInfo::exists(path));
    }

    // Two activity pictures in the same millisecond get two files.
    void activityPicturesNeverShareAName()
    {
        Rig rig(windowFile(m_dir, QStringLiteral("Win")));
        rig.activities.running = true;
        for (int i = 0; i < 3; ++i) {
            rig.shot->closeAllWindows();
            rig.shot->display();
            rig.shotPage.componentLoad();
            QVERIFY(rig.shotPage.vote(10, 110, 20, 50));
        }
        QStringList files;
        for (const QString &call : rig.activities.calls)
            files << call.section(' ', 1);
        files.removeDuplicates();
        QCOMPARE(files.size(), 3);
    }

    // A user colour edited in a tool is stored in its own section under the key of its place
    // (pen 1-3, border 4-6, fill 7-9); an index outside 1-3 is ignored.
    void userColours()
    {
        Rig rig(windowFile(m_dir, QStringLiteral("Win")));
        rig.shotPage.penColorEdited(QStringLiteral("#112233"), 2);
        rig.shotPage.borderColorEdited(QStringLiteral("#445566"), 1);
        rig.shotPage.fillColorEdited(QStringLiteral("#778899"), 3);
        rig.shotPage.penColorEdited(QStringLiteral("#000000"), 4);
        rig.postil->penColorEdited(QStringLiteral("#abcdef"), 2);
        rig.postil->fillColorEdited(QStringLiteral("#fedcba"), 0);
        QSettings stored(TestStore::settingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value("ScreenShot/PenCustomColor2").toString(), QStringLiteral("#112233"));
        QCOMPARE(stored.value("ScreenShot/ShapeBorderCustomColor1").toString(), QStringLiteral("#445566"));
        QCOMPARE(stored.value("ScreenShot/ShapeFillCustomColor3").toString(), QStringLiteral("#778899"));
        QCOMPARE(stored.value("Postil/PenCustomColor2").toString(), QStringLiteral("#abcdef"));
        stored.beginGroup(QStringLiteral("ScreenShot"));
        QCOMPARE(stored.childKeys().size(), 3);
        stored.endGroup();
        stored.beginGroup(QStringLiteral("Postil"));
        QCOMPARE(stored.childKeys().size(), 1);
    }

    // The annotation window keeps its drawing over a close; two snips leave one picture.
    void annotationKeepsInkAndOneSnip()
    {
        Rig rig(windowFile(m_dir, QStringLiteral("Win")));
        rig.postil->snipEnter();
        QCOMPARE(rig.postils->count(), 1);
        QVERIFY(rig.postils->contains(rig.postil->imageKey()));
        rig.postil->postilWindow()->close();
        QCOMPARE(rig.postils->count(), 0);
        QCOMPARE(rig.postil->imageKey(), 0);
        QVERIFY(!rig.postil->started());
        rig.postil->display();
        QCOMPARE(rig.postil->ink()->layerCount(), 1);
        QCOMPARE(rig.postil->ink()->layers().first()->graphics().size(), 1);
    }
};

QTEST_MAIN(tst_ScreenToolHandover)
#include "tst_ScreenToolHandover.moc"
