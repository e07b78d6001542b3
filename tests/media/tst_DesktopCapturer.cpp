#include "media/capture/DesktopCapturer.h"
#include "platform/XcbScreenGrabber.h"

#include "PictureCompare.h"
#include "XRootPainter.h"

#include <QtTest>

#include <cmath>
#include <vector>

// Runs once per screen size (ctest registers one run per Xvfb screen); the capture of a painted
// root window is checked against a reference computed here from the same pattern.
class tst_DesktopCapturer : public QObject
{
    Q_OBJECT

    struct Rgb
    {
        double r, g, b;
    };

    // A smooth, colourful picture as a function of the place on the screen (0..1 each way): a
    // different wave in each channel, so that a swapped channel, a flipped axis or a wrong matrix
    // shows.
    static Rgb pattern(double u, double v)
    {
        const double pi = 3.14159265358979;
        return {128 + 90 * std::sin(2 * pi * 1.5 * u + 0.3),
                128 + 90 * std::sin(2 * pi * 1.2 * v + 1.1),
                128 + 80 * std::cos(2 * pi * (0.8 * u + 0.9 * v))};
    }

    static QImage patternImage(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const Rgb c = pattern((x + 0.5) / width, (y + 0.5) / height);
                row[x] = qRgb(int(std::lround(c.r)), int(std::lround(c.g)), int(std::lround(c.b)));
            }
        }
        return image;
    }

    // Studio-range BT.709 of the pattern at the output's pixel centres (chroma at each 2x2 block's).
    static QByteArray reference(int width, int height)
    {
        QByteArray out(width * height * 3 / 2, 0);
        auto *y = reinterpret_cast<unsigned char *>(out.data());
        unsigned char *u = y + width * height;
        unsigned char *v = u + width * height / 4;
        auto clip = [](double value) { return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 255.0))); };
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                const Rgb c = pattern((i + 0.5) / width, (j + 0.5) / height);
                y[j * width + i] = clip(0.182586 * c.r + 0.614231 * c.g + 0.062007 * c.b + 16);
            }
        for (int j = 0; j < height / 2; ++j)
            for (int i = 0; i < width / 2; ++i) {
                const Rgb c = pattern((2 * i + 1.0) / width, (2 * j + 1.0) / height);
                u[j * width / 2 + i] = clip(-0.100644 * c.r - 0.338572 * c.g + 0.439216 * c.b + 128);
                v[j * width / 2 + i] = clip(0.439216 * c.r - 0.398942 * c.g - 0.040274 * c.b + 128);
            }
        return out;
    }

    static double meanY(const QByteArray &frame, int width, const QRect &box)
    {
        double sum = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                sum += uchar(frame[y * width + x]);
        return sum / (box.width() * box.height());
    }

private slots:
    void sizeRule_data()
    {
        QTest::addColumn<QSize>("monitor");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QSize>("output");
        QTest::newRow("1920x1080 as it is") << QSize(1920, 1080) << 1.0f << QSize(1920, 1080);
        QTest::newRow("3840x2160 halved") << QSize(3840, 2160) << 2.0f << QSize(1920, 1080);
        QTest::newRow("2560x1440 falls just short") << QSize(2560, 1440) << 1.3333334f << QSize(1916, 1078);
        QTest::newRow("1366x768 width to a multiple of 4") << QSize(1366, 768) << 1.0f << QSize(1364, 768);
        QTest::newRow("3440x1440 bound by width") << QSize(3440, 1440) << 3440.0f / 1920.0f << QSize(1920, 802);
        QTest::newRow("small screen never enlarged") << QSize(800, 601) << 1.0f << QSize(800, 600);
    }
    void sizeRule()
    {
        QFETCH(QSize, monitor);
        QFETCH(float, scale);
        QFETCH(QSize, output);
        const float s = DesktopCapturer::scaleFor(monitor.width(), monitor.height(), 1920, 1080);
        QCOMPARE(s, scale);
        QCOMPARE(DesktopCapturer::outputSizeFor(monitor.width(), monitor.height(), s), output);
        QCOMPARE(DesktopCapturer::scaleFor(monitor.width(), monitor.height(), 0, 1080), 1.0f);
    }

    void blendsThePointerInsideThePicture()
    {
        // A 4x3 grey picture; a 2x2 pointer half over the top-left corner: one opaque white pixel,
        // one half-transparent premultiplied red, two transparent.
        std::vector<unsigned char> picture(4 * 3 * 4, 100);
        const quint32 pointer[4] = {0xFFFFFFFFu, 0x80800000u, 0x00000000u, 0xFFFFFFFFu};
        XcbScreenGrabber::blendCursor(picture.data(), 4, 3, 16, pointer, 2, 2, -1, -1);
        // Only the pointer's bottom-right pixel lands, on (0, 0).
        QCOMPARE(int(picture[0]), 255);
        QCOMPARE(int(picture[4]), 100);
        XcbScreenGrabber::blendCursor(picture.data(), 4, 3, 16, pointer, 2, 2, 2, 1);
        const unsigned char *half = &picture[(1 * 4 + 3) * 4];
        QCOMPARE(int(half[0]), 50);  // blue: 0 + 100 x 127/255
        QCOMPARE(int(half[2]), 178); // red: 128 + 100 x 127/255
        // Partly or wholly outside on the right and below: nothing is written out of bounds.
        XcbScreenGrabber::blendCursor(picture.data(), 4, 3, 16, pointer, 2, 2, 3, 2);
        XcbScreenGrabber::blendCursor(picture.data(), 4, 3, 16, pointer, 2, 2, 10, 10);
    }

    void noDisplayIsReported()
    {
        DesktopCapturer capturer([] { return std::make_unique<XcbScreenGrabber>(":9999"); });
        QVERIFY(!capturer.open(1920, 1080, true));
        QCOMPARE(capturer.width(), 0);
        std::vector<unsigned char> buffer(64);
        QVERIFY(!capturer.capture(buffer.data()));
    }

    void capturesThePaintedScreen()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under scripts/xvfb-display.sh)");
        XRootPainter painter;
        QVERIFY(painter.isReady());
        const int w = painter.width();
        const int h = painter.height();
        painter.paint(patternImage(w, h));

        DesktopCapturer capturer;
        QVERIFY(capturer.open(1920, 1080, true));
        QCOMPARE(capturer.monitorWidth(), w);
        QCOMPARE(capturer.monitorHeight(), h);
        const QSize expected = DesktopCapturer::outputSizeFor(w, h, DesktopCapturer::scaleFor(w, h, 1920, 1080));
        QCOMPARE(QSize(capturer.width(), capturer.height()), expected);
        QVERIFY(capturer.width() <= 1920 && capturer.height() <= 1080);

        capturer.setDrawCursor(false);
        QByteArray frame(capturer.width() * capturer.height() * 3 / 2, 0);
        QVERIFY(capturer.capture(reinterpret_cast<unsigned char *>(frame.data())));
        const QByteArray ref = reference(capturer.width(), capturer.height());
        const int lumaBytes = capturer.width() * capturer.height();
        const double lumaPsnr = PictureCompare::psnr(reinterpret_cast<const uchar *>(frame.constData()),
                                                     reinterpret_cast<const uchar *>(ref.constData()), lumaBytes);
        const double allPsnr = PictureCompare::psnr(frame, ref);
        qInfo("screen %dx%d -> %dx%d: PSNR Y %.1f dB, Y+U+V %.1f dB", w, h, capturer.width(), capturer.height(),
              lumaPsnr, allPsnr);
        QVERIFY2(lumaPsnr > 40, qPrintable(QString::number(lumaPsnr)));
        QVERIFY2(allPsnr > 40, qPrintable(QString::number(allPsnr)));
    }

    void drawsThePointer()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under scripts/xvfb-display.sh)");
        XRootPainter painter;
        QVERIFY(painter.isReady());
        QImage black(painter.width(), painter.height(), QImage::Format_RGB32);
        black.fill(Qt::black);
        painter.paint(black);
        painter.setSquarePointer(32);
        const QPoint at(painter.width() / 3, painter.height() / 2);
        painter.movePointer(at);

        DesktopCapturer capturer;
        QVERIFY(capturer.open(1920, 1080, true));
        const int w = capturer.width();
        QByteArray frame(w * capturer.height() * 3 / 2, 0);
        QVERIFY(capturer.capture(reinterpret_cast<unsigned char *>(frame.data())));
        const double s = capturer.scale();
        // Inside the square (away from its scaled edges) white, studio range; far from it black.
        const QRect inside(int(at.x() / s) + 4, int(at.y() / s) + 4, int(32 / s) - 8, int(32 / s) - 8);
        const QRect away(int(at.x() / s) + 80, int(at.y() / s) - 40, 16, 16);
        QVERIFY2(meanY(frame, w, inside) > 225, qPrintable(QString::number(meanY(frame, w, inside))));
        QVERIFY(meanY(frame, w, away) < 20);

        capturer.setDrawCursor(false);
        QVERIFY(capturer.capture(reinterpret_cast<unsigned char *>(frame.data())));
        QVERIFY(meanY(frame, w, inside) < 20);

        // A pointer hanging over the bottom-right corner is drawn as far as it is on the screen.
        capturer.setDrawCursor(true);
        painter.movePointer(QPoint(painter.width() - 8, painter.height() - 8));
        QVERIFY(capturer.capture(reinterpret_cast<unsigned char *>(frame.data())));
        QVERIFY(uchar(frame[(capturer.height() - 1) * w + w - 1]) > 200);
    }
};

QTEST_GUILESS_MAIN(tst_DesktopCapturer)
#include "tst_DesktopCapturer.moc"
