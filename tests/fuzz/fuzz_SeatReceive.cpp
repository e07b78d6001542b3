// fuzz-libs: net core
// The central's receive path for a connected, admitted seat: the input is the byte stream the
// seat sends after its login (cut into reads whose size the first byte picks). Every frame goes
// through the channel's framing into the link worker's receive step with a vote, a responder or a
// true/false round and a sign-in open; the tick drains the seat's inbound ring between reads, and
// the link closes at the end.
#include "net/wire/BasicCommand.h"
#include "net/boxes/CallbackCoopName.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/CallbackSignIn.h"
#include "net/boxes/CallbackState.h"
#include "net/boxes/CallbackVorelind.h"
#include "net/boxes/ContextChannel.h"
#include "net/link/ISeatChannel.h"
#include "net/link/ISeatClocker.h"
#include "net/link/ISeatDispatch.h"
#include "net/wire/LoginCommand.h"
#include "net/framing/ParseBuffer.h"
#include "net/framing/ParseUshort.h"
#include "net/link/SeatChannel.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

#include <QtGlobal>

#include <cstdint>
#include <memory>

using namespace WireConst;

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Clock : ISeatClocker
{
    qint64 identity() override { return 20261214150102123LL; }
    qint64 clockMSecs() override { return ++now; }
    qint64 now = 1700000000000LL;
};

// A tick that routes every code: the link passes on whatever it does not handle itself.
struct Dispatch : ISeatDispatch
{
    Dispatch()
    {
        for (quint32 code = 1; code <= MaxCommandCode; ++code)
            routes.on<BasicCommand>(code, [](BasicCommand *) {});
    }
    void dispatch() override {}
    void instruct() override {}
    void commandQueued() override {}
    const RoutedCodes &tickRoutes() const override { return routes; }
    CommandRoutes<> routes;
};

// A connection without a socket: what the receive step writes back is only checked for a frame.
struct FuzzChannel : ISeatChannel
{
    void start(FlushGate *, ISeatClocker *) override { started = true; }
    void stop() override { started = false; }
    bool isStarted() const override { return started; }
    bool sendNow(BasicCommand *command) override
    {
        if (!command || !command->data || command->length < HeadDataSize)
            __builtin_trap();
        return true;
    }
    int channelId() const override { return 9; }
    QString peerAddress() const override { return QStringLiteral("127.0.0.2"); }
    quint16 peerPort() const override { return 50000; }
    QString localAddress() const override { return QStringLiteral("127.0.0.1"); }
    void attachSeat(const SeatBoxes &b, SeatPosition p) override
    {
        boxes = b;
        where = p;
        ++links;
    }
    const SeatBoxes &seat() const override { return boxes; }
    SeatPosition position() const override { return where; }
    int linkNumber() const override { return links; }
    // A judged login ends its judging, whatever the frame held.
    void setJudging(bool on) override { judging = on; }
    void closeLink() override {}
    bool isClosing() const override { return false; }
    void noteMalformed() override {}

    bool started = false;
    bool judging = false;
    SeatBoxes boxes;
    SeatPosition where;
    int links = 0;
};

struct Seat
{
    ContextChannel context;
    CallbackDirect direct;
    CallbackVorelind vorelind;
    CallbackState state;
    CallbackCoopName coopName;
    CallbackSignIn signIn;

    void drain()
    {
        while (BasicCommand *c = context.inbound().pop())
            delete c;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    if (size < 1)
        return 0;
    static const ParseUshort framer;
    const uint8_t mode = data[0];
    ++data;
    --size;

    Clock clock;
    Dispatch dispatch;
    Seat seat;
    SeatHostWorker worker((1u << 16) | 6u, 2u << 16);
    worker.setDispatch(&dispatch);
    worker.addSeat(SeatPosition(1, 1), nullptr, &seat.context, &seat.direct, &seat.vorelind, &seat.state,
                   &seat.coopName, &seat.signIn);

    FuzzChannel channel;
    LoginCommand login;
    login.head.type = Login;
    login.position = SeatPosition(1, 1);
    login.version = 6;
    login.write();
    worker.onCommand(&channel, login.data, login.length);
    if (!channel.isStarted())
        __builtin_trap();
    seat.drain();

    const int kinds[] = {KindVote, KindResponder, KindTrueOrFalse, KindCameraMonitor};
    worker.beginVorelind(kinds[mode & 3]);
    worker.setVoteOptionCount((mode >> 2) & 7);
    worker.setAnswering((mode & 0x20) == 0);
    if ((mode & 0x40) == 0)
        worker.beginSignIn();

    ParseBuffer cursor(ControlFrameLimit, ParseCarryInitial);
    const size_t step = (mode & 0x80) ? 1 + (mode & 0x0F) : size;
    size_t pos = 0;
    while (pos < size) {
        const size_t n = std::min(step, size - pos);
        const bool ok = SeatChannel::feedFrames(framer, cursor, data + pos, int(n), &worker, &channel);
        if (channel.judging)
            __builtin_trap();
        seat.drain();
        if (!ok)
            break;
        pos += n;
    }
    worker.onChannelClosed(&channel);
    seat.drain();
    worker.clearSeats();
    return 0;
}
