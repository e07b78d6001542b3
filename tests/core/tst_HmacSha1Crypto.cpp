#include "core/HmacSha1Crypto.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QtTest>

class tst_HmacSha1Crypto : public QObject
{
    Q_OBJECT

private slots:
    // RFC 4226, appendix D: secret "12345678901234567890".
    void hotp_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("code");
        const char *six[] = {"755224", "287082", "359152", "969429", "338314",
                             "254676", "287922", "162583", "399871", "520489"};
        for (int i = 0; i < 10; ++i)
            QTest::newRow(qPrintable(QStringLiteral("counter %1, 6 digits").arg(i))) << i << 6 << six[i];
        // The truncated values of the RFC table, reduced to 8 and 10 digits.
        QTest::newRow("counter 0, 8 digits") << 0 << 8 << "84755224";
        QTest::newRow("counter 2, 8 digits") << 2 << 8 << "37359152";
        QTest::newRow("counter 7, 10 digits keeps leading zeros") << 7 << 10 << "0082162583";
        QTest::newRow("counter 2, 10 digits keeps a leading zero") << 2 << 10 << "0137359152";
    }
    void hotp()
    {
        QFETCH(int, counter);
        QFETCH(int, digits);
        QFETCH(QString, code);
        QCOMPARE(HmacSha1Crypto().hotp(QStringLiteral("12345678901234567890"), counter, digits), code);
    }

    void hmac_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("short key") << QByteArray("key");
        QTest::newRow("64-byte key") << QByteArray(64, 'k');
        QTest::newRow("65-byte key is hashed first") << QByteArray(65, 'k');
    }
    void hmac()
    {
        QFETCH(QByteArray, key);
        const QByteArray message("The quick brown fox jumps over the lazy dog");
        QByteArray out;
        HmacSha1Crypto().hmac(key, message, out);
        QCOMPARE(out, QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1));
        if (key.size() > 64) {
            QByteArray viaDigest;
            HmacSha1Crypto().hmac(QCryptographicHash::hash(key, QCryptographicHash::Sha1), message, viaDigest);
            QCOMPARE(out, viaDigest);
        }
    }

    void negativeCounterIsSignExtended()
    {
        QByteArray message = QByteArray::fromHex("ffffffffffffffff");
        QByteArray h;
        HmacSha1Crypto().hmac("secret", message, h);
        const int offset = static_cast<unsigned char>(h.at(19)) & 0x0f;
        const quint32 v = ((quint32(uchar(h[offset])) & 0x7f) << 24) | (quint32(uchar(h[offset + 1])) << 16)
            | (quint32(uchar(h[offset + 2])) << 8) | quint32(uchar(h[offset + 3]));
        QCOMPARE(HmacSha1Crypto().hotp(QStringLiteral("secret"), -1, 8),
                 QStringLiteral("%1").arg(v % 100000000u, 8, 10, QLatin1Char('0')));
    }
};

QTEST_APPLESS_MAIN(tst_HmacSha1Crypto)
#include "tst_HmacSha1Crypto.moc"
