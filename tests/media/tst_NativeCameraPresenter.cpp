#include "core/ConfigHelper.h"
#include "core/StorageGlobal.h"
#include "media/camera/NativeCameraPresenter.h"
#include "media/codec/RawVideoFrame.h"
#include "media/device/CameraDevice_Model.h"
#include "media/device/CameraDevice_Provider.h"
#include "media/device/ICameraDeviceWatcher.h"

#include "PictureCompare.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Counts the lists it is told and keeps the names and modes of the last one.
class NativeCameraPresenterListWatcher : public ICameraDeviceWatcher
{
public:
    void onCameraListChanged(const QList<CameraDevice_Model *> &cameras) override
    {
        ++calls;
        last.clear();
        for (const CameraDevice_Model *m : cameras)
            last.append(QStringLiteral("%1 %2x%3 %4-%5")
                            .arg(m->name()).arg(m->width()).arg(m->height()).arg(m->minFrameRate()).arg(m->maxFrameRate()));
    }
    int calls = 0;
    QStringList last;
};

const char *const TestSources = "Test camera=testsrc=size=320x240:rate=15"
                                "|Odd size=testsrc=size=1278x721:rate=1/2"
                                "|Broken=no_such_source";

} // namespace

Q_DECLARE_METATYPE(QVector<CameraMode>)

// The camera list and the presenter on ffmpeg test pictures offered as cameras by the setting, the
// way a camera of the system is read: the presented frames are checked against the ffmpeg program's
// own rendering of the same pictures (and against their mirror, which they must not be).
class tst_NativeCameraPresenter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<CameraDevice_Provider> m_provider;

    // Refreshes the provider and waits for the list it publishes.
    void refresh()
    {
        QSignalSpy done(m_provider.get(), &DeviceListProvider::runningChanged);
        m_provider->beginRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(!m_provider->running(), 20000);
    }

    static std::unique_ptr<RawVideoFrame> nextFrame(NativeCameraPresenter &presenter)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            if (auto frame = presenter.takeFrame())
                return frame;
            QTest::qWait(2);
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("needs the ffmpeg program (scripts/packages.txt)");
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", m_home->path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
        QVERIFY(StorageGlobal::instance().initRoot(QStringLiteral("VorelindKestranelData"), false));
        QVERIFY(ConfigHelper::of<ConfigHelper::CameraInfoTypes>()->write(ConfigHelper::CameraInfoTypes::TestSources,
                                                                          QString::fromLatin1(TestSources)));
        m_provider = std::make_unique<CameraDevice_Provider>();
        refresh();
        QVERIFY(m_provider->inited());
    }

    void cleanupTestCase() { m_provider.reset(); }

    void choosesTheFastestThenTheLargestMode_data()
    {
        QTest::addColumn<QVector<CameraMode>>("modes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("maxRate");
        QTest::newRow("640x480, 1280x720 at 30, 1920x1080 at 15")
            << QVector<CameraMode>{{640, 480, 30, 30}, {1280, 720, 30, 30}, {1920, 1080, 15, 15}} << QSize(1280, 720) << 30.0;
        QTest::newRow("larger in one dimension only does not replace")
            << QVector<CameraMode>{{640, 480, 30, 30}, {1280, 480, 30, 30}} << QSize(640, 480) << 30.0;
        QTest::newRow("a higher rate replaces whatever its size")
            << QVector<CameraMode>{{1920, 1080, 30, 30}, {320, 240, 5, 60}} << QSize(320, 240) << 60.0;
        QTest::newRow("same top rate, other range: kept")
            << QVector<CameraMode>{{640, 480, 30, 30}, {1280, 720, 15, 30}} << QSize(640, 480) << 30.0;
        QTest::newRow("no positive rate: none") << QVector<CameraMode>{{640, 480, 0, 30}} << QSize(0, 0) << 0.0;
    }
    void choosesTheFastestThenTheLargestMode()
    {
        QFETCH(QVector<CameraMode>, modes);
        QFETCH(QSize, size);
        QFETCH(double, maxRate);
        const CameraMode chosen = CameraDevice_Provider::chooseMode(modes);
        QCOMPARE(QSize(chosen.width, chosen.height), size);
        QCOMPARE(chosen.maxFrameRate, maxRate);
    }

    void listsTheTestSourcesThatOpen()
    {
        QCOMPARE(CameraDevice_Provider::parseTestSources(QStringLiteral("A=x=1| bad |=y|B = z ")).size(), 2);
        NativeCameraPresenterListWatcher watcher;
        m_provider->bindWatcher(&watcher);
        m_provider->bindWatcher(&watcher); // the camera list tells a watcher on every bind
        QCOMPARE(watcher.calls, 2);
        // Cameras of the system (none on a test machine) come first; the broken source is left out.
        const QStringList tests = watcher.last.mid(watcher.last.size() - 2);
        QCOMPARE(tests, (QStringList{"Test camera 320x240 15-15", "Odd size 1278x721 0.5-0.5"}));
        refresh();
        QCOMPARE(watcher.calls, 3);
        m_provider->unbindWatcher(&watcher);
    }

    void endRefreshDropsTheRunningList()
    {
        NativeCameraPresenterListWatcher watcher;
        m_provider->bindWatcher(&watcher);
        QSignalSpy running(m_provider.get(), &DeviceListProvider::runningChanged);
        m_provider->endRefresh(); // nothing runs: nothing happens
        QCOMPARE(running.count(), 0);
        m_provider->beginRefresh();
        m_provider->endRefresh();
        QVERIFY(!m_provider->running());
        QTRY_COMPARE(watcher.calls, 2);
        QVERIFY(watcher.last.isEmpty());
        refresh(); // a new refresh after it lists again
        QVERIFY(!watcher.last.isEmpty());
        m_provider->unbindWatcher(&watcher);
    }

    // The pictures as the camera sees them, never mirrored: a page of text held under the camera
    // reads left to right on every end that shows or sends them.
    void presentsTheCamerasOwnPictures()
    {
        NativeCameraPresenter presenter;
        presenter.binding(m_provider.get());
        QVERIFY(presenter.cameraCount() >= 2);
        presenter.setCameraIndex(presenter.cameraCount() - 2);
        QVERIFY(presenter.start(true));
        QVERIFY(presenter.started());
        QCOMPARE(presenter.videoWidth(), 320);
        QCOMPARE(presenter.videoHeight(), 240);

        const int count = 5;
        const QStringList source{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=15", "-frames:v", QString::number(count)};
        const QStringList raw{"-pix_fmt", "yuv420p", "-f", "rawvideo", "-"};
        const QByteArray reference = PictureCompare::ffmpegRaw(source + raw);
        const QByteArray mirrored = PictureCompare::ffmpegRaw(source + QStringList{"-vf", "hflip"} + raw);
        const int frameBytes = 320 * 240 * 3 / 2;
        QCOMPARE(reference.size(), frameBytes * count);
        QCOMPARE(mirrored.size(), frameBytes * count);
        double lastPts = -1;
        for (int i = 0; i < count; ++i) {
            const std::unique_ptr<RawVideoFrame> frame = nextFrame(presenter);
            QVERIFY(frame);
            QCOMPARE(frame->width, 320);
            QCOMPARE(frame->height, 240);
            QCOMPARE(frame->size, frameBytes);
            QVERIFY(frame->pts >= lastPts);
            lastPts = frame->pts;
            const auto at = [&](const QByteArray &pictures) {
                return reinterpret_cast<const uchar *>(pictures.constData()) + qint64(i) * frameBytes;
            };
            const double own = PictureCompare::psnr(frame->data, at(reference), frameBytes);
            const double mirror = PictureCompare::psnr(frame->data, at(mirrored), frameBytes);
            qInfo("frame %d against ffmpeg's picture: %.1f dB, against its mirror: %.1f dB", i, own, mirror);
            QVERIFY2(own > 40, qPrintable(QString::number(own)));
            QVERIFY2(mirror < 25, qPrintable(QString::number(mirror)));
        }
        presenter.stop();
        QVERIFY(!presenter.started());
        QVERIFY(!presenter.takeFrame());
        presenter.unbinding();
    }

    void sizeAndRateOfTheCamera_data()
    {
        QTest::addColumn<bool>("align");
        QTest::addColumn<QSize>("size");
        QTest::newRow("aligned: width to a multiple of 4, height even") << true << QSize(1276, 720);
        QTest::newRow("as the camera gives it") << false << QSize(1278, 721);
    }
    void sizeAndRateOfTheCamera()
    {
        QFETCH(bool, align);
        QFETCH(QSize, size);
        NativeCameraPresenter presenter;
        presenter.binding(m_provider.get());
        presenter.setCameraIndex(presenter.cameraCount() - 1);
        QVERIFY(presenter.start(align));
        QCOMPARE(QSize(presenter.videoWidth(), presenter.videoHeight()), size);
        QCOMPARE(presenter.frameRate(), 1); // half a frame a second is read once a second
        const std::unique_ptr<RawVideoFrame> frame = nextFrame(presenter);
        QVERIFY(frame);
        QCOMPARE(QSize(frame->width, frame->height), size);
        // An odd height still gets whole chroma rows: (w/2) x ((h+1)/2) each.
        QCOMPARE(frame->size, size.width() * size.height() + 2 * (size.width() / 2) * ((size.height() + 1) / 2));
    }

    void aCameraThatDoesNotOpenIsNotStarted()
    {
        NativeCameraPresenter presenter;
        CameraDevice_Model broken;
        broken.setName(QStringLiteral("Unplugged"));
        broken.setInputFormat(QStringLiteral("video4linux2"));
        broken.setDevice(QStringLiteral("/dev/no-such-camera"));
        broken.setWidth(640);
        broken.setHeight(480);
        broken.setMaxFrameRate(30);
        presenter.onCameraListChanged({&broken});
        QSignalSpy failed(&presenter, &NativeCameraPresenter::cameraFailed);
        QSignalSpy started(&presenter, &NativeCameraPresenter::startedChanged);
        QVERIFY(!presenter.start(true));
        QVERIFY(!presenter.started());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Unplugged"));
        QCOMPARE(started.count(), 0);

        // An index past the list does nothing at all.
        presenter.setCameraIndex(1);
        QVERIFY(!presenter.start(true));
        QCOMPARE(failed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_NativeCameraPresenter)
#include "tst_NativeCameraPresenter.moc"
