#include "core/Base64ImageProvider.h"
#include "core/DictImageProvider.h"
#include "core/ExtImageProvider.h"
#include "core/FileIconProvider.h"

#include <QBuffer>
#include <QFileIconProvider>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage fixture(const QColor &colour, const QSize &size = QSize(6, 4))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class tst_ImageProviders : public QObject
{
    Q_OBJECT
private slots:
    void dictionaryServesStoredPixmapsByKey_data();
    void dictionaryServesStoredPixmapsByKey();
    void dictionaryRemoveAndClear();
    void fileIconWithoutRequestedSizeComesAtTheActualSizeFor32();
    void fileIconFollowsTheRequestedSize();
    void pngProviderForcesItsFormat_data();
    void pngProviderForcesItsFormat();
    void base64Provider_data();
    void base64Provider();
};

void tst_ImageProviders::dictionaryServesStoredPixmapsByKey_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("found");
    QTest::newRow("stored key 7") << "7" << true;
    QTest::newRow("not a number: abc") << "abc" << false;
    QTest::newRow("unknown key 8") << "8" << false;
    QTest::newRow("empty id") << "" << false;
    QTest::newRow("hex is not base 10: 0x7") << "0x7" << false;
}

void tst_ImageProviders::dictionaryServesStoredPixmapsByKey()
{
    QFETCH(QString, id);
    QFETCH(bool, found);
    DictImageProvider provider;
    provider.insert(7, QPixmap::fromImage(fixture(Qt::red, QSize(12, 5))));
    QSize size(-3, -3);
    const QPixmap pixmap = provider.requestPixmap(id, &size, QSize());
    QCOMPARE(!pixmap.isNull(), found);
    QCOMPARE(size, found ? QSize(12, 5) : QSize(-3, -3));
    if (found)
        QCOMPARE(pixmap.toImage().pixelColor(3, 3), QColor(Qt::red));
}

void tst_ImageProviders::dictionaryRemoveAndClear()
{
    DictImageProvider provider;
    provider.insert(1, QPixmap::fromImage(fixture(Qt::red)));
    provider.insert(2, QPixmap::fromImage(fixture(Qt::blue)));
    provider.insert(2, QPixmap::fromImage(fixture(Qt::green)));
    QCOMPARE(provider.count(), 2);
    QSize size;
    QCOMPARE(provider.requestPixmap("2", &size, QSize()).toImage().pixelColor(0, 0), QColor(Qt::green));
    provider.remove(1);
    QVERIFY(provider.requestPixmap("1", &size, QSize()).isNull());
    provider.clear();
    QCOMPARE(provider.count(), 0);
    QVERIFY(provider.requestPixmap("2", &size, QSize()).isNull());
}

void tst_ImageProviders::fileIconWithoutRequestedSizeComesAtTheActualSizeFor32()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    FileIconProvider provider;
    QSize size(-5, -5);
    const QPixmap pixmap = provider.requestPixmap(path, &size, QSize(-1, -1));
    const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), icon.actualSize(QSize(32, 32), QIcon::Normal, QIcon::Off));
    QCOMPARE(size, QSize(-5, -5));
}

void tst_ImageProviders::fileIconFollowsTheRequestedSize()
{
    FileIconProvider provider;
    const QString path = QDir::tempPath();
    QSize size;
    const QPixmap pixmap = provider.requestPixmap(path, &size, QSize(16, 16));
    const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
    QCOMPARE(pixmap.size(), icon.actualSize(QSize(16, 16), QIcon::Normal, QIcon::Off));
}

void tst_ImageProviders::pngProviderForcesItsFormat_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loads");
    QTest::newRow("PNG without extension loads") << QByteArray("PNG") << "question" << true;
    QTest::newRow("PNG named .jpg loads") << QByteArray("PNG") << "question.jpg" << true;
    QTest::newRow("JPEG without extension -> null") << QByteArray("JPEG") << "photo" << false;
    QTest::newRow("JPEG named .png -> null") << QByteArray("JPEG") << "photo.png" << false;
    QTest::newRow("missing file -> null") << QByteArray() << "absent" << false;
}

void tst_ImageProviders::pngProviderForcesItsFormat()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, name);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!format.isEmpty())
        QVERIFY(fixture(Qt::blue).save(path, format.constData()));
    ExtImageProvider provider(QStringLiteral("png"));
    QSize size(-2, -2);
    const QPixmap pixmap = provider.requestPixmap(path, &size, QSize());
    QCOMPARE(!pixmap.isNull(), loads);
    QCOMPARE(size, QSize(-2, -2));
    if (loads)
        QCOMPARE(pixmap.size(), QSize(6, 4));
}

void tst_ImageProviders::base64Provider_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("PNG bytes") << QString::fromLatin1(encoded(fixture(Qt::red, QSize(3, 2)), "PNG").toBase64())
                               << QSize(3, 2);
    QTest::newRow("JPEG bytes, format guessed") << QString::fromLatin1(encoded(fixture(Qt::red), "JPEG").toBase64())
                                                << QSize(6, 4);
    QTest::newRow("empty id -> null") << QString() << QSize();
    QTest::newRow("text that is no picture -> null") << QString::fromLatin1(QByteArray("hello").toBase64()) << QSize();
    QTest::newRow("not base64 -> null") << QStringLiteral("%%%%") << QSize();
}

void tst_ImageProviders::base64Provider()
{
    QFETCH(QString, id);
    QFETCH(QSize, expected);
    Base64ImageProvider provider;
    QSize size;
    const QPixmap pixmap = provider.requestPixmap(id, &size, QSize());
    QCOMPARE(pixmap.isNull(), !expected.isValid());
    if (expected.isValid())
        QCOMPARE(pixmap.size(), expected);
}

QTEST_MAIN(tst_ImageProviders)
#include "tst_ImageProviders.moc"
