#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/Monitor_VModel.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"

#include <QSignalSpy>
#include <QtTest>

// A seat tile's remote input and its power countdown.
class tst_CentralSeat_VModel : public QObject
{
    Q_OBJECT

private:
    // The one command the tile queued, or null.
    static std::unique_ptr<BasicCommand> taken(CentralSeat_VModel &tile)
    {
        std::unique_ptr<BasicCommand> command(tile.direct().take());
        if (command)
            [&] { QVERIFY(!tile.direct().take()); }();
        return command;
    }

private slots:
    void keyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("virtualKey"); // 0: nothing is sent
        QTest::addColumn<QString>("flags");  // down ctrl shift alt
        QTest::newRow("Shift+A pressed") << int(Qt::Key_A) << int(Qt::ShiftModifier) << true << 65 << "1010";
        QTest::newRow("Ctrl+Alt+F4 released") << int(Qt::Key_F4) << int(Qt::ControlModifier | Qt::AltModifier)
                                               << false << 115 << "0101";
        QTest::newRow("'!' is the digit 1") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << true << 49 << "1010";
        QTest::newRow("no virtual key") << int(Qt::Key_VolumeUp) << 0 << true << 0 << "";
    }

    void keyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, down);
        QFETCH(int, virtualKey);
        QFETCH(QString, flags);
        CentralSeat_VModel tile;
        tile.monitor()->setStream(1200, 0xEF010203);
        tile.monitor()->setStream(1200, 0xEF010203);
        tile.direct().open(1);
        tile.monitorKeyboard(key, modifiers, down);
        std::unique_ptr<BasicCommand> command = taken(tile);
        if (virtualKey == 0) {
            QVERIFY(!command);
        } else {
            QVERIFY(command);
            auto *k = static_cast<MonitorKeyboardCommand *>(command.get());
            QCOMPARE(k->head.type, quint32(WireConst::MonitorKeyboard));
            QCOMPARE(k->head.number, 2u);
            QCOMPARE(int(k->key), virtualKey);
            QCOMPARE(QStringLiteral("%1%2%3%4").arg(k->isDown).arg(k->ctrl).arg(k->shift).arg(k->alt), flags);
        }
        tile.direct().close();
    }

    // Moves and clicks carry the run number and the rates; for a seat that is away they are
    // dropped (and freed: the sanitiser would see a leak).
    void mouse()
    {
        CentralSeat_VModel tile;
        tile.monitor()->setStream(1200, 0xEF010203);
        tile.monitorMouseMove(0.25f, 0.75f);
        tile.monitorMouseClick(0.5f, 0.5f, true, true);
        QVERIFY(!tile.direct().take());
        tile.direct().open(3);
        tile.monitorMouseMove(0.25f, 0.75f);
        std::unique_ptr<BasicCommand> move = taken(tile);
        QVERIFY(move);
        QCOMPARE(move->head.type, quint32(WireConst::MonitorMouseMove));
        QCOMPARE(move->head.number, 1u);
        QCOMPARE(static_cast<MonitorMouseMoveCommand *>(move.get())->yRate, 0.75f);
        tile.monitorMouseClick(0.5f, 0.125f, false, true);
        std::unique_ptr<BasicCommand> click = taken(tile);
        QVERIFY(click);
        auto *c = static_cast<MonitorMouseClickCommand *>(click.get());
        QCOMPARE(c->head.type, quint32(WireConst::MonitorMouseClick));
        QVERIFY(!c->isLeft && c->isDown);
        QCOMPARE(c->yRate, 0.125f);
        tile.direct().close();
    }

    // The countdown starts at 3, a second start restarts it without a signal, three ticks end it
    // and clear the power state; a stop ends it early.
    void powerCountdown()
    {
        CentralSeat_VModel tile;
        QSignalSpy remains(&tile, &CentralSeat_VModel::powerRemainsChanged);
        tile.setPowerState(CentralSeat_VModel::PowerShuttingDown);
        tile.powerStart();
        tile.powerStart();
        QCOMPARE(remains.count(), 1);
        QCOMPARE(tile.powerRemains(), 3);
        QVERIFY(tile.powerCounting());
        tile.powerTimeout();
        tile.powerTimeout();
        QCOMPARE(tile.powerState(), 1);
        tile.powerTimeout();
        QCOMPARE(tile.powerRemains(), 0);
        QVERIFY(!tile.powerCounting());
        QCOMPARE(tile.powerState(), 0);
        QCOMPARE(remains.count(), 4);

        tile.powerStart();
        tile.powerStop();
        QCOMPARE(tile.powerRemains(), 0);
        QVERIFY(!tile.powerCounting());
        tile.powerStop();
        QCOMPARE(remains.count(), 6);
    }

    // Reports signal only on a change; the link state signals on every write.
    void signalsOnChange()
    {
        CentralSeat_VModel tile;
        QSignalSpy ac(&tile, &CentralSeat_VModel::acLineStatusChanged);
        QSignalSpy online(&tile, &CentralSeat_VModel::onlineChanged);
        tile.setAcLineStatus(1);
        tile.setAcLineStatus(1);
        tile.setOnline(true);
        tile.setOnline(true);
        QCOMPARE(ac.count(), 1);
        QCOMPARE(online.count(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_CentralSeat_VModel)
#include "tst_CentralSeat_VModel.moc"
