#include "net/wire/HexConvert.h"

#include <QtTest>

class tst_HexConvert : public QObject
{
    Q_OBJECT

private slots:
    void hexConvert_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("lower and upper digits") << QStringLiteral("00ff7Fa0") << QByteArray("00ff7fa0");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("odd count -> empty") << QStringLiteral("abc") << QByteArray();
        QTest::newRow("not hexadecimal -> empty") << QStringLiteral("zz00") << QByteArray();
    }
    void hexConvert()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, hex);
        QCOMPARE(HexConvert::toBytes(text).toHex(), hex);
    }

    void hexConvertSeatFileName()
    {
        // The 96-digit seat-file name gives the 48 bytes of link key material.
        QString name;
        for (int i = 0; i < 48; ++i)
            name += QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0'));
        const QByteArray key = HexConvert::toBytes(name);
        QCOMPARE(key.size(), 48);
        QCOMPARE(quint8(key[47]), quint8(47));
    }
};

QTEST_APPLESS_MAIN(tst_HexConvert)
#include "tst_HexConvert.moc"
