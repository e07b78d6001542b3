#include "ClaimedJpeg.h"

#include "classroom/central/roster/ScreenReportImages.h"
#include "classroom/central/roster/ScreenReportPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// A seat's screen report as the tile gets it: the layout walked first, a picture larger than any
// screen or in any form but a seat's (one baseline scan) refused undecoded, an accepted one decoded
// at the tile's size within the loader's budget, and only from the reports' folder.
namespace {

QByteArray pngOf(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class tst_ScreenReportImages : public QObject
{
    Q_OBJECT

private slots:
    void decodesAtTheTileSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("bound");
        QTest::addColumn<QSize>("shown"); // invalid: refused
        QTest::newRow("tile smaller than the picture") << ClaimedJpeg::picture(320, 180) << QSize(150, 104)
                                                       << QSize(150, 84);
        QTest::newRow("tile larger than the picture") << ClaimedJpeg::picture(32, 24) << QSize(150, 104)
                                                      << QSize(32, 24);
        QTest::newRow("no size asked: a small tile") << ClaimedJpeg::picture(1920, 1080) << QSize() << QSize(320, 180);
        QTest::newRow("largest screen side") << ClaimedJpeg::claiming(8192, 4096) << QSize(150, 104) << QSize(150, 75);
        QTest::newRow("16000 x 16000") << ClaimedJpeg::claiming(16000, 16000) << QSize(150, 104) << QSize();
        QTest::newRow("46000 x 46000") << ClaimedJpeg::claiming(46000, 46000) << QSize(150, 104) << QSize();
        QTest::newRow("one side too long") << ClaimedJpeg::claiming(8193, 100) << QSize(150, 104) << QSize();
        QTest::newRow("height too long") << ClaimedJpeg::claiming(100, 8193) << QSize(150, 104) << QSize();
        QTest::newRow("no picture") << QByteArray("\xFF\xD8 not a picture") << QSize(150, 104) << QSize();
        QTest::newRow("nothing") << QByteArray() << QSize(150, 104) << QSize();

        // Only the form a seat writes: one baseline scan of every component, to its end.
        const QByteArray seat = ClaimedJpeg::picture(64, 48);
        QTest::newRow("grey picture") << ClaimedJpeg::picture(64, 48, false, false, QImage::Format_Grayscale8)
                                      << QSize(150, 104) << QSize(64, 48);
        QTest::newRow("bytes after the end") << seat + QByteArray(1000, '\xFF') << QSize(150, 104) << QSize(64, 48);
        QTest::newRow("progressive") << ClaimedJpeg::picture(64, 48, true) << QSize(150, 104) << QSize();
        QTest::newRow("progressive header claims 8192 x 8192")
            << ClaimedJpeg::claiming(8192, 8192, ClaimedJpeg::picture(64, 48, true), char(0xC2)) << QSize(150, 104)
            << QSize();
        QTest::newRow("scan bomb: 2000 scans") << ClaimedJpeg::scanBomb(256, 256, 2000) << QSize(150, 104) << QSize();
        QTest::newRow("baseline scan given twice") << ClaimedJpeg::twoScans(seat) << QSize(150, 104) << QSize();
        QTest::newRow("cut in its scan") << seat.left(seat.size() - 10) << QSize(150, 104) << QSize();
        QTest::newRow("cut in its header") << seat.left(seat.indexOf("\xFF\xDA") - 3) << QSize(150, 104) << QSize();
        QTest::newRow("end of image missing") << seat.left(seat.size() - 2) << QSize(150, 104) << QSize();
        QTest::newRow("PNG") << pngOf(QSize(64, 48)) << QSize(150, 104) << QSize();
        // A few application segments and comments, and tables one a segment at most: what a seat or
        // a camera writes. The reader's time grows with the square of the count of comments.
        const QByteArray empty = ClaimedJpeg::segment(char(0xFE));
        QTest::newRow("comment bomb: 40000 empty comments") << ClaimedJpeg::withSegments(seat, empty, 40000)
                                                            << QSize(150, 104) << QSize();
        QTest::newRow("JFIF and 7 comments") << ClaimedJpeg::withSegments(seat, empty, 7) << QSize(150, 104)
                                             << QSize(64, 48);
        QTest::newRow("JFIF and 8 comments") << ClaimedJpeg::withSegments(seat, empty, 8) << QSize(150, 104) << QSize();
        QTest::newRow("JFIF, Exif and 7 comments")
            << ClaimedJpeg::withSegments(ClaimedJpeg::withSegments(seat, ClaimedJpeg::segment(char(0xE1), "Exif"), 1),
                                         empty, 7)
            << QSize(150, 104) << QSize();
        const QByteArray table = ClaimedJpeg::segmentOf(seat, char(0xDB));
        QTest::newRow("6 tables and 10 more") << ClaimedJpeg::withSegments(seat, table, 10) << QSize(150, 104)
                                              << QSize(64, 48);
        QTest::newRow("6 tables and 11 more") << ClaimedJpeg::withSegments(seat, table, 11) << QSize(150, 104)
                                              << QSize();
        QTest::newRow("table bomb: 40000 tables") << ClaimedJpeg::withSegments(seat, table, 40000) << QSize(150, 104)
                                                  << QSize();
        QTest::newRow("garbage after the start") << QByteArray("\xFF\xD8\xFF\xE0\x00\x04\x01\x02", 8)
                                                     + QByteArray(5000, '\x5A')
                                                 << QSize(150, 104) << QSize();
    }
    void decodesAtTheTileSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, bound);
        QFETCH(QSize, shown);
        QCOMPARE(ScreenReportPicture::headerSize(bytes).isValid(), shown.isValid());
        QString why;
        const QImage image = ScreenReportPicture::decode(bytes, bound, &why);
        QCOMPARE(image.isNull(), !shown.isValid());
        if (shown.isValid())
            QCOMPARE(image.size(), shown);
        QCOMPARE(why.isEmpty(), shown.isValid());
    }

    // The decoder is asked whether to go on as it reads; told to stop, it gives the picture up,
    // never the part decoded (the loader's budget, the program's quit and a tile that no longer wants
    // the picture end a decode this way).
    void decodeGivesUpWhenTold_data()
    {
        QTest::addColumn<double>("through"); // the share of the whole decode's reads before the stop
        QTest::newRow("in its header") << 0.0;
        QTest::newRow("half way through its scan") << 0.5;
    }
    void decodeGivesUpWhenTold()
    {
        QFETCH(double, through);
        const QByteArray bytes = ClaimedJpeg::picture(1920, 1080, false, true);
        QVERIFY(bytes.size() > 64 * 1024);
        int asked = 0;
        QString why;
        QCOMPARE(ScreenReportPicture::decode(bytes, QSize(150, 104), &why, [&asked] { return ++asked > 0; }).size(),
                 QSize(150, 84));
        QVERIFY(why.isEmpty());
        const int whole = asked;
        // The header is in the first of the reads, a few tens of them hold the scan.
        QVERIFY2(whole > 8, qPrintable(QString::number(whole)));
        const int stop = qBound(2, int(whole * through), whole);
        asked = 0;
        QVERIFY(ScreenReportPicture::decode(bytes, QSize(150, 104), &why, [&asked, stop] { return ++asked < stop; })
                    .isNull());
        QVERIFY(!why.isEmpty());
        // Not asked again once told.
        QCOMPARE(asked, stop);
    }

    void servesOnlyTheReportsFolder()
    {
        QTemporaryDir root;
        const QString screen = root.filePath(QStringLiteral("FtpServer/Screen"));
        QDir().mkpath(screen);
        const QByteArray jpeg = ClaimedJpeg::picture(320, 180);
        const QString sibling = root.filePath(QStringLiteral("FtpServer/Screen2"));
        QDir().mkpath(sibling);
        for (const QString &path : {screen + QStringLiteral("/p_1_1_1.jpg"), root.filePath(QStringLiteral("other.jpg")),
                                    screen + QStringLiteral("/huge.jpg"), sibling + QStringLiteral("/p_1_1_1.jpg")}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(path.endsWith(QLatin1String("huge.jpg")) ? ClaimedJpeg::claiming(16000, 16000) : jpeg);
        }
        // A report is read whole or not at all: the largest one, and one byte more.
        for (const qint64 size : {ScreenReportPicture::MaxBytes, ScreenReportPicture::MaxBytes + 1}) {
            QFile file(screen + QStringLiteral("/padded_%1.jpg").arg(size));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(jpeg + QByteArray(int(size - jpeg.size()), '\0')), size);
        }
        ScreenReportImages images(screen);
        const auto request = [&images](const QString &path) {
            QSize size;
            const QImage image = images.requestImage(QString::fromUtf8(QUrl::toPercentEncoding(path)), &size,
                                                     QSize(150, 104));
            return image.isNull() ? QSize() : image.size();
        };
        QCOMPARE(request(screen + QStringLiteral("/p_1_1_1.jpg")), QSize(150, 84));
        QCOMPARE(request(screen + QStringLiteral("/../../other.jpg")), QSize());
        QCOMPARE(request(root.filePath(QStringLiteral("other.jpg"))), QSize());
        QCOMPARE(request(screen + QStringLiteral("/huge.jpg")), QSize());
        QCOMPARE(request(sibling + QStringLiteral("/p_1_1_1.jpg")), QSize());
        QCOMPARE(request(screen + QStringLiteral("/padded_%1.jpg").arg(ScreenReportPicture::MaxBytes)), QSize(150, 84));
        QCOMPARE(request(screen + QStringLiteral("/padded_%1.jpg").arg(ScreenReportPicture::MaxBytes + 1)), QSize());
        QCOMPARE(images.imageType(), QQuickImageProvider::Image);
        QVERIFY(images.flags() & QQmlImageProviderBase::ForceAsynchronousImageLoading);
    }

    // A decode beyond the loader's budget, or one still running when the program quits, is given
    // up: the one loader thread serves every tile, and the engine waits for it at the end.
    void loaderGivesUpOnBudgetAndQuit()
    {
        QTemporaryDir root;
        const QString screen = root.filePath(QStringLiteral("Screen"));
        QDir().mkpath(screen);
        const QString path = screen + QStringLiteral("/p_1_1_1.jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ClaimedJpeg::picture(320, 180));
        file.close();
        const QString id = QString::fromUtf8(QUrl::toPercentEncoding(path));
        QSize size;

        ScreenReportImages spent(screen, 0);
        QVERIFY(spent.requestImage(id, &size, QSize(150, 104)).isNull());

        ScreenReportImages images(screen);
        QCOMPARE(images.requestImage(id, &size, QSize(150, 104)).size(), QSize(150, 84));
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        QVERIFY(images.requestImage(id, &size, QSize(150, 104)).isNull());
        QVERIFY(size.isEmpty());
    }
};

QTEST_MAIN(tst_ScreenReportImages)
#include "tst_ScreenReportImages.moc"
