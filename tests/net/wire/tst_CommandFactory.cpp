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
    void everyAcceptedCodeHasAClass()
    {
        int central = 0, seat = 0;
        for (quint32 code = 0; code < 256; ++code) {
            const bool c = WireConst::centralAccepts(code);
            const bool s = WireConst::seatAccepts(code);
            central += c;
            seat += s;
            std::unique_ptr<BasicCommand> any(CommandFactory::createForCode(code));
            if (c || s)
                QVERIFY2(any, qPrintable(QString::number(code)));
            std::unique_ptr<BasicCommand> atCentral(CommandFactory::create(code, LinkEnd::Central));
            QCOMPARE(bool(atCentral), c);
            std::unique_ptr<BasicCommand> atSeat(CommandFactory::create(code, LinkEnd::Seat));
            QCOMPARE(bool(atSeat), s);
        }
        QCOMPARE(central, 20);
        QCOMPARE(seat, 64);
        QVERIFY(!WireConst::centralAccepts(0));
        QVERIFY(!WireConst::seatAccepts(0));
    }

    void fromFrame_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("status");
        const int central = int(LinkEnd::Central), seat = int(LinkEnd::Seat);
        QTest::newRow("central: 7-byte payload is a parse error") << central << hex("00000001 000000") << int(CommandFactory::Malformed);
        QTest::newRow("central: empty payload is a parse error") << central << QByteArray() << int(CommandFactory::Malformed);
        QTest::newRow("central: vote answer") << central << hex("0000005e 00000007 0002 0003") << int(CommandFactory::Parsed);
        QTest::newRow("central: truncated vote answer") << central << hex("0000005e 00000007 0002 00") << int(CommandFactory::Malformed);
        QTest::newRow("central: login result is not for it") << central << hex("00000002 00000000") << int(CommandFactory::Ignored);
        QTest::newRow("central: keep-alive ignored") << central << hex("00000000 00000000") << int(CommandFactory::Ignored);
        QTest::newRow("central: code above 192 ignored") << central << hex("000000c1 00000000") << int(CommandFactory::Ignored);
        QTest::newRow("central: login short form parses") << central << hex("00000001 00000000 0000 0000 0000 1f40") << int(CommandFactory::Parsed);
        QTest::newRow("seat: login result") << seat << hex("00000002 00000001 0000000000000001 0101 05 05 00 00000019") << int(CommandFactory::Parsed);
        QTest::newRow("seat: short login result") << seat << hex("00000002 00000001 00000000") << int(CommandFactory::Malformed);
        QTest::newRow("seat: hands up is not for it") << seat << hex("0000001f 00000001") << int(CommandFactory::Ignored);
        QTest::newRow("seat: responder answer 84 parses") << seat << hex("00000054 00000003 00000001") << int(CommandFactory::Parsed);
    }
    void fromFrame()
    {
        QFETCH(int, end);
        QFETCH(QByteArray, frame);
        QFETCH(int, status);
        CommandFactory::Status got = CommandFactory::Parsed;
        std::unique_ptr<BasicCommand> c(CommandFactory::fromFrame(LinkEnd(end), u8(frame), frame.size(), &got, 4));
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
        std::unique_ptr<BasicCommand> c(CommandFactory::fromFrame(LinkEnd::Central, u8(frame), frame.size()));
        auto *login = dynamic_cast<LoginCmdEvent *>(c.get());
        QVERIFY(login);
        QCOMPARE(login->head.number, 9u);
        QCOMPARE(login->position, SeatPosition(2, 3));
        QCOMPARE(login->version, quint16(6));
    }

    void keptCommandWritesItsOwnBlock()
    {
        const QByteArray frame = hex("0000005e 00000007 0002 0003");
        std::unique_ptr<BasicCommand> c(CommandFactory::fromFrame(LinkEnd::Central, u8(frame), frame.size()));
        QVERIFY(c);
        QVERIFY(c->write());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(c->data), c->length), frame);
    }
};

QTEST_APPLESS_MAIN(tst_CommandFactory)
#include "tst_CommandFactory.moc"
