#include "core/AesCrypto.h"

#include <QtTest>

// Cipher texts below were made with `openssl enc -aes-128-ecb -nosalt` (zero padding: the input
// padded by hand and -nopad).
class tst_AesCrypto : public QObject
{
    Q_OBJECT

    const QString key = QStringLiteral("4f1a9c3e7b2d8065");

private slots:
    void fixtures_data()
    {
        QTest::addColumn<bool>("zero");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("cipher");
        QTest::newRow("pkcs7 short text") << false << key << "hello" << "quCbuyFnWzRLO1EXo2KkAg==";
        QTest::newRow("pkcs7 16 chars -> two blocks") << false << key << "0123456789abcdef"
                                                       << "K4q7IJzfFlTAZ0mmu2XetPDWa2ULim6UJAbinukCVVA=";
        QTest::newRow("pkcs7 utf-8") << false << key << QStringLiteral("学生密码") << "a+cTzfWoWbngemLWadchgA==";
        QTest::newRow("pkcs7 key of 6 chars is zero-filled") << false << "k7Rm2q" << "ink record"
                                                             << "fNQa9M+RENN55N668pNb1Q==";
        QTest::newRow("zero short text") << true << key << "hello" << "PTf9q9TK8/x+NI8pXXO9HA==";
        QTest::newRow("zero 16 chars -> one block") << true << key << "0123456789abcdef" << "K4q7IJzfFlTAZ0mmu2XetA==";
        QTest::newRow("zero utf-8") << true << key << QStringLiteral("学生密码") << "JMgGFLm6Ro6PrVloaHLzNA==";
    }
    void fixtures()
    {
        QFETCH(bool, zero);
        QFETCH(QString, key);
        QFETCH(QString, plain);
        QFETCH(QString, cipher);
        AesCrypto aes;
        QString out;
        QVERIFY(zero ? aes.encryptZero(plain, out, key) : aes.encrypt(plain, out, key));
        QCOMPARE(out, cipher);
        QString back;
        QVERIFY(zero ? aes.decryptZero(cipher, back, key) : aes.decrypt(cipher, back, key));
        QCOMPARE(back, plain);
    }

    void malformed_data()
    {
        QTest::addColumn<bool>("zero");
        QTest::addColumn<QString>("cipher");
        QTest::newRow("pkcs7 empty") << false << "";
        QTest::newRow("pkcs7 not base64 of a block") << false << "abc";
        QTest::newRow("pkcs7 15 bytes") << false << QString::fromLatin1(QByteArray(15, 'x').toBase64());
        QTest::newRow("pkcs7 17 bytes") << false << QString::fromLatin1(QByteArray(17, 'x').toBase64());
        QTest::newRow("zero empty") << true << "";
        QTest::newRow("zero 15 bytes") << true << QString::fromLatin1(QByteArray(15, 'x').toBase64());
        QTest::newRow("zero 31 bytes") << true << QString::fromLatin1(QByteArray(31, 'x').toBase64());
    }
    void malformed()
    {
        QFETCH(bool, zero);
        QFETCH(QString, cipher);
        AesCrypto aes;
        QString out = QStringLiteral("untouched");
        QVERIFY(!(zero ? aes.decryptZero(cipher, out, key) : aes.decrypt(cipher, out, key)));
    }

    // Pad values outside 1..16, or beyond the text, are refused rather than trusted.
    void badPadValue_data()
    {
        QTest::addColumn<int>("pad");
        QTest::addColumn<int>("blocks");
        QTest::newRow("pad 0") << 0 << 1;
        QTest::newRow("pad 17") << 17 << 1;
        // Within the text's length, so only the 1..16 bound can refuse it.
        QTest::newRow("pad 17 in a two-block text") << 17 << 2;
        QTest::newRow("pad 255") << 255 << 1;
    }
    void badPadValue()
    {
        QFETCH(int, pad);
        QFETCH(int, blocks);
        QByteArray block(16 * blocks, 'a');
        block[block.size() - 1] = char(pad);
        QByteArray cipher;
        QVERIFY(AesCrypto::encryptBlocks(block, cipher, key.toUtf8()));
        QString out;
        QVERIFY(!AesCrypto().decrypt(QString::fromLatin1(cipher.toBase64()), out, key));
    }

    void edges()
    {
        AesCrypto aes;
        QString out;
        QVERIFY2(!aes.encryptZero(QString(), out, key), "an empty text has no zero-padded cipher");
        QVERIFY(aes.encrypt(QString(), out, key));
        QCOMPARE(out.size(), 24);
        QString back;
        QVERIFY2(!aes.decrypt(out, back, key), "an empty plain text reads as a failure");

        // Zero padding cannot tell trailing zero bytes from padding.
        QString cipher;
        QVERIFY(aes.encryptZero(QStringLiteral("ab") + QChar(0) + QChar(0), cipher, key));
        QVERIFY(aes.decryptZero(cipher, back, key));
        QCOMPARE(back, QStringLiteral("ab"));

        QCOMPARE(AesCrypto::normalizeKey("abcde"), QByteArray("abcde") + QByteArray(11, '\0'));
        QCOMPARE(AesCrypto::normalizeKey(QByteArray(20, 'k')), QByteArray(20, 'k'));
    }
};

QTEST_APPLESS_MAIN(tst_AesCrypto)
#include "tst_AesCrypto.moc"
