#include "RouteWalk.h"

#include "net/link/CommandRoutes.h"
#include "net/link/ISeatDispatch.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"

#include <QtTest>

#include <memory>

namespace {

// A command that tells when it is deleted.
class CountedCommand : public BasicIntCommand
{
public:
    explicit CountedCommand(int *deleted) : m_deleted(deleted) {}
    ~CountedCommand() override { ++*m_deleted; }

private:
    int *m_deleted;
};

// A tick that routes what a test registers, and does nothing else.
struct RoutingTick : ISeatDispatch
{
    void dispatch() override {}
    void instruct() override {}
    void commandQueued() override {}
    const RoutedCodes &tickRoutes() const override { return routes; }
    CommandRoutes<> routes;
};

std::unique_ptr<BasicCommand> made(quint32 code)
{
    std::unique_ptr<BasicCommand> command(CommandFactory::createForCode(code));
    command->head.type = code;
    return command;
}

} // namespace

// The routing table: a code reaches its typed handler only with the class the route takes, a
// given command is the handler's or deleted, and every table of the program routes each code to
// the class the factory makes for it.
class tst_CommandRoutes : public QObject
{
    Q_OBJECT

private slots:
    void lentCommandReachesItsTypedHandler()
    {
        CommandRoutes<int> routes;
        int seen = 0;
        const VoteContentCommand *handed = nullptr;
        routes.on<VoteContentCommand>(WireConst::VoteContent, [&](int seat, VoteContentCommand *command) {
            seen = seat;
            handed = command;
        });
        const std::unique_ptr<BasicCommand> command = made(WireConst::VoteContent);
        QVERIFY(routes.route(7, command.get()));
        QCOMPARE(seen, 7);
        QCOMPARE(static_cast<const BasicCommand *>(handed), command.get());
        QVERIFY(routes.routes(WireConst::VoteContent));
        QVERIFY(*routes.typeOf(WireConst::VoteContent) == typeid(VoteContentCommand));
    }

    void refusals_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<bool>("bareHeader");
        QTest::newRow("unrouted code") << quint32(WireConst::VoteEnd) << false;
        QTest::newRow("routed code, header only") << quint32(WireConst::VoteReply) << true;
    }

    // A code without a route, or a command of another class than the route takes, reaches no
    // handler and stays the caller's.
    void refusals()
    {
        QFETCH(quint32, code);
        QFETCH(bool, bareHeader);
        CommandRoutes<> routes;
        int calls = 0;
        routes.on<BasicIntCommand>(WireConst::VoteReply, [&](BasicIntCommand *) { ++calls; });
        std::unique_ptr<BasicCommand> command = bareHeader ? std::make_unique<BasicCommand>() : made(code);
        command->head.type = code;
        QVERIFY(!routes.route(command.get()));
        QCOMPARE(calls, 0);
        QVERIFY(!routes.typeOf(WireConst::VoteEnd));
    }

    void givenCommandIsTheHandlersOrDeleted()
    {
        OwnedCommandRoutes<> routes;
        int deleted = 0;
        std::unique_ptr<BasicIntCommand> kept;
        routes.on<BasicIntCommand>(WireConst::VoteReply, [&](std::unique_ptr<BasicIntCommand> command) {
            kept = std::move(command);
        });
        auto routed = std::make_unique<CountedCommand>(&deleted);
        routed->head.type = WireConst::VoteReply;
        const BasicCommand *address = routed.get();
        QVERIFY(routes.route(std::move(routed)));
        QCOMPARE(static_cast<const BasicCommand *>(kept.get()), address);
        QCOMPARE(deleted, 0);

        auto unrouted = std::make_unique<CountedCommand>(&deleted);
        unrouted->head.type = WireConst::VoteEnd;
        QVERIFY(!routes.route(std::move(unrouted)));
        QCOMPARE(deleted, 1);
        kept.reset();
        QCOMPARE(deleted, 2);
    }

    // A second registration of a code replaces the first, which would never run again: the table
    // names the code, the walk of a table counts it as a fault and the program does not start.
    void laterRegistrationReplacesTheEarlierAndIsReported()
    {
        CommandRoutes<> routes;
        QStringList calls;
        routes.on<BasicCommand>(WireConst::ScreenShare, [&](BasicCommand *) { calls << "first"; });
        routes.on<BasicCommand>(WireConst::HandsUp, [&](BasicCommand *) { calls << "hands up"; });
        QVERIFY(routes.rebound().empty());
        routes.on<ScreenShareCommand>(WireConst::ScreenShare, [&](ScreenShareCommand *) { calls << "second"; });
        const std::unique_ptr<BasicCommand> command = made(WireConst::ScreenShare);
        QVERIFY(routes.route(command.get()));
        QCOMPARE(calls, QStringList{"second"});
        QVERIFY(*routes.typeOf(WireConst::ScreenShare) == typeid(ScreenShareCommand));
        QCOMPARE(routes.rebound(), std::vector<quint32>{WireConst::ScreenShare});
        QCOMPARE(routeFaults(routes), QStringList{QStringLiteral("72: registered twice, the earlier handler never runs")});
    }

    // A handler bound ahead of another decides when that one sees the command; without an earlier
    // handler, or with one of another class, handing on does nothing.
    void aheadHandsOnToTheEarlier_data()
    {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("earlier takes the class") << "int" << QStringList{"ahead", "earlier"};
        QTest::newRow("no earlier handler") << "" << QStringList{"ahead"};
        QTest::newRow("earlier takes another class") << "vote" << QStringList{"ahead"};
    }
    void aheadHandsOnToTheEarlier()
    {
        QFETCH(QString, earlier);
        QFETCH(QStringList, calls);
        CommandRoutes<int> routes;
        QStringList seen;
        if (earlier == "int")
            routes.on<BasicIntCommand>(WireConst::VoteReply, [&](int, BasicIntCommand *) { seen << "earlier"; });
        else if (earlier == "vote")
            routes.on<VoteAnswerCommand>(WireConst::VoteReply, [&](int, VoteAnswerCommand *) { seen << "earlier"; });
        routes.ahead<BasicIntCommand>(WireConst::VoteReply,
                                      [&](int seat, BasicIntCommand *command, const CommandRoutes<int>::Next &next) {
            seen << "ahead";
            next(seat, command);
        });
        const std::unique_ptr<BasicCommand> command = made(WireConst::VoteReply);
        QVERIFY(routes.route(3, command.get()));
        QCOMPARE(seen, calls);
        // Bound ahead on purpose: not a second registration.
        QVERIFY(routes.rebound().empty());
    }

    // The central link's own table: every code it routes takes the class the factory makes.
    void linkWorkerRoutesEveryCode()
    {
        SeatHostWorker worker(0x00010006, 0x00020000);
        QCOMPARE(routeFaults(worker.routes()), QStringList());
    }

    void centralLinkReadsWhatItsTablesRoute_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<bool>("tickRoutes");
        QTest::addColumn<bool>("reads");
        QTest::newRow("31 hands up, routed by the tick") << quint32(WireConst::HandsUp) << true << true;
        QTest::newRow("31 hands up, routed nowhere") << quint32(WireConst::HandsUp) << false << false;
        QTest::newRow("54 report, the link's own route") << quint32(WireConst::DistributeReport) << false << true;
        QTest::newRow("1 login, admitted before the tables") << quint32(WireConst::Login) << false << true;
        QTest::newRow("95 vote rank, a notice of the link") << quint32(WireConst::VoteReply) << true << false;
        QTest::newRow("3 offline, a notice of the link") << quint32(WireConst::LoggedOut) << true << false;
        QTest::newRow("2 login result, routed nowhere") << quint32(WireConst::LoginResult) << false << false;
        QTest::newRow("0 keep-alive, even when routed") << quint32(WireConst::KeepAlive) << true << false;
        QTest::newRow("195 above the highest code, even when routed") << 195u << true << false;
    }

    // The central link reads a seat's frame when its own table or the tick's routes the code,
    // but never a notice it makes for the tick itself, nor a code above MaxCommandCode.
    void centralLinkReadsWhatItsTablesRoute()
    {
        QFETCH(quint32, code);
        QFETCH(bool, tickRoutes);
        QFETCH(bool, reads);
        RoutingTick tick;
        if (tickRoutes)
            tick.routes.on<BasicCommand>(code, [](BasicCommand *) {});
        SeatHostWorker worker(0x00010006, 0x00020000);
        worker.setDispatch(&tick);
        QCOMPARE(worker.takesFromSeat(code), reads);
    }

    // A registration that no frame or notice reaches is reported, on either table; a notice of
    // the link routed by the tick is not such a registration.
    void unreachableRegistrationsAreReported()
    {
        RoutingTick tick;
        for (const quint32 code : {quint32(WireConst::HandsUp), quint32(WireConst::VoteReply),
                                   quint32(WireConst::SignInReply), 195u})
            tick.routes.on<BasicCommand>(code, [](BasicCommand *) {});
        SeatHostWorker worker(0x00010006, 0x00020000);
        worker.setDispatch(&tick);
        QCOMPARE(worker.unreachableRoutes(), std::vector<quint32>{195u});
        worker.routes().on<BasicCommand>(200, [](ISeatChannel *, std::unique_ptr<BasicCommand>) {});
        worker.routes().on<LoginCommand>(WireConst::Login, [](ISeatChannel *, std::unique_ptr<LoginCommand>) {});
        QCOMPARE(worker.unreachableRoutes(), (std::vector<quint32>{WireConst::Login, 200u, 195u}));
    }
};

QTEST_MAIN(tst_CommandRoutes)
#include "tst_CommandRoutes.moc"
