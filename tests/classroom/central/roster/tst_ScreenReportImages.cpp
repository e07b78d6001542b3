#include "ClaimedJpeg.h"

#include "classroom/central/roster/ScreenReportImages.h"
#include "classroom/central/roster/ScreenReportPicture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// A seat's screen report as the tile gets it: the header read first, a picture larger than any
// screen refused undecoded, an accepted one decoded at the tile's size, and only from the reports'
// folder.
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
        QTest::newRow("no picture") << QByteArray("\xFF\xD8 not a picture") << QSize(150, 104) << QSize();
        QTest::newRow("nothing") << QByteArray() << QSize(150, 104) << QSize();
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

    void servesOnlyTheReportsFolder()
    {
        QTemporaryDir root;
        const QString screen = root.filePath(QStringLiteral("FtpServer/Screen"));
        QDir().mkpath(screen);
        const QByteArray jpeg = ClaimedJpeg::picture(320, 180);
        for (const QString &path : {screen + QStringLiteral("/p_1_1_1.jpg"), root.filePath(QStringLiteral("other.jpg")),
                                    screen + QStringLiteral("/huge.jpg")}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(path.endsWith(QLatin1String("huge.jpg")) ? ClaimedJpeg::claiming(16000, 16000) : jpeg);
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
        QCOMPARE(images.imageType(), QQuickImageProvider::Image);
        QVERIFY(images.flags() & QQmlImageProviderBase::ForceAsynchronousImageLoading);
    }
};

QTEST_MAIN(tst_ScreenReportImages)
#include "tst_ScreenReportImages.moc"
