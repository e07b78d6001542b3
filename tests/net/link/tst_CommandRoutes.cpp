#include "RouteWalk.h"

#include "net/link/CommandRoutes.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/ActivityCommands.h"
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

    void laterRegistrationReplacesTheEarlier()
    {
        CommandRoutes<> routes;
        QStringList calls;
        routes.on<BasicCommand>(WireConst::ScreenShare, [&](BasicCommand *) { calls << "first"; });
        routes.on<ScreenShareCommand>(WireConst::ScreenShare, [&](ScreenShareCommand *) { calls << "second"; });
        const std::unique_ptr<BasicCommand> command = made(WireConst::ScreenShare);
        QVERIFY(routes.route(command.get()));
        QCOMPARE(calls, QStringList{"second"});
        QVERIFY(*routes.typeOf(WireConst::ScreenShare) == typeid(ScreenShareCommand));
    }

    // The central link's receive step: every code it reads off the wire but the login (admitted
    // before the table) is routed, each to the class the factory makes.
    void linkWorkerRoutesEveryCode()
    {
        SeatHostWorker worker(0x00010006, 0x00020000);
        QCOMPARE(routeFaults(worker.routes(), &WireConst::centralAccepts, {WireConst::Login}), QStringList());
    }
};

QTEST_MAIN(tst_CommandRoutes)
#include "tst_CommandRoutes.moc"
