#include "SeatLinkFixture.h"

#include "net/link/SeatAdmission.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace WireConst;

// Admission without sockets or threads: which login gets which seat, in which order the refusals
// are looked at, and what an admitted claim and a release do to the seat's boxes and the count.
class tst_SeatAdmission : public QObject
{
    Q_OBJECT

    static constexpr quint16 Version = 6;

    struct Team
    {
        explicit Team(int seats = 3) : admission(Version)
        {
            for (int c = 1; c <= seats; ++c) {
                stubs.push_back(std::make_unique<SeatStub>(SeatPosition(1, quint8(c))));
                SeatStub &s = *stubs.back();
                admission.addSeat(s.position, &s.limit,
                                  SeatBoxes{&s.context, &s.direct, &s.vorelind, &s.state, &s.coopName, &s.signIn});
            }
        }
        SeatStub &stub(int column) { return *stubs.at(size_t(column - 1)); }
        std::vector<std::unique_ptr<SeatStub>> stubs;
        SeatAdmission admission;
    };

    static std::unique_ptr<LoginCmdEvent> login(quint8 row, quint8 column, const QString &password = QString())
    {
        auto event = std::make_unique<LoginCmdEvent>();
        event->position = SeatPosition(row, column);
        event->version = Version;
        event->password.setText(password);
        event->mac.setText(QStringLiteral("00:11:22:33:44:55"));
        event->peerAddress = QStringLiteral("127.0.0.2");
        event->peerPort = 50123;
        event->peerFilePort = 26900;
        return event;
    }

private slots:
    void refusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("password");
        QTest::addColumn<qlonglong>("refusal");
        QTest::newRow("admitted") << "" << 2 << "" << 0LL;
        QTest::newRow("version differs") << "version" << 2 << "" << qlonglong(RefusedVersion);
        QTest::newRow("no such seat") << "" << 9 << "" << qlonglong(RefusedNoSuchSeat);
        QTest::newRow("seat linked") << "linked" << 2 << "" << qlonglong(RefusedSeatLinked);
        QTest::newRow("seat linked on the first channel") << "linked first" << 2 << "" << qlonglong(RefusedSeatLinked);
        QTest::newRow("password differs") << "password" << 2 << "wrong" << qlonglong(RefusedPassword);
        QTest::newRow("password right") << "password" << 2 << "secret" << 0LL;
        QTest::newRow("password differs, seat linked") << "password linked" << 2 << "wrong" << qlonglong(RefusedPassword);
        QTest::newRow("password differs, no such seat") << "password" << 9 << "wrong" << qlonglong(RefusedPassword);
        QTest::newRow("address not bound") << "ip" << 2 << "" << qlonglong(RefusedAddress);
        QTest::newRow("mac not bound") << "mac" << 2 << "" << qlonglong(RefusedMac);
        QTest::newRow("inbound nearly full") << "inbound" << 2 << "" << qlonglong(RefusedInboundFull);
    }

    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(int, column);
        QFETCH(QString, password);
        QFETCH(qlonglong, refusal);
        Team team;
        SeatStub &target = team.stub(2);
        const std::unique_ptr<LoginCmdEvent> event = login(1, quint8(column), password);
        std::vector<std::unique_ptr<BasicCommand>> filler;
        if (setup.contains("version"))
            event->version = Version + 1;
        if (setup.contains("linked"))
            target.context.open(setup.contains("first") ? 1 : 5);
        if (setup.contains("password"))
            team.admission.setPassword(QStringLiteral("secret"));
        if (setup.contains("ip")) {
            target.limit.ipLimit = true;
            target.limit.ipBind = QStringLiteral("127.0.0.9");
        }
        if (setup.contains("mac")) {
            target.limit.macLimit = true;
            target.limit.macBind = QStringLiteral("66:77:88:99:aa:bb");
        }
        if (setup.contains("inbound")) {
            while (target.context.inbound().freeSpace() >= 2) {
                filler.push_back(std::make_unique<BasicCommand>());
                QVERIFY(target.context.inbound().push(filler.back().get()));
            }
        }
        const int linkedBefore = team.admission.linkedCount();
        // Asked before the claim, the same verdict, and nothing claimed.
        QCOMPARE(team.admission.refusalOf(*event), refusal);
        QCOMPARE(team.admission.linkedCount(), linkedBefore);
        {
            const SeatAdmission::Claim claim = team.admission.admit(*event, QStringLiteral("127.0.0.1"), false, 3, 0);
            QCOMPARE(claim.refusal(), refusal);
            QCOMPARE(claim.admitted(), refusal == 0);
        }
        QCOMPARE(team.admission.linkedCount(), linkedBefore + (refusal == 0 ? 1 : 0));
        while (target.context.inbound().pop()) {
        }
    }

    // An admitted login claims its seat: counted, its boxes open, its context holding the link's
    // addresses; a release gives all of it back. A started channel cannot log in a second time.
    void claimAndRelease()
    {
        Team team;
        SeatStub &seat = team.stub(1);
        {
            const SeatAdmission::Claim claim =
                team.admission.admit(*login(1, 1), QStringLiteral("127.0.0.1"), false, 4, 7);
            QVERIFY(claim.admitted());
            QCOMPARE(claim.position().seatValue(), SeatPosition(1, 1).seatValue());
            QCOMPARE(claim.boxes().context, &seat.context);
        }
        QCOMPARE(seat.context.channelId(), 4);
        QCOMPARE(seat.context.peerAddress, QStringLiteral("127.0.0.2"));
        QCOMPARE(seat.context.peerPort, quint16(50123));
        QCOMPARE(seat.context.peerFilePort, quint16(26900));
        QCOMPARE(seat.context.localAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(team.admission.linkedAddress(SeatPosition(1, 1)), QStringLiteral("127.0.0.2"));
        QCOMPARE(team.admission.linkedCount(), 1);
        QCOMPARE(team.admission.directOf(SeatPosition(1, 1)), &seat.direct);
        QVERIFY(!team.admission.directOf(SeatPosition(2, 1)));

        QCOMPARE(team.admission.admit(*login(1, 2), QString(), true, 5, 0).refusal(), qlonglong(RefusedSeatLinked));

        team.admission.release(SeatBoxes{&seat.context, &seat.direct, &seat.vorelind, &seat.state, &seat.coopName,
                                         &seat.signIn});
        QCOMPARE(seat.context.channelId(), 0);
        QCOMPARE(team.admission.linkedCount(), 0);
        QVERIFY(team.admission.linkedAddress(SeatPosition(1, 1)).isEmpty());
    }

    // A login for seat (0, 0) takes the first free seat in the map's order, until none is left.
    void anySeatTakesTheFirstFree()
    {
        Team team(2);
        QList<quint16> granted;
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(team.admission.refusalOf(*login(0, 0)), 0LL);
            const SeatAdmission::Claim claim = team.admission.admit(*login(0, 0), QString(), false, i + 1, 0);
            QVERIFY(claim.admitted());
            granted << claim.position().seatValue();
        }
        QCOMPARE(granted, (QList<quint16>{SeatPosition(1, 1).seatValue(), SeatPosition(1, 2).seatValue()}));
        QCOMPARE(team.admission.refusalOf(*login(0, 0)), qlonglong(RefusedNoFreeSeat));
        QCOMPARE(team.admission.admit(*login(0, 0), QString(), false, 3, 0).refusal(), qlonglong(RefusedNoFreeSeat));
        QList<SeatPosition> linked, free;
        team.admission.collectSeats(linked, free);
        QCOMPARE(linked.size(), 2);
        QVERIFY(free.isEmpty());
    }
};

QTEST_MAIN(tst_SeatAdmission)
#include "tst_SeatAdmission.moc"
