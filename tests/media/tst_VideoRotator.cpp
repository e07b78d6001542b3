#include "media/camera/CameraPhoto.h"
#include "media/camera/CameraRotator.h"
#include "media/camera/VideoRotator.h"
#include "media/capture/PixelConverter.h"

#include "PictureCompare.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavutil/pixfmt.h>
}

// Turns and mirrors against the ffmpeg program's own transpose and flip filters on the same picture,
// and photos of frames that decode as files.
class tst_VideoRotator : public QObject
{
    Q_OBJECT

    // A picture with no symmetry: every turn or mirror of it differs from every other.
    static QByteArray picture(int width, int height, int format)
    {
        QByteArray data(PixelConverter::pictureSize(width, height, format), 0);
        auto *p = reinterpret_cast<unsigned char *>(data.data());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p[y * width + x] = uchar((x * 7 + y * 3 + (x * y) / 5) & 0xFF);
        for (int i = width * height; i < data.size(); ++i)
            p[i] = uchar(40 + (i * 13) % 170);
        return data;
    }

    static QString formatName(int format) { return format == AV_PIX_FMT_NV12 ? "nv12" : "yuv420p"; }

    static QByteArray ffmpegFiltered(const QByteArray &source, int width, int height, int format, const QString &filters)
    {
        const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
        return PictureCompare::ffmpegRaw({"-f", "rawvideo", "-pix_fmt", formatName(format), "-s", size, "-i", "-",
                                          "-vf", filters, "-f", "rawvideo", "-pix_fmt", formatName(format), "-"},
                                         source);
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("needs the ffmpeg program (scripts/packages.txt)");
    }

    void turnsLikeFfmpeg_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QSize>("output");
        QTest::newRow("I420 type 1, quarter turn clockwise") << int(AV_PIX_FMT_YUV420P) << 1 << "transpose=1" << QSize(48, 64);
        QTest::newRow("I420 type 2, half turn") << int(AV_PIX_FMT_YUV420P) << 2 << "transpose=1,transpose=1" << QSize(64, 48);
        QTest::newRow("I420 type 3, quarter turn back") << int(AV_PIX_FMT_YUV420P) << 3 << "transpose=2" << QSize(48, 64);
        QTest::newRow("I420 type 4, mirror") << int(AV_PIX_FMT_YUV420P) << 4 << "hflip" << QSize(64, 48);
        QTest::newRow("I420 type 5, upside down") << int(AV_PIX_FMT_YUV420P) << 5 << "vflip" << QSize(64, 48);
        QTest::newRow("NV12 type 1") << int(AV_PIX_FMT_NV12) << 1 << "transpose=1" << QSize(48, 64);
        QTest::newRow("NV12 type 4") << int(AV_PIX_FMT_NV12) << 4 << "hflip" << QSize(64, 48);
    }
    void turnsLikeFfmpeg()
    {
        QFETCH(int, format);
        QFETCH(int, type);
        QFETCH(QString, filters);
        QFETCH(QSize, output);
        const QByteArray source = picture(64, 48, format);
        VideoRotator rotator;
        QVERIFY(rotator.open(64, 48, format, type));
        QCOMPARE(QSize(rotator.outputWidth(), rotator.outputHeight()), output);
        // In place, as the encoder does it; twice, so the graph is shown to be reusable.
        QByteArray turned = source;
        for (int round = 0; round < 2; ++round) {
            turned = source;
            QVERIFY(rotator.rotate(reinterpret_cast<const uchar *>(turned.constData()),
                                   reinterpret_cast<uchar *>(turned.data())));
        }
        const QByteArray expected = ffmpegFiltered(source, 64, 48, format, filters);
        QCOMPARE(expected.size(), turned.size());
        QVERIFY(turned == expected);
    }

    void typeZeroIsNothingToDo()
    {
        VideoRotator rotator;
        QVERIFY(!rotator.open(640, 480, AV_PIX_FMT_YUV420P, 0));
        QByteArray data = picture(640, 480, AV_PIX_FMT_YUV420P);
        const QByteArray before = data;
        QVERIFY(rotator.rotate(reinterpret_cast<const uchar *>(data.constData()), reinterpret_cast<uchar *>(data.data())));
        QVERIFY(data == before);
        QVERIFY(!rotator.open(640, 480, AV_PIX_FMT_RGB24, 1));
    }

    void cameraRotatorTurnsThenMirrors_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("flip");
        QTest::addColumn<QString>("filters");
        QTest::newRow("mirror only (every camera frame)") << 0 << 4 << "hflip";
        QTest::newRow("quarter turn, then mirror") << 1 << 4 << "transpose=1,hflip";
        QTest::newRow("turn back, then upside down") << 3 << 5 << "transpose=2,vflip";
        QTest::newRow("half turn alone") << 2 << 0 << "hflip,vflip";
    }
    void cameraRotatorTurnsThenMirrors()
    {
        QFETCH(int, rotation);
        QFETCH(int, flip);
        QFETCH(QString, filters);
        const QByteArray source = picture(64, 48, AV_PIX_FMT_YUV420P);
        CameraRotator rotator;
        QVERIFY(rotator.open(64, 48, AV_PIX_FMT_YUV420P, rotation, flip));
        QByteArray out(source.size(), 0);
        QVERIFY(rotator.rotate(reinterpret_cast<const uchar *>(source.constData()), reinterpret_cast<uchar *>(out.data())));
        QVERIFY(out == ffmpegFiltered(source, 64, 48, AV_PIX_FMT_YUV420P, filters));
    }

    void cameraRotatorRefusesNothingOrNonsense()
    {
        CameraRotator rotator;
        QVERIFY(!rotator.open(64, 48, AV_PIX_FMT_YUV420P, 0, 0));
        QVERIFY(!rotator.open(64, 48, AV_PIX_FMT_YUV420P, 4, 0));
        QVERIFY(!rotator.open(64, 48, AV_PIX_FMT_YUV420P, 0, 1));
        // Unopened it hands the picture on unchanged.
        QByteArray data = picture(64, 48, AV_PIX_FMT_YUV420P);
        const QByteArray before = data;
        QVERIFY(rotator.rotate(reinterpret_cast<const uchar *>(data.constData()), reinterpret_cast<uchar *>(data.data())));
        QVERIFY(data == before);
    }

    void photoOfATurnedFrameDecodes_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QSize>("size");
        QTest::newRow("as it is") << 0 << "null" << QSize(320, 240);
        QTest::newRow("quarter turn") << 1 << "transpose=1" << QSize(240, 320);
    }
    void photoOfATurnedFrameDecodes()
    {
        QFETCH(int, rotation);
        QFETCH(QString, filters);
        QFETCH(QSize, size);
        // A camera-like frame from ffmpeg's test picture, and ffmpeg's own RGB of it as the reference.
        const QByteArray frame = PictureCompare::ffmpegRaw(
            {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=1", "-frames:v", "1", "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"});
        QCOMPARE(frame.size(), 320 * 240 * 3 / 2);
        const QByteArray expected = PictureCompare::ffmpegRaw(
            {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "320x240", "-i", "-", "-vf", filters + ",format=rgb24",
             "-sws_flags", "bicubic+accurate_rnd+full_chroma_int", "-f", "rawvideo", "-"},
            frame);
        QCOMPARE(expected.size(), 320 * 240 * 3);

        QByteArray rgb(320 * 240 * 3, 0);
        const QImage image = cameraFrameToImage(reinterpret_cast<const uchar *>(frame.constData()),
                                                reinterpret_cast<uchar *>(rgb.data()), 320, 240, rotation,
                                                AV_PIX_FMT_YUV420P);
        QCOMPARE(image.size(), size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("camera_photo.jpg"));
        QVERIFY(image.save(path, "JPG", 90));

        QImageReader reader(path);
        QCOMPARE(QString::fromLatin1(reader.format()), QStringLiteral("jpeg"));
        const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB888);
        QCOMPARE(decoded.size(), size);
        QByteArray decodedBytes;
        for (int y = 0; y < decoded.height(); ++y)
            decodedBytes.append(reinterpret_cast<const char *>(decoded.constScanLine(y)), decoded.width() * 3);
        const double db = PictureCompare::psnr(decodedBytes, expected);
        qInfo("photo against ffmpeg's RGB: %.1f dB", db);
        QVERIFY2(db > 28, qPrintable(QString::number(db)));
    }
};

QTEST_GUILESS_MAIN(tst_VideoRotator)
#include "tst_VideoRotator.moc"
