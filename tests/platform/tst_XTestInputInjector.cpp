#include "platform/XTestInputInjector.h"

#include <QProcess>
#include <QtTest>

// The injector moves the pointer of a real X server; xdotool reads where it went.
class tst_XTestInputInjector : public QObject
{
    Q_OBJECT

    static QPoint pointer()
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
        if (!xdotool.waitForFinished(5000))
            return QPoint(-1, -1);
        QPoint at(-1, -1);
        for (const QByteArray &line : xdotool.readAllStandardOutput().split('\n')) {
            if (line.startsWith("X="))
                at.setX(line.mid(2).toInt());
            else if (line.startsWith("Y="))
                at.setY(line.mid(2).toInt());
        }
        return at;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under scripts/xvfb-display.sh)");
    }

    void movesThePointerWhereCommanded_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("quarter, half") << 0.25f << 0.5f << QPoint(320, 400);
        QTest::newRow("bottom right") << 1.0f << 1.0f << QPoint(1279, 799);
        QTest::newRow("top left") << 0.0f << 0.0f << QPoint(0, 0);
    }
    void movesThePointerWhereCommanded()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(QPoint, pixel);
        XTestInputInjector injector;
        injector.moveMouseAbsolute(x, y);
        QTRY_COMPARE(pointer(), pixel);
    }

    void clickAndRelativeMovesLandToo()
    {
        XTestInputInjector injector;
        injector.sendMouseClick(0.5f, 0.5f, false, true);
        injector.sendMouseClick(0.5f, 0.5f, false, false);
        QTRY_COMPARE(pointer(), QPoint(640, 400));
        injector.moveMouseHorizontally(15);
        injector.moveMouseVertically(-10);
        QTRY_COMPARE(pointer(), QPoint(655, 390));
        // Keys without a symbol are dropped; a known one goes through without disturbing the pointer.
        injector.sendKeyboardKey(0xFF, true);
        injector.sendKeyboardKey(0x41, true);
        injector.sendKeyboardKey(0x41, false);
        QCOMPARE(pointer(), QPoint(655, 390));
    }

    void noDisplayDoesNothing()
    {
        XTestInputInjector injector(":9999");
        injector.moveMouseAbsolute(0.1f, 0.1f);
        injector.sendKeyboardKey(0x41, true);
    }
};

QTEST_GUILESS_MAIN(tst_XTestInputInjector)
#include "tst_XTestInputInjector.moc"
