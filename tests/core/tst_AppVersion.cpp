#include "core/AppConst.h"
#include "core/AppVersion.h"

#include <QtTest>

class tst_AppVersion : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2.1 on a default value -> 2.1.0.0") << QString() << "2.1" << "2.1.0.0";
        QTest::newRow("letters -> 0.0.0.0") << "9.9.9.9" << "a.b.c.d" << "0.0.0.0";
        QTest::newRow("missing parts keep the old value") << "5.6.7.8" << "1.2" << "1.2.7.8";
        QTest::newRow("empty parts are kept and become 0") << "5.6.7.8" << "1..3" << "1.0.3.8";
        QTest::newRow("parts beyond the fourth are ignored") << QString() << "1.2.3.4.5" << "1.2.3.4";
        QTest::newRow("above 65535 does not convert") << QString() << "65536.65535" << "0.65535.0.0";
        QTest::newRow("negative does not convert") << QString() << "-1.2" << "0.2.0.0";
    }
    void parse()
    {
        QFETCH(QString, start);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        AppVersion v;
        if (!start.isEmpty())
            v.parse(start);
        v.parse(text);
        QCOMPARE(v.toString(), expected);
    }

    void greater_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("greater");
        QTest::newRow("build decides") << "1.6.2.1" << "1.6.2.0" << true;
        QTest::newRow("equal is not greater") << "1.6.2.0" << "1.6.2.0" << false;
        QTest::newRow("minor beats lower parts") << "1.7.0.0" << "1.6.9.9" << true;
        QTest::newRow("major first") << "1.9.9.9" << "2.0.0.0" << false;
        QTest::newRow("numbers, not text") << "1.10.0.0" << "1.9.0.0" << true;
    }
    void greater()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, greater);
        AppVersion l, r;
        l.parse(left);
        r.parse(right);
        QCOMPARE(l > r, greater);
    }

    void buildVersion()
    {
        QCOMPARE(AppConst::appVersion().toString(), QStringLiteral("1.6.2.0"));
        QCOMPARE(AppConst::dataFolderName(), QStringLiteral("VorelindKestranelData"));
    }
};

QTEST_APPLESS_MAIN(tst_AppVersion)
#include "tst_AppVersion.moc"
