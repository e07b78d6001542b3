#include "RouteWalk.h"
#include "WireBytes.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/CommandFactory.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/WireConst.h"

#include <QtTest>

#include <memory>

class tst_CommandFactory : public QObject
{
    Q_OBJECT

private slots:
    // Every code either end reads has its class; the keep-alive has none.
    void everyReadCodeHasAClass()
    {
        int central = 0, seat = 0;
        for (quint32 code = 0; code < 256; ++code) {
            const bool c = ProtocolCodes::centralReads(code);
            const bool s = ProtocolCodes::seatReads(code);
            central += c;
            seat += s;
            std::unique_ptr<BasicCommand> any(CommandFactory::createForCode(code));
            if (c || s)
                QVERIFY2(any, qPrintable(QString::number(code)));
        }
        QCOMPARE(central, 20);
        QCOMPARE(seat, 64);
        QVERIFY(!std::unique_ptr<BasicCommand>(CommandFactory::createForCode(WireConst::KeepAlive)));
    }

    // Which end reads a code is the receive step's (its tables of routes); the factory makes the
    // class of any code that has one.
    void fromFrame_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("status");
        QTest::newRow("7-byte payload is a parse error") << hex("00000001 000000") << int(CommandFactory::Malformed);
        QTest::newRow("empty payload is a parse error") << QByteArray() << int(CommandFactory::Malformed);
        QTest::newRow("vote answer") << hex("0000005e 00000007 0002 0003") << int(CommandFactory::Parsed);
        QTest::newRow("truncated vote answer") << hex("0000005e 00000007 0002 00") << int(CommandFactory::Malformed);
        QTest::newRow("keep-alive has no class") << hex("00000000 00000000") << int(CommandFactory::Ignored);
        QTest::newRow("unassigned code 200 has no class") << hex("000000c8 00000000") << int(CommandFactory::Ignored);
        QTest::newRow("sign-in reply 193 without its value") << hex("000000c1 00000000") << int(CommandFactory::Malformed);
        QTest::newRow("login short form parses") << hex("00000001 00000000 0000 0000 0000 1f40") << int(CommandFactory::Parsed);
        QTest::newRow("login result") << hex("00000002 00000001 0000000000000001 0101 05 05 00 00000019") << int(CommandFactory::Parsed);
        QTest::newRow("short login result") << hex("00000002 00000001 00000000") << int(CommandFactory::Malformed);
        QTest::newRow("hands up") << hex("0000001f 00000001") << int(CommandFactory::Parsed);
        QTest::newRow("responder answer 84 parses") << hex("00000054 00000003 00000001") << int(CommandFactory::Parsed);
    }
    void fromFrame()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, status);
        CommandFactory::Status got = CommandFactory::Parsed;
        std::unique_ptr<BasicCommand> c(CommandFactory::fromFrame(u8(frame), frame.size(), &got, 4));
        QCOMPARE(int(got), status);
        QCOMPARE(bool(c), status == CommandFactory::Parsed);
        if (c) {
            QCOMPARE(c->linkNumber, 4);
            QCOMPARE(c->head.type, CommandFactory::frameCode(u8(frame), frame.size()));
            // The frame went back to the receive step; the command holds no pointer into it.
            QVERIFY(!c->isLent());
            QVERIFY(!c->data);
        }
    }

    void loginArrivesAsEvent()
    {
        const QByteArray frame = hex("00000001 00000009 0203 0002 7077 0000 1f40 0006 01");
        std::unique_ptr<BasicCommand> c(CommandFactory::fromFrame(u8(frame), frame.size()));
        auto *login = dynamic_cast<LoginCmdEvent *>(c.get());
        QVERIFY(login);
        QCOMPARE(login->head.number, 9u);
        QCOMPARE(login->position, SeatPosition(2, 3));
        QCOMPARE(login->version, quint16(6));
    }

    void keptCommandWritesItsOwnBlock()
    {
        const QByteArray frame = hex("0000005e 00000007 0002 0003");
        std::unique_ptr<BasicCommand> c(CommandFactory::fromFrame(u8(frame), frame.size()));
        QVERIFY(c);
        QVERIFY(c->write());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(c->data), c->length), frame);
    }
};

QTEST_APPLESS_MAIN(tst_CommandFactory)
#include "tst_CommandFactory.moc"
