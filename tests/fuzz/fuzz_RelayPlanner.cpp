// fuzz-libs: media net core
// The central's relay planner fed by its seats' receive reports, as any logged-in seat may send
// them (code, activity number, counts, the extended fields with a port and a value), and by the
// links' ends and the seats added and removed while it is stopped, on a clock the input steps. After
// every pass the plan must hold together: at most ten direct entries, none with a parent, at most
// ten children each, every parent a placed entry of the plan, no cycle, and the shared budget
// within its bound; every command a seat is told must be a peer or a key-frame request.
#include "media/relay/P2pRtpExHandle.h"
#include "net/base/DispatchCounter.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/ContextChannel.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

constexpr int Seats = 24;
constexpr quint32 Activity = 7;

struct Seat
{
    explicit Seat(int index)
        : key(quint16((1 + index / 10) << 8 | (1 + index % 10)))
    {
        // Two addresses of the central, as with two network cards.
        channel.localAddress = index % 3 ? QStringLiteral("10.9.0.1") : QStringLiteral("10.8.0.1");
        channel.peerAddress = QStringLiteral("10.9.1.%1").arg(index + 1);
        direct.open(1);
    }
    ~Seat() { direct.close(); }

    quint16 key;
    bool added = false;
    ContextChannel channel;
    CallbackDirect direct;
};

void checkTold(Seat &seat)
{
    while (BasicCommand *c = seat.direct.take()) {
        if (c->head.type != WireConst::RtpPeer && c->head.type != WireConst::KeyFrameRequest)
            __builtin_trap();
        delete c;
    }
}

void checkPlan(const P2pRtpExHandle &planner, const DispatchCounter &budget,
               const std::vector<std::unique_ptr<Seat>> &seats)
{
    const QVector<quint16> direct = planner.directKeys();
    if (direct.size() > P2pRtpExHandle::MaxDirect || budget.count() < 0 || budget.count() > DispatchCounter::Limit)
        __builtin_trap();
    for (quint16 key : direct) {
        const P2pRtpExHandle::Entry *e = planner.entry(key);
        if (!e || e->parent)
            __builtin_trap();
    }
    for (const auto &seat : seats) {
        const P2pRtpExHandle::Entry *e = planner.entry(seat->key);
        if (!e)
            continue;
        if (int(e->children.size()) > P2pRtpExHandle::MaxChildren)
            __builtin_trap();
        int depth = 0;
        for (const P2pRtpExHandle::Entry *up = e->parent; up; up = up->parent) {
            if (++depth > Seats + 1 || up->state != P2pRtpExHandle::Placed
                || (depth == 1 && up->children.count(e->key) == 0))
                __builtin_trap();
        }
        for (const auto &child : e->children) {
            if (!child.second || child.second->parent != e)
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool once = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)once;
    qint64 ms = 100000;
    DispatchCounter budget;
    std::vector<std::unique_ptr<Seat>> seats;
    for (int i = 0; i < Seats; ++i)
        seats.push_back(std::make_unique<Seat>(i));
    ContextChannel senderChannel;
    CallbackDirect senderDirect;
    senderDirect.open(1);
    const bool seatSends = size > 0 && data[0] & 1;
    {
        P2pRtpExHandle planner(&budget, [&ms] { return ms; });
        planner.reset(Activity, seatSends ? &senderChannel : nullptr, seatSends ? &senderDirect : nullptr, 5000);
        for (size_t at = 1; at + 4 <= size; at += 4) {
            const uint8_t op = data[at];
            Seat &seat = *seats[size_t(data[at + 1] % Seats)];
            switch (op % 5) {
            case 0:
            case 1: {
                auto *r = new RtpReportCommand;
                r->head.type = op & 0x10 ? WireConst::RtpReportKeyFrame : WireConst::RtpReport;
                r->head.number = op & 0x20 ? Activity : data[at + 3];
                r->expected = quint32(data[at + 2]) * (op & 0x40 ? 1000 : 1);
                r->received = data[at + 3];
                r->hasExtra = op & 0x80;
                r->port = quint16(6000 + data[at + 2]);
                r->extra = r->hasExtra ? data[at + 3] : 0;
                seat.channel.postRtpReport(r); // takes it
                break;
            }
            case 2:
                // The seat's link closed, or it logs in again.
                if (op & 0x10)
                    seat.channel.close();
                else
                    seat.channel.open(1);
                break;
            case 3:
                if (seat.added) {
                    seat.added = !planner.removeSeat(seat.key);
                } else {
                    seat.added = planner.addSeat(seat.key, &seat.channel, &seat.direct);
                }
                break;
            default:
                ms += qint64(data[at + 2]) * 16;
                break;
            }
            planner.pass();
            checkPlan(planner, budget, seats);
            for (auto &s : seats)
                checkTold(*s);
        }
        planner.reset(0, nullptr, nullptr, 0);
    }
    senderDirect.close();
    if (budget.count() != 0)
        __builtin_trap();
    return 0;
}
