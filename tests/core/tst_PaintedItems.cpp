#include "core/CaptchaPaintedItem.h"
#include "core/QRCodePaintedItem.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include "KestranelTestPaths.h"

// The QR and captcha items drawn by the scene graph and grabbed as pictures; the QR pictures are
// read back with zbarimg. The pictures go to <build>/screenshots for a person to look at.
class tst_PaintedItems : public QObject
{
    Q_OBJECT

    QString m_outDir;

    // The item as the scene graph draws it, in a window of its size.
    static QImage grab(QQuickItem *item, const QSize &size)
    {
        QQuickWindow window;
        window.resize(size);
        item->setParentItem(window.contentItem());
        item->setSize(size);
        window.show();
        const QSharedPointer<QQuickItemGrabResult> result = item->grabToImage();
        if (!result)
            return QImage();
        QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
        if (!ready.wait(5000))
            return QImage();
        item->setParentItem(nullptr);
        return result->image();
    }

    static QString zbar(const QString &file)
    {
        QProcess zbarimg;
        zbarimg.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
        if (!zbarimg.waitForFinished(10000))
            return QStringLiteral("zbarimg did not finish");
        return QString::fromUtf8(zbarimg.readAllStandardOutput()).trimmed();
    }

    static int countPixels(const QImage &image, const QRect &area, QRgb colour)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += image.pixel(x, y) == colour ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        m_outDir = QStringLiteral(KESTRANEL_BINARY_DIR) + QStringLiteral("/screenshots");
        QDir().mkpath(m_outDir);
    }

    void qrDecodesToItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("file");
        QTest::newRow("address, square") << "https://example.org/kestranel?seat=3&row=2" << QSize(240, 240) << "qr_square.png";
        QTest::newRow("CJK, wide item") << "课堂 Kestranel 1.6.2" << QSize(360, 200) << "qr_wide.png";
        QTest::newRow("one character") << "A" << QSize(150, 150) << "qr_short.png";
    }
    void qrDecodesToItsText()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        QFETCH(QString, file);
        QRCodePaintedItem item;
        QSignalSpy changed(&item, &QRCodePaintedItem::codeChanged);
        item.setCode(text);
        QCOMPARE(changed.count(), 1);
        const QImage image = grab(&item, size);
        QVERIFY(!image.isNull());
        // A quiet zone for the reader, as a page would leave around the item.
        QImage framed(image.width() + 40, image.height() + 40, QImage::Format_RGB32);
        framed.fill(Qt::white);
        QPainter(&framed).drawImage(20, 20, image);
        const QString path = m_outDir + QLatin1Char('/') + file;
        QVERIFY(framed.save(path));
        QCOMPARE(zbar(path), text);
        // Square modules from the top-left corner, sized by the smaller side: the top-left finder
        // pattern starts black at (0, 0), and right of the symbol only white is left.
        QCOMPARE(image.pixel(1, 1), qRgb(0, 0, 0));
        const int side = qMin(size.width(), size.height());
        if (size.width() > side + 4) {
            const QRect rest(side + 2, 0, size.width() - side - 2, size.height());
            QCOMPARE(countPixels(image, rest, qRgb(255, 255, 255)), rest.width() * rest.height());
        }
    }

    void qrWithoutSymbol()
    {
        QRCodePaintedItem empty;
        const QImage nothing = grab(&empty, QSize(100, 100));
        QVERIFY(!nothing.isNull());
        QCOMPARE(qAlpha(nothing.pixel(50, 50)), 0); // not even the background
        QRCodePaintedItem tooLong;
        tooLong.setCode(QString(8000, QLatin1Char('x')));
        const QImage white = grab(&tooLong, QSize(100, 100));
        QCOMPARE(countPixels(white, QRect(0, 0, 100, 100), qRgb(255, 255, 255)), 100 * 100);
    }

    void randomCodes()
    {
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
        const QString four = randomCode(4);
        QCOMPARE(four.size(), 4);
        for (QChar c : four)
            QVERIFY(alphabet.contains(c));
        // Calls within one millisecond still get different seeds.
        QSet<QString> codes;
        for (int i = 0; i < 20; ++i)
            codes.insert(randomCode(12));
        QCOMPARE(codes.size(), 20);
        QVERIFY(randomCode(0).isEmpty());
    }

    void captchaOfWrongLengthShowsZeros()
    {
        CaptchaPaintedItem item;
        // Noise lines are placed at random and may cross the border row looked at below.
        item.setPointCount(0);
        item.setLineCount(0);
        item.setCode(QStringLiteral("AB12"));
        QCOMPARE(item.codeLength(), 6);
        QSignalSpy changed(&item, &CaptchaPaintedItem::codeChanged);
        const QImage image = grab(&item, QSize(180, 60));
        QVERIFY(!image.isNull());
        QVERIFY(image.save(m_outDir + QStringLiteral("/captcha_zeros.png")));
        QCOMPARE(item.code(), QStringLiteral("000000"));
        QCOMPARE(changed.count(), 0); // replaced without a signal
        // The rounded box: border colour on the edge, background inside.
        QCOMPARE(image.pixel(90, 1), qRgb(192, 192, 192));
        QVERIFY(countPixels(image, QRect(0, 0, 180, 60), qRgb(220, 220, 220)) > 180 * 60 / 3);
    }

    void captchaWithoutNoiseDrawsBoxAndCharacters()
    {
        CaptchaPaintedItem item;
        item.setPointCount(0);
        item.setLineCount(0);
        item.setRadius(0.2);
        item.setCode(randomCode(6));
        const QString code = item.code();
        const QImage image = grab(&item, QSize(180, 60));
        QVERIFY(image.save(m_outDir + QStringLiteral("/captcha_plain.png")));
        QCOMPARE(item.code(), code);
        // Rounded corners leave the very corner transparent.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QVERIFY(countPixels(image, QRect(0, 0, 180, 60), qRgb(220, 220, 220)) < 180 * 58);
    }

    // Boxes too small for their margins leave no room to place dots, lines or size steps: they are
    // left out and the rest is drawn.
    void tinyCaptchasDraw_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("border");
        QTest::newRow("4 x 4") << QSize(4, 4) << 1.0;
        QTest::newRow("thick border") << QSize(40, 12) << 5.0;
        QTest::newRow("1 x 1") << QSize(1, 1) << 1.0;
    }
    void tinyCaptchasDraw()
    {
        QFETCH(QSize, size);
        QFETCH(double, border);
        CaptchaPaintedItem item;
        item.setBorderWidth(border);
        item.setCode(QStringLiteral("abcdef"));
        QVERIFY(!grab(&item, size).isNull());
        QCOMPARE(item.code(), QStringLiteral("abcdef"));
    }
};

QTEST_MAIN(tst_PaintedItems)
#include "tst_PaintedItems.moc"
