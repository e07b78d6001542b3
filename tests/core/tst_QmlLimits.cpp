#include "core/AdminLimit.h"
#include "core/CoopLimit.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

// A page that imports CoopLimit 1.0 gets the limits with no other set-up.
class tst_QmlLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qmlRegisterType<CoopLimit>("CoopLimit", 1, 0, "CoopLimit");
        qmlRegisterType<AdminLimit>("AdminLimit", 1, 0, "AdminLimit");
    }

    void limits_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("value");
        QTest::newRow("teamNameLength") << "CoopLimit" << "teamNameLength" << 20;
        QTest::newRow("teamPasswordLength") << "CoopLimit" << "teamPasswordLength" << 10;
        QTest::newRow("userNameLength") << "CoopLimit" << "userNameLength" << 20;
        QTest::newRow("seatNameLength") << "CoopLimit" << "seatNameLength" << 20;
        QTest::newRow("activityContentLength") << "CoopLimit" << "activityContentLength" << 200;
        QTest::newRow("optionLength") << "CoopLimit" << "optionLength" << 100;
        QTest::newRow("accountLength") << "AdminLimit" << "accountLength" << 50;
    }
    void limits()
    {
        QFETCH(QString, module);
        QFETCH(QString, property);
        QFETCH(int, value);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick 2.15\nimport %1 1.0\n"
                                         "Item { property int limit: l.%2; %1 { id: l } }")
                              .arg(module, property)
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        QCOMPARE(item->property("limit").toInt(), value);
    }
};

QTEST_MAIN(tst_QmlLimits)
#include "tst_QmlLimits.moc"
