#include "platform/RunExe.h"
#include "platform/VirtualKeys.h"
#include "platform/XTestInputInjector.h"

#include <QtTest>

#include <X11/keysym.h>

// The remote keyboard's key codes, both ways, and what a launch would start.
class tst_VirtualKeys : public QObject
{
    Q_OBJECT
private slots:
    void qtKeys_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("virtualKey");
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0x1B;
        QTest::newRow("enter like return") << int(Qt::Key_Enter) << 0x0D;
        QTest::newRow("down arrow") << int(Qt::Key_Down) << 0x28;
        QTest::newRow("shift is left shift") << int(Qt::Key_Shift) << 0xA0;
        QTest::newRow("F12") << int(Qt::Key_F12) << 0x7B;
        QTest::newRow("digit 7") << int(Qt::Key_7) << 0x37;
        QTest::newRow("at sign on the 2 key") << int(Qt::Key_At) << 0x32;
        QTest::newRow("paren right on the 0 key") << int(Qt::Key_ParenRight) << 0x30;
        QTest::newRow("letter Q") << int(Qt::Key_Q) << 0x51;
        QTest::newRow("lower-case letter code") << 0x61 << 0;
        QTest::newRow("insert is not sent") << int(Qt::Key_Insert) << 0;
        QTest::newRow("comma") << int(Qt::Key_Comma) << 0xBC;
        QTest::newRow("less than shares the comma key") << int(Qt::Key_Less) << 0xBC;
        QTest::newRow("question mark") << int(Qt::Key_Question) << 0xBF;
        QTest::newRow("double quote") << int(Qt::Key_QuoteDbl) << 0xDE;
    }
    void qtKeys()
    {
        QFETCH(int, qtKey);
        QFETCH(int, virtualKey);
        QCOMPARE(qtKeyToVirtualKey(qtKey), virtualKey);
    }

    void keySyms_data()
    {
        QTest::addColumn<int>("virtualKey");
        QTest::addColumn<qulonglong>("keySym");
        QTest::newRow("A types a") << 0x41 << qulonglong(XK_a);
        QTest::newRow("digit 0") << 0x30 << qulonglong(XK_0);
        QTest::newRow("F1") << 0x70 << qulonglong(XK_F1);
        QTest::newRow("comma") << 0xBC << qulonglong(XK_comma);
        QTest::newRow("older senders' comma") << 0xE2 << qulonglong(XK_comma);
        QTest::newRow("left windows key") << 0x5B << qulonglong(XK_Super_L);
        QTest::newRow("unknown") << 0xFF << qulonglong(0);
    }
    void keySyms()
    {
        QFETCH(int, virtualKey);
        QFETCH(qulonglong, keySym);
        QCOMPARE(qulonglong(XTestInputInjector::keySymOf(quint32(virtualKey))), keySym);
    }

    void pixels_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("origin") << 0.0f << 0.0f << QPoint(0, 0);
        QTest::newRow("middle truncates") << 0.5f << 0.3333f << QPoint(640, 266);
        QTest::newRow("rate 1 is the last pixel") << 1.0f << 1.0f << QPoint(1279, 799);
        QTest::newRow("outside is clamped") << -0.5f << 7.0f << QPoint(0, 799);
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0.5f << QPoint(0, 400);
    }
    void pixels()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(QPoint, pixel);
        QCOMPARE(XTestInputInjector::pixelOf(x, y, QSize(1280, 800)), pixel);
    }

    void launches()
    {
        using RunExeDetail::launchOf;
        const auto plain = launchOf("/usr/bin/editor", "\"my file.txt\" -n", false, "/usr/bin/pkexec");
        QCOMPARE(plain.program, QStringLiteral("/usr/bin/editor"));
        QCOMPARE(plain.arguments, QStringList({"my file.txt", "-n"}));
        const auto elevated = launchOf("/usr/bin/editor", "a;rm b", true, "/usr/bin/pkexec");
        QCOMPARE(elevated.program, QStringLiteral("/usr/bin/pkexec"));
        // No shell: a separator stays part of the argument.
        QCOMPARE(elevated.arguments, QStringList({"/usr/bin/editor", "a;rm", "b"}));
        const auto noPkexec = launchOf("/usr/bin/editor", QString(), true, QString());
        QCOMPARE(noPkexec.program, QStringLiteral("/usr/bin/editor"));
        QVERIFY(noPkexec.arguments.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_VirtualKeys)
#include "tst_VirtualKeys.moc"
