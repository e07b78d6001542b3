#pragma once

// Routing of received control-link commands: one registration per command code binds the code to
// a typed handler; the table does the one cast.
//
// Adding a command: its code in WireConst, its class in CommandFactory::createForCode, and one
// line where the receiving end's table is filled, by the activity that takes the command when it
// joins its end's session (ISessionActivity::takeRoutes on the central, ISeatActivity::takeRoutes
// on the seat; the composition, src/app/AppComposition.cpp, adds the activities), e.g.
//     session.routes().on<VoteContentCommand>(VoteContent, this, &VoteResponseModule::onContent);
// or, for a handler that needs more than the command, a lambda:
//     session.routes().on<BasicCommand>(VoteCollect, [this, &session](BasicCommand *) {
//         onCollect(session.loginConfirmed()); });
// T is the class CommandFactory makes for the code (BasicCommand when the handler reads only the
// header); tst_CommandRoutes and the two services' tests walk every code and check that each
// routed code gets that class. A code is registered once per table: a second `on` for it replaces
// the earlier handler, which would never run again, so the table reports it (`rebound`) and the
// program does not start with one (AppComposition::checkRoutes); two activities that take one code
// chain with `ahead`, the later one handing the command on.
// The three tables, and the thread each handler runs on:
//   SeatAgentService::routes()     CommandRoutes<>                    seat, GUI thread (10 ms tick)
//   SeatDispatchService::routes()  CommandRoutes<CentralSeat_VModel*> central, GUI thread (tick)
//   SeatHostWorker::routes()       OwnedCommandRoutes<ISeatChannel*>  central, the seat's channel
//                                  thread, before the tick: the handler owns the command and
//                                  must not block; fill this table before the session starts.
// Which codes an end reads off the wire follows from its tables: the seat's link passes on what
// its tick routes; the central's link handles what its own table routes and passes on the rest of
// what the tick routes (never a code above WireConst::MaxCommandCode, nor a notice the link makes
// itself). A command that only the tick handles is therefore one line on the tick's table; a
// registration that no frame can reach is reported (SeatHostWorker::unreachableRoutes,
// SeatAgentService::unreachableRoutes) and the program does not start with one.
// The seat's end of an activity (code 70 with its kind) is registered beside its routes
// (SeatAgentService::onActivityFinished).

#include "net/wire/BasicCommand.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace CommandRouting {

// How a table hands a command to its handler: lent for the call, or given away.
enum class Hand { Lent, Given };

template<Hand hand, typename T>
using Passed = std::conditional_t<hand == Hand::Lent, T *, std::unique_ptr<T>>;

// The codes a table routes, as the other side of a hand-over sees them: the link thread passes a
// received command on to its tick only when the tick's table routes its code.
class Codes
{
public:
    virtual bool routes(quint32 code) const = 0;
    virtual std::vector<quint32> codes() const = 0;

protected:
    ~Codes() = default;
};

template<Hand hand, typename... Context>
class Table final : public Codes
{
public:
    using Command = Passed<hand, BasicCommand>;

    // Binds `code` to `handler`, called as handler(context..., Passed<T>) with the command as
    // class T. A code bound already is bound anew and reported by `rebound`.
    template<typename T, typename Handler>
    void on(quint32 code, Handler handler)
    {
        if (m_routes.count(code) != 0)
            m_rebound.push_back(code);
        bind<T>(code, std::move(handler));
    }

    // How a handler bound ahead of another hands a command on to it.
    using Next = std::function<void(Context..., Command)>;

    // Binds `code` to `handler` ahead of the handler the code has now: called as
    // handler(context..., Passed<T>, next), where next(context..., command) hands the command on
    // to that earlier handler (it does nothing when the code had none, or when the earlier one
    // takes another class). Two modules that take one code chain this way; the later one decides
    // whether, and when, the earlier one sees the command.
    template<typename T, typename Handler>
    void ahead(quint32 code, Handler handler)
    {
        std::shared_ptr<const Route> earlier;
        const auto found = m_routes.find(code);
        if (found != m_routes.end())
            earlier = std::make_shared<const Route>(found->second);
        Next next = [earlier](Context... context, Command command) {
            if (earlier && earlier->accepts(*command))
                earlier->call(context..., std::move(command));
        };
        bind<T>(code, [handler = std::move(handler), next = std::move(next)](Context... context, Passed<hand, T> command) {
            handler(context..., std::move(command), next);
        });
    }

    // The same for a module's member function (what it returns is not looked at).
    template<typename T, typename Module, typename Result>
    void on(quint32 code, Module *module, Result (Module::*method)(Context..., Passed<hand, T>))
    {
        on<T>(code, [module, method](Context... context, Passed<hand, T> command) {
            (module->*method)(context..., std::move(command));
        });
    }

    // The codes bound again with `on` after they had a handler, in the order it happened: each
    // left an earlier handler that never runs.
    const std::vector<quint32> &rebound() const { return m_rebound; }

    // Hands the command to its code's handler. false when the code has no route or the command is
    // not of the route's class (a lent command stays the caller's; a given one is deleted).
    bool route(Context... context, Command command) const
    {
        const auto found = m_routes.find(command->head.type);
        if (found == m_routes.end() || !found->second.accepts(*command))
            return false;
        found->second.call(context..., std::move(command));
        return true;
    }

    bool routes(quint32 code) const override { return m_routes.count(code) != 0; }
    // The class a code's handler takes; null for an unrouted code.
    const std::type_info *typeOf(quint32 code) const
    {
        const auto found = m_routes.find(code);
        return found == m_routes.end() ? nullptr : found->second.type;
    }
    // Whether the code's handler takes this command (false for an unrouted code).
    bool accepts(quint32 code, const BasicCommand &command) const
    {
        const auto found = m_routes.find(code);
        return found != m_routes.end() && found->second.accepts(command);
    }
    std::vector<quint32> codes() const override
    {
        std::vector<quint32> all;
        for (const auto &entry : m_routes)
            all.push_back(entry.first);
        return all;
    }

private:
    struct Route
    {
        const std::type_info *type = nullptr;
        bool (*accepts)(const BasicCommand &) = nullptr;
        std::function<void(Context..., Command)> call;
    };

    // Binds without looking at an earlier handler: `on` reports it, `ahead` keeps it.
    template<typename T, typename Handler>
    void bind(quint32 code, Handler handler)
    {
        Route route;
        route.type = &typeid(T);
        route.accepts = [](const BasicCommand &command) { return dynamic_cast<const T *>(&command) != nullptr; };
        route.call = [handler = std::move(handler)](Context... context, Command command) {
            if constexpr (hand == Hand::Lent)
                handler(context..., static_cast<T *>(command));
            else
                handler(context..., std::unique_ptr<T>(static_cast<T *>(command.release())));
        };
        m_routes[code] = std::move(route);
    }

    std::map<quint32, Route> m_routes;
    std::vector<quint32> m_rebound;
};

} // namespace CommandRouting

using RoutedCodes = CommandRouting::Codes;
// The command stays the caller's; handlers read it during the call.
template<typename... Context>
using CommandRoutes = CommandRouting::Table<CommandRouting::Hand::Lent, Context...>;
// The handler owns the command.
template<typename... Context>
using OwnedCommandRoutes = CommandRouting::Table<CommandRouting::Hand::Given, Context...>;
