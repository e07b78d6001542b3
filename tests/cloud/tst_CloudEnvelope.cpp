#include "cloud/AppLogin_Dto.h"
#include "cloud/CloudEnvelope.h"
#include "cloud/CloudUrl.h"
#include "core/AesCrypto.h"

#include <QtTest>

// Reading the service's replies and the addresses it hands out.
class tst_CloudEnvelope : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("hasCode");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("data");
        QTest::newRow("code 0 with data") << R"({"code":0,"data":"QUJD"})" << true << 0 << "QUJD";
        QTest::newRow("code -2, no data") << R"({"code":-2})" << true << -2 << "";
        QTest::newRow("not JSON") << "<html>busy</html>" << false << 0 << "";
        QTest::newRow("empty body") << "" << false << 0 << "";
        QTest::newRow("an array") << "[0]" << false << 0 << "";
        QTest::newRow("code as text") << R"({"code":"0"})" << false << 0 << "";
        QTest::newRow("fractional code") << R"({"code":1.5})" << false << 0 << "";
        QTest::newRow("code beyond int") << R"({"code":1e20})" << false << 0 << "";
        QTest::newRow("code just below int") << R"({"code":-2147483649})" << false << 0 << "";
        QTest::newRow("data not a text") << R"({"code":0,"data":{"a":1}})" << true << 0 << "";
    }
    void parse()
    {
        QFETCH(QString, body);
        QFETCH(bool, hasCode);
        QFETCH(int, code);
        QFETCH(QString, data);
        const CloudEnvelope envelope = CloudEnvelope::parse(body);
        QCOMPARE(envelope.hasCode, hasCode);
        QCOMPARE(envelope.code, code);
        QCOMPARE(envelope.data, data);
    }

    void decryptInto_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("encryptKey");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("account");
        QTest::newRow("record, unknown keys ignored")
            << R"({"account":"alice","number":1007,"extra":true})" << "84755224" << true << "alice";
        QTest::newRow("another key") << R"({"account":"alice"})" << "12345678" << false << "kept";
        QTest::newRow("not an object") << R"(["alice"])" << "84755224" << false << "kept";
    }
    void decryptInto()
    {
        QFETCH(QString, plain);
        QFETCH(QString, encryptKey);
        QFETCH(bool, ok);
        QFETCH(QString, account);
        CloudEnvelope envelope;
        QVERIFY(AesCrypto().encrypt(plain, envelope.data, encryptKey));
        AppLogin_Dto record;
        record.setAccount(QStringLiteral("kept"));
        QCOMPARE(envelope.decryptInto(QStringLiteral("84755224"), &record), ok);
        QCOMPARE(record.account(), account);
        if (ok)
            QCOMPARE(record.number(), QStringLiteral("1007"));
    }

    void onlyWebAddressesOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << "https://downloads.example.test/k.exe" << true;
        QTest::newRow("http, upper-case scheme") << "HTTP://www.example.test/register.html" << true;
        QTest::newRow("file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("other scheme") << "smb://host/share/setup.exe" << false;
        QTest::newRow("no host") << "https:///k.exe" << false;
        QTest::newRow("relative") << "k.exe" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyWebAddressesOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, web);
        QCOMPARE(CloudUrl::isWebAddress(QUrl(address, QUrl::StrictMode)), web);
    }
};

QTEST_GUILESS_MAIN(tst_CloudEnvelope)
#include "tst_CloudEnvelope.moc"
