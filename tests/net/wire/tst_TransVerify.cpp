#include "core/AppSettings.h"
#include "net/wire/TransVerify.h"

#include <QProcess>
#include <QtTest>

// The link tag against an independent HMAC-SHA256 (the openssl tool) under the link key.
class tst_TransVerify : public QObject
{
    Q_OBJECT

private slots:
    void signMatchesOpenssl_data();
    void signMatchesOpenssl();
    void anyFlippedBitFails();
};

namespace {

QByteArray opensslHmac(const QByteArray &key, const QByteArray &block)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-mac"),
                                        QStringLiteral("HMAC"), QStringLiteral("-macopt"),
                                        QStringLiteral("key:") + QString::fromLatin1(key)});
    if (!p.waitForStarted(10000))
        return QByteArray();
    p.write(block);
    p.closeWriteChannel();
    if (!p.waitForFinished(10000))
        return QByteArray();
    const QByteArray out = p.readAllStandardOutput().trimmed();
    return out.mid(out.lastIndexOf(' ') + 1);
}

} // namespace

void tst_TransVerify::signMatchesOpenssl_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::newRow("zero block") << QByteArray(16, '\0');
    QTest::newRow("uuid bytes") << QByteArray::fromHex("6f1c2d3e4a5b6c7d8e9fa0b1c2d3e4f5");
    QTest::newRow("all ones") << QByteArray(16, char(0xFF));
}

void tst_TransVerify::signMatchesOpenssl()
{
    QFETCH(QByteArray, block);
    const QByteArray key = AppSettings::linkKey();
    QCOMPARE(key.size(), 75);
    TransVerify a;
    TransVerify b;
    uint8_t tagA[32];
    uint8_t tagB[32];
    a.sign(reinterpret_cast<const uint8_t *>(block.constData()), tagA);
    b.sign(reinterpret_cast<const uint8_t *>(block.constData()), tagB);
    const QByteArray hexA = QByteArray(reinterpret_cast<const char *>(tagA), 32).toHex();
    QCOMPARE(hexA, QByteArray(reinterpret_cast<const char *>(tagB), 32).toHex());
    QCOMPARE(hexA, opensslHmac(key, block));
    QVERIFY(a.verify(reinterpret_cast<const uint8_t *>(block.constData()), tagB));
}

void tst_TransVerify::anyFlippedBitFails()
{
    TransVerify verify;
    uint8_t block[16];
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    uint8_t tag[32];
    verify.sign(block, tag);
    for (int bit = 0; bit < 32 * 8; ++bit) {
        tag[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
        QVERIFY2(!verify.verify(block, tag), qPrintable(QString::number(bit)));
        tag[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    }
    for (int bit = 0; bit < 16 * 8; ++bit) {
        block[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
        QVERIFY2(!verify.verify(block, tag), qPrintable(QString::number(bit)));
        block[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    }
    QVERIFY(verify.verify(block, tag));
    TransVerify otherKey(QByteArray(75, 'x'));
    QVERIFY(!otherKey.verify(block, tag));
}

QTEST_GUILESS_MAIN(tst_TransVerify)
#include "tst_TransVerify.moc"
