#include "app/AppQmlTypes.h"
#include "ShareCentralRig.h"
#include "ShellFixture.h"
#include "SolidPicture.h"

#include "QuickItems.h"

#include "classroom/central/roster/CameraDevice_VModel.h"
#include "classroom/central/roster/MonitorCamera_VModel.h"
#include "core/ConfigHelper.h"
#include "core/Notice_Floating.h"
#include "core/QmlSingleton.h"
#include "core/StorageGlobal.h"
#include "media/device/CameraDevice_Provider.h"
#include "net/link/SeatLinkWorker.h"
#include "net/udp/TransUdper.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/WireConst.h"
#include "share/central/CameraMasterModule.h"
#include "share/central/Camera_PageVModel.h"
#include "share/central/ShareCameraModule.h"
#include "share/seat/CameraSlaveModule.h"

#include <QAbstractVideoSurface>
#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include <dlfcn.h>

namespace {

constexpr quint16 CentralPort = 27497;

// The commands in a seat's direct box, as "code number [x y w h]".
QStringList directOf(CentralSeat_VModel *seat)
{
    QStringList found;
    while (BasicCommand *command = seat->direct().take()) {
        std::unique_ptr<BasicCommand> owned(command);
        if (auto *f = dynamic_cast<CameraFocusCommand *>(command))
            found << QStringLiteral("178 %1 %2 %3 %4 %5").arg(f->head.number).arg(f->x).arg(f->y).arg(f->width).arg(f->height);
        else if (command->head.type == WireConst::CameraFocusEnd)
            found << QStringLiteral("179 %1").arg(command->head.number);
    }
    return found;
}

// A colour far from the page's and the window's dark backgrounds: the picture is shown.
bool colourful(const QColor &c)
{
    return qMax(c.red(), qMax(c.green(), c.blue())) - qMin(c.red(), qMin(c.green(), c.blue())) > 60;
}

} // namespace

// The camera features as the teacher and the student reach them on a real X server: the teacher's
// window of a watched seat's camera (its picture, every control inside it, plain-text names, focus
// presses only while allowed), the seat's own camera view with its preview and focus, and the
// console's camera page (preview, photos, the photo folder, a failed save, sharing).
class tst_CameraPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;
    std::unique_ptr<ShareCentralRig> m_rig;
    std::unique_ptr<TransUdper> m_udper;
    std::unique_ptr<CameraMasterModule> m_module;
    std::unique_ptr<ShareCameraModule> m_share;
    std::unique_ptr<CameraDevice_Provider> m_cameras;

    CentralSeat_VModel *seat(int column) const { return m_rig->roster.seatAt(1, column); }

    static void click(QQuickWindow *window, QQuickItem *item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    static QQuickItem *item(QQuickWindow *window, const char *name)
    {
        return findItem(window->contentItem(), QLatin1String(name));
    }
    // Every control inside the window and none under another (a button cut off by its neighbour).
    static void fits(QQuickWindow *window, const QStringList &names)
    {
        const QRectF inside(0, 0, window->width(), window->height());
        QList<QRectF> placed;
        for (const QString &name : names) {
            QQuickItem *control = findItem(window->contentItem(), name);
            QVERIFY2(control && control->isVisible(), qPrintable(name));
            const QRectF rect = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
            QVERIFY2(inside.contains(rect), qPrintable(name));
            for (int i = 0; i < placed.size(); ++i)
                QVERIFY2(!placed[i].intersects(rect), qPrintable(name + QStringLiteral(" over ") + names[i]));
            placed << rect;
        }
    }
    static QQuickWindow *cameraWindowOf(CentralSeat_VModel *seat)
    {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            auto *quick = qobject_cast<QQuickWindow *>(w);
            if (quick && quick->objectName() == QLatin1String("monitorCameraWindow") && quick->isVisible()
                && quick->property("seat").value<QObject *>() == seat)
                return quick;
        }
        return nullptr;
    }
    static void reportCameras(MonitorCamera_VModel *tile, const QStringList &names)
    {
        tile->clearCameras();
        for (int i = 0; i < names.size(); ++i) {
            auto *row = new CameraDevice_VModel;
            row->setName(names[i]);
            row->setPosition(2 - i);
            row->setRank(i);
            row->updateDisplayName(tile->cameraMonitorIndex());
            tile->appendCamera(row);
        }
        emit tile->camerasChanged();
        tile->setCameraQueryCompleted(true);
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("needs the ffmpeg program (scripts/packages.txt)");
        m_shell = std::make_unique<ShellFixture>();
        registerAppQmlTypes();
        m_rig = std::make_unique<ShareCentralRig>(3);
        for (CentralSeat_VModel *tile : m_rig->tiles) {
            tile->state().open();
            tile->direct().open(1);
            tile->setName(QStringLiteral("Seat %1").arg(tile->column()));
            tile->setOnline(true);
        }
        QVERIFY(ConfigHelper::of<ConfigHelper::CameraInfoTypes>()->write(
            ConfigHelper::CameraInfoTypes::TestSources,
            QStringLiteral("Front <i>cam</i>@front=testsrc=size=320x240:rate=15|Back@back=testsrc2=size=176x144:rate=15")));
        m_udper = std::make_unique<TransUdper>(true);
        m_udper->setWatchAdapters(false);
        m_udper->start(QStringLiteral("236.18.17.16"), QStringLiteral("0.0.0.0"), CentralPort, 0, true);
        QTRY_VERIFY(m_udper->unicastPort() != 0);
        m_module = std::make_unique<CameraMasterModule>(
            QStringLiteral("qrc:///CentralControl/Vorelindion/MonitorCamera_View.qml"), &m_rig->seatHost,
            &m_rig->files, m_udper.get(), &m_rig->roster);
        m_module->setEngine(m_shell->engine.get());
        m_share = std::make_unique<ShareCameraModule>(&m_rig->seatHost, &m_rig->files, &m_rig->roster);
        m_share->setMulticastIp(QStringLiteral("127.0.0.1"));
        m_cameras = std::make_unique<CameraDevice_Provider>();
        registerQmlSingleton("CameraMasterModule", m_module.get());
        registerQmlSingleton("MemberPart", &m_rig->roster);
        registerQmlSingleton("ShareCameraModule", m_share.get());
        registerQmlSingleton("CameraDevice_Provider", m_cameras.get());
        QVERIFY(m_rig->startSession());
    }
    void cleanupTestCase()
    {
        if (m_module)
            m_module->stop();
        m_module.reset();
        m_share.reset();
        m_cameras.reset();
        if (m_udper)
            m_udper->stop();
        m_udper.reset();
        m_rig.reset();
        m_shell.reset();
    }

    // The window of a watched seat's camera: the picture, the controls inside the window, the
    // names as plain text, focus presses sent only while "允许对焦" is on, "关闭" ends the watch.
    void teacherCameraWindow()
    {
        reportCameras(seat(1)->monitorCamera(), {QStringLiteral("<b>Front</b>"), QStringLiteral("Back")});
        QCOMPARE(m_module->start(1, 1), QString());
        QQuickWindow *window = nullptr;
        QTRY_VERIFY((window = cameraWindowOf(seat(1))) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        fits(window, {"monitorListButton", "cameraChooser", "queryButton", "focusButton", "shareButton",
                      "chooseShareButton", "closeButton", "cameraOutput"});
        QCOMPARE(item(window, "cameraChooser")->property("displayText").toString(), QStringLiteral("<b>Front</b> (正面) 监控中"));

        MonitorCamera_VModel *tile = seat(1)->monitorCamera();
        const QByteArray picture = solidPicture(320, 240, 81, 90, 240);
        QObject *render = window->findChild<QObject *>(QStringLiteral("cameraRender"));
        QVERIFY(render);
        QVERIFY(QTest::qWaitFor([&] {
            tile->present(320, 240, picture);
            return render->property("isRendered").toBool();
        }, 5000));
        QQuickItem *output = item(window, "cameraOutput");
        const QPointF middle = output->mapToScene(QPointF(output->width() / 2, output->height() / 2));
        QTRY_VERIFY2(window->grabWindow().pixelColor(middle.toPoint()).red() > 180, "the seat's red picture");

        directOf(seat(1));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
        QVERIFY(directOf(seat(1)).isEmpty());
        click(window, item(window, "focusButton"));
        QVERIFY(tile->focusable());
        QCOMPARE(item(window, "focusButton")->property("text").toString(), QStringLiteral("禁止对焦"));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
        const QStringList sent = directOf(seat(1));
        const int run = tile->runNumber();
        QCOMPARE(sent.size(), 2);
        // The middle of the picture: a square of 32 pixels around (160, 120), give or take a pixel.
        const QStringList focus = sent[0].split(' ');
        QCOMPARE(focus.mid(0, 2), (QStringList{"178", QString::number(run)}));
        QVERIFY2(qAbs(focus[2].toInt() - 144) <= 2 && qAbs(focus[3].toInt() - 104) <= 2, qPrintable(sent[0]));
        QCOMPARE(focus.mid(4), (QStringList{"32", "32"}));
        QCOMPARE(sent[1], QStringLiteral("179 %1").arg(run));
        QTRY_VERIFY(item(window, "focusArea")->isVisible());

        // A seat that went away: the last picture stays, marked.
        QQuickItem *gone = item(window, "cameraOffline");
        QVERIFY(gone && !gone->isVisible());
        seat(1)->setOnline(false);
        QTRY_VERIFY(gone->isVisible());
        QVERIFY(showsText(window->contentItem(), QStringLiteral("学生已离线")));
        seat(1)->setOnline(true);
        QTRY_VERIFY(!gone->isVisible());

        click(window, item(window, "closeButton"));
        QTRY_VERIFY(!cameraWindowOf(seat(1)));
        QVERIFY(!m_module->started());
        QCOMPARE(m_rig->seatHost.vorelindKind(), 0);
    }

    // The seat's own view: its cameras with their sides and the watched one marked, the preview of
    // the opened camera, and the seat user's focus press.
    void seatCameraView()
    {
        SeatLinkWorker link((1u << 16) | 6u, 0);
        link.outbox().open();
        CameraSlaveModule module(&link);
        module.reset(QStringLiteral("127.0.0.1"));
        QStringList warnings;
        auto view = showPage(QStringLiteral("qrc:///Coop/CoopTop/CameraMonitor_View.qml"), QSize(640, 420), &warnings);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->rootObject()->setProperty("module", QVariant::fromValue(static_cast<QObject *>(&module)));

        CameraStateCommand start;
        start.head.type = WireConst::CameraState;
        start.head.number = 3;
        start.state = 1;
        start.port = 1022;
        start.bitrateFactor = 1.5f;
        module.changeState(&start);
        QTRY_VERIFY_WITH_TIMEOUT(module.started(), 20000);
        QObject *render = view->rootObject()->findChild<QObject *>(QStringLiteral("cameraPreviewRender"));
        QVERIFY(render);
        QTRY_VERIFY_WITH_TIMEOUT(render->property("isRendered").toBool(), 10000);
        QQuickItem *preview = findItem(view->rootObject(), QStringLiteral("cameraPreview"));
        const QPointF middle = preview->mapToScene(QPointF(preview->width() / 2, preview->height() / 2));
        QTRY_VERIFY(colourful(view->grabWindow().pixelColor(preview->mapToScene(QPointF(preview->width() * 0.3, preview->height() * 0.3)).toPoint())));
        fits(view.get(), {"cameraListButton", "cameraPreview"});

        QVariant text;
        QMetaObject::invokeMethod(view->rootObject(), "cameraText", Q_RETURN_ARG(QVariant, text),
                                  Q_ARG(QVariant, module.cameras().value(0)), Q_ARG(QVariant, 0));
        QCOMPARE(text.toString(), QStringLiteral("Front <i>cam</i> (正面) 监控中"));

        QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
        QCOMPARE(module.focusState(), int(CameraSlaveModule::SeatFocus));
        QCOMPARE(module.focusWidth(), 32);
        QVERIFY(qAbs(module.focusX() - 144) <= 2);
        QTRY_VERIFY(findItem(view->rootObject(), QStringLiteral("seatFocusArea"))->isVisible());
        QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
        QCOMPARE(module.focusState(), int(CameraSlaveModule::NoFocus));
        module.stop();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // The console's camera page: preview, a photo that decodes to the preview's size, a save that
    // fails (the photo folder is a file) with its notice and no name, the folder opened, and the
    // camera shared with the seats and back to the preview only.
    void consoleCameraPage()
    {
        QStringList warnings;
        QSignalSpy told(m_shell->noticeConsole.get(), &Notice_Floating::notify);
        auto view = showPage(QStringLiteral("qrc:///Video/Page/Camera_Page.qml"), QSize(1000, 640), &warnings);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_cameras->running() && m_cameras->inited(), 20000);
        fits(view.get(), {"cameraPageChooser", "previewButton", "presentButton", "photoFolderButton", "photoButton",
                          "stopButton", "cameraPagePicture"});
        auto *vmodel = view->rootObject()->findChild<Camera_PageVModel *>();
        QVERIFY(vmodel);
        QList<QUrl> opened;
        vmodel->setOpener([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        QTRY_COMPARE(findItem(view->rootObject(), QStringLiteral("cameraPageChooser"))->property("displayText").toString(),
                     QStringLiteral("Front <i>cam</i>"));

        const QString folder = StorageGlobal::instance().collectContent()->cameraPhotoDir();
        QDir(folder).removeRecursively();
        click(view.get(), findItem(view->rootObject(), QStringLiteral("photoFolderButton")));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
        QVERIFY(QFileInfo(folder).isDir()); // made when missing

        click(view.get(), findItem(view->rootObject(), QStringLiteral("previewButton")));
        QVERIFY(vmodel->started());
        QObject *render = view->rootObject()->findChild<QObject *>(QStringLiteral("cameraPageRender"));
        QTRY_VERIFY_WITH_TIMEOUT(render->property("isRendered").toBool(), 10000);
        QQuickItem *picture = findItem(view->rootObject(), QStringLiteral("cameraPagePicture"));
        QTRY_VERIFY(colourful(view->grabWindow().pixelColor(
            picture->mapToScene(QPointF(picture->width() * 0.3, picture->height() * 0.3)).toPoint())));

        told.clear();
        click(view.get(), findItem(view->rootObject(), QStringLiteral("photoButton")));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0][0].toString(), QStringLiteral("成功"));
        const QString name = vmodel->lastPhotoName();
        QCOMPARE(told[0][1].toString(), QStringLiteral("拍照成功:") + name);
        QVERIFY(QRegularExpression(QStringLiteral("^camera_\\d{4}(_\\d{2}){5}_\\d{3}\\.jpg$")).match(name).hasMatch());
        QImageReader reader(QDir(folder).filePath(name));
        QCOMPARE(reader.read().size(), QSize(320, 240));
        // Two photos at once get two names.
        const QString second = vmodel->takePhoto();
        QVERIFY(!second.isEmpty() && second != name);

        // The photo folder cannot be written (a file stands in its place).
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        told.clear();
        QCOMPARE(vmodel->takePhoto(), QString());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0][2].toInt(), int(Notice_Floating::Error));
        QVERIFY(!told[0][1].toString().contains(QStringLiteral("拍照成功")));
        QVERIFY(QFile::remove(folder));

        // Shared with the seats; "预览" ends only the sharing.
        told.clear();
        click(view.get(), findItem(view->rootObject(), QStringLiteral("presentButton")));
        QTRY_VERIFY2(m_share->started(), qPrintable(told.isEmpty() ? QString() : told[0][1].toString()));
        QCOMPARE(m_rig->seatHost.vorelindKind(), int(WireConst::KindScreenShare));
        QTRY_VERIFY(findItem(view->rootObject(), QStringLiteral("presentButton"))->property("highlighted").toBool());
        click(view.get(), findItem(view->rootObject(), QStringLiteral("previewButton")));
        QTRY_VERIFY(!m_share->started());
        QVERIFY(vmodel->started());
        QCOMPARE(m_rig->seatHost.vorelindKind(), 0);

        click(view.get(), findItem(view->rootObject(), QStringLiteral("stopButton")));
        QVERIFY(!vmodel->started());
        QVERIFY(!vmodel->nativeCamera()->started());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }
};

int main(int argc, char **argv)
{
    // The views draw through a VideoOutput, which needs the OpenGL scene graph of the X server.
    qunsetenv("QT_QUICK_BACKEND");
    for (const char *name : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(name, RTLD_NOW | RTLD_NODELETE);
    QApplication app(argc, argv);
    tst_CameraPages test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_CameraPages.moc"
