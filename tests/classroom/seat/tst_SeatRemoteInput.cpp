#include "SeatRig.h"

#include "net/wire/MonitorCommands.h"
#include "platform/XTestInputInjector.h"

#include <QProcess>
#include <QtTest>

#include <memory>

// The teacher's mouse reaches the seat's real X server through the link thread, and only while
// this seat's desktop monitor runs and the command carries that run's number. xdotool reads where
// the pointer went.
class tst_SeatRemoteInput : public QObject
{
    Q_OBJECT
    std::unique_ptr<Seat> seat;
    std::unique_ptr<XTestInputInjector> xtest;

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

    void monitor(quint32 run, int state)
    {
        seat->send<MonitorStateCommand>(WireConst::MonitorState, run, [state](MonitorStateCommand &c) { c.state = state; });
        QTRY_COMPARE(seat->monitor.started(), state == 0 && !seat->monitor.refuseStart);
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under scripts/xvfb-display.sh)");
    }
    void init()
    {
        seat = std::make_unique<Seat>();
        xtest = std::make_unique<XTestInputInjector>();
        seat->link.setInputInjector(xtest.get());
        // Every case starts with the pointer in the top left corner.
        xtest->moveMouseAbsolute(0.0f, 0.0f);
        QTRY_COMPARE(pointer(), QPoint(0, 0));
        seat->logIn();
    }
    void cleanup()
    {
        seat.reset();
        xtest.reset();
    }

    void pointerMovesOnlyForTheRunningMonitor_data()
    {
        QTest::addColumn<int>("monitorRun");    // the run started on the seat; -1 none
        // What came before the command: 0 nothing, 1 the run was stopped, 2 the central started
        // run 13, which the seat could not serve (its desktop cannot be captured).
        QTest::addColumn<int>("then");
        QTest::addColumn<quint32>("commandRun");
        QTest::addColumn<bool>("click");        // a press and release there instead of a move
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("move for the running monitor") << 12 << 0 << 12u << false << QPoint(320, 400);
        QTest::newRow("click for the running monitor") << 12 << 0 << 12u << true << QPoint(640, 200);
        QTest::newRow("no monitor running") << -1 << 0 << 12u << false << QPoint(0, 0);
        QTest::newRow("another run's number") << 12 << 0 << 11u << false << QPoint(0, 0);
        QTest::newRow("click with another run's number") << 12 << 0 << 13u << true << QPoint(0, 0);
        QTest::newRow("monitor stopped") << 12 << 1 << 12u << false << QPoint(0, 0);
        QTest::newRow("old run after a refused restart") << 12 << 2 << 12u << false << QPoint(0, 0);
        QTest::newRow("new run after a refused restart") << 12 << 2 << 13u << false << QPoint(0, 0);
    }
    void pointerMovesOnlyForTheRunningMonitor()
    {
        QFETCH(int, monitorRun);
        QFETCH(int, then);
        QFETCH(quint32, commandRun);
        QFETCH(bool, click);
        QFETCH(QPoint, expected);
        if (monitorRun >= 0) {
            monitor(quint32(monitorRun), 0);
            if (then == 1)
                monitor(quint32(monitorRun), -1);
            if (then == 2) {
                seat->monitor.refuseStart = true;
                monitor(13, 0);
                QVERIFY(!seat->agent->monitored());
            }
        }
        if (click) {
            for (const bool down : {true, false}) {
                MonitorMouseClickCommand press;
                press.head.type = WireConst::MonitorMouseClick;
                press.head.number = commandRun;
                press.xRate = 0.5f;
                press.yRate = 0.25f;
                press.isLeft = true;
                press.isDown = down;
                seat->central.send(press);
            }
        } else {
            MonitorMouseMoveCommand move;
            move.head.type = WireConst::MonitorMouseMove;
            move.head.number = commandRun;
            move.xRate = 0.25f;
            move.yRate = 0.5f;
            seat->central.send(move);
        }
        // The link thread handles the input before the marker that follows it.
        seat->settle();
        QTRY_COMPARE(pointer(), expected);
    }

    void keysPassWithoutMovingThePointer()
    {
        monitor(5, 0);
        MonitorMouseMoveCommand move;
        move.head.type = WireConst::MonitorMouseMove;
        move.head.number = 5;
        move.xRate = 1.0f;
        move.yRate = 1.0f;
        seat->central.send(move);
        for (const bool down : {true, false}) {
            MonitorKeyboardCommand key;
            key.head.type = WireConst::MonitorKeyboard;
            key.head.number = 5;
            key.key = 0x41;
            key.isDown = down;
            seat->central.send(key);
        }
        seat->settle();
        QTRY_COMPARE(pointer(), QPoint(1279, 799));
        // The link survives the key frames: a later move still lands.
        move.xRate = 0.0f;
        move.yRate = 0.0f;
        seat->central.send(move);
        QTRY_COMPARE(pointer(), QPoint(0, 0));
    }
};

QTEST_MAIN(tst_SeatRemoteInput)
#include "tst_SeatRemoteInput.moc"
