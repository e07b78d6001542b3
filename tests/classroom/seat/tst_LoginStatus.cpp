#include "net/link/SeatLinkWorker.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>
#include "KestranelTestPaths.h"

// The login status line of the seat home page: every status the seat link reports has its text,
// a refusal of an unknown code included.
class tst_LoginStatus : public QObject
{
    Q_OBJECT

    QQmlEngine engine;
    std::unique_ptr<QObject> probe;

private slots:
    void initTestCase()
    {
        QQmlComponent component(&engine);
        component.setData("import QtQml 2.15\n"
                          "import \"qml/Coop/Js/LoginStatus.js\" as LoginStatus\n"
                          "QtObject { function text(status) { return LoginStatus.convertStatus(status) } }",
                          QUrl::fromLocalFile(QStringLiteral(KESTRANEL_SOURCE_DIR "/probe.qml")));
        probe.reset(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
    }

    void text_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("logged in") << int(SeatLinkWorker::LoggedIn) << QStringLiteral("登录成功");
        QTest::newRow("logged out") << int(SeatLinkWorker::LoggedOut) << QStringLiteral("登出");
        QTest::newRow("-2 password") << -2 << QStringLiteral("密码错误");
        QTest::newRow("-8 no free seat") << -8 << QStringLiteral("座位已满");
        QTest::newRow("unknown refusal") << int(SeatLinkWorker::RefusedUnknown) << QStringLiteral("登录被拒绝");
    }

    void text()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QVariant shown;
        QVERIFY(QMetaObject::invokeMethod(probe.get(), "text", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, status)));
        QCOMPARE(shown.toString(), text);
    }
};

QTEST_GUILESS_MAIN(tst_LoginStatus)
#include "tst_LoginStatus.moc"
