#include "media/capture/PixelConverter.h"

#include <QtTest>

#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

// The colour rule of every YUV picture the program makes: studio range, BT.709 from 1280 wide or
// over 576 high, BT.601 below; checked on flat colour fields against the standard's own values.
class tst_PixelConverter : public QObject
{
    Q_OBJECT

    // Y, U, V of one flat BGRA colour converted at this size.
    static QVector<int> yuvOf(int width, int height, QRgb colour)
    {
        std::vector<unsigned char> bgra(size_t(width * height * 4));
        for (size_t i = 0; i < bgra.size(); i += 4) {
            bgra[i] = uchar(qBlue(colour));
            bgra[i + 1] = uchar(qGreen(colour));
            bgra[i + 2] = uchar(qRed(colour));
            bgra[i + 3] = 255;
        }
        std::vector<unsigned char> yuv(size_t(width * height * 3 / 2));
        PixelConverter converter;
        if (!converter.open(width, height, width, height, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P))
            return {};
        converter.convert(bgra.data(), yuv.data());
        const int centre = (height / 2) * width + width / 2;
        const int chroma = (height / 4) * (width / 2) + width / 4;
        return {yuv[size_t(centre)], yuv[size_t(width * height + chroma)],
                yuv[size_t(width * height * 5 / 4 + chroma)]};
    }

private slots:
    void studioRangeMatrixBySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<QVector<int>>("yuv");
        // BT.601: red 81/90/240, green 145/54/34; BT.709: red 63/102/240, green 173/42/26.
        QTest::newRow("640x480 red, BT.601") << QSize(640, 480) << qRgb(255, 0, 0) << QVector<int>{81, 90, 240};
        QTest::newRow("640x480 green, BT.601") << QSize(640, 480) << qRgb(0, 255, 0) << QVector<int>{145, 54, 34};
        QTest::newRow("1276x576 red, still BT.601") << QSize(1276, 576) << qRgb(255, 0, 0) << QVector<int>{81, 90, 240};
        QTest::newRow("1280x720 red, BT.709") << QSize(1280, 720) << qRgb(255, 0, 0) << QVector<int>{63, 102, 240};
        QTest::newRow("1280x720 green, BT.709") << QSize(1280, 720) << qRgb(0, 255, 0) << QVector<int>{173, 42, 26};
        QTest::newRow("720x578 red, BT.709 by height") << QSize(720, 578) << qRgb(255, 0, 0) << QVector<int>{63, 102, 240};
        QTest::newRow("white is 235, not 255") << QSize(1920, 1080) << qRgb(255, 255, 255) << QVector<int>{235, 128, 128};
        QTest::newRow("black is 16, not 0") << QSize(320, 240) << qRgb(0, 0, 0) << QVector<int>{16, 128, 128};
    }
    void studioRangeMatrixBySize()
    {
        QFETCH(QSize, size);
        QFETCH(QRgb, colour);
        QFETCH(QVector<int>, yuv);
        const QVector<int> got = yuvOf(size.width(), size.height(), colour);
        QCOMPARE(got.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(qAbs(got[i] - yuv[i]) <= 1, qPrintable(QStringLiteral("component %1: %2 against %3")
                                                                .arg(i).arg(got[i]).arg(yuv[i])));
    }

    void yuvBackToRgbRoundTrips()
    {
        // I420 -> RGB24 reads studio range back: 16 is black, 235 white.
        const int w = 64, h = 48;
        std::vector<unsigned char> yuv(size_t(w * h * 3 / 2), 128);
        std::fill(yuv.begin(), yuv.begin() + w * h / 2, 16);
        std::fill(yuv.begin() + w * h / 2, yuv.begin() + w * h, 235);
        std::vector<unsigned char> rgb(size_t(w * h * 3));
        PixelConverter converter;
        QVERIFY(converter.open(w, h, w, h, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB24));
        converter.convert(yuv.data(), rgb.data());
        QVERIFY(rgb[0] <= 1);
        QVERIFY(rgb[size_t((h - 1) * w * 3)] >= 254);
    }

    void refusesFormatsOutsideItsList()
    {
        PixelConverter converter;
        QVERIFY(!converter.open(64, 48, 64, 48, AV_PIX_FMT_YUYV422, AV_PIX_FMT_YUV420P));
        QVERIFY(!converter.open(64, 48, 64, 48, AV_PIX_FMT_YUV420P, AV_PIX_FMT_GRAY8));
        QVERIFY(!converter.open(0, 48, 64, 48, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P));
        QVERIFY(!converter.isOpen());
        // Unopened, convert writes nothing.
        unsigned char dst[4] = {7, 7, 7, 7};
        converter.convert(dst, dst);
        QCOMPARE(int(dst[0]), 7);
    }
};

QTEST_GUILESS_MAIN(tst_PixelConverter)
#include "tst_PixelConverter.moc"
