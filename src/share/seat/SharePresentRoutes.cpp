#include "share/seat/SharePresentRoutes.h"

#include "classroom/seat/SeatAgentService.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/seat/ISharePresent.h"

namespace {
// The seat count a passed-on stream is presented with (the central does not send one).
constexpr quint16 SharePresentationValue = 50;
} // namespace

void SharePresentRoutes::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    using Next = CommandRoutes<>::Next;
    SeatAgentService *agent = &session;
    ISharePresent *share = &m_share;
    CommandRoutes<> &r = session.routes();
    r.on<ScreenShareCommand>(ScreenShare, [agent, share](ScreenShareCommand *c) {
        share->start(c->head.number, c->ssrc, c->port, c->groupAddress, c->seatCount, ISharePresent::Sender::Central);
        agent->pauseReports();
    });
    r.ahead<RtpPeerCommand>(RtpPeer, [share](RtpPeerCommand *c, const Next &next) {
        if (share->started())
            share->assignPeer(*c);
        else
            next(c);
    });
    r.ahead<MonitorStateCommand>(MonitorState, [share](MonitorStateCommand *c, const Next &next) {
        if (c->state < 0 || c->state == 1) {
            if (share->started())
                share->stop();
        }
        if (c->state == 1)
            share->start(c->head.number, c->streamId, c->port, c->groupAddress, SharePresentationValue,
                         ISharePresent::Sender::WatchedSeat);
        next(c);
    });
    r.ahead<CameraStateCommand>(CameraState, [share](CameraStateCommand *c, const Next &next) {
        if (c->state == 0) {
            share->start(c->head.number, c->streamId, c->port, c->groupAddress, SharePresentationValue,
                         ISharePresent::Sender::WatchedSeat);
        } else if (share->started()) {
            share->stop();
        }
        next(c);
    });
    session.onActivityFinished(KindScreenShare, [agent, share](quint32) {
        share->stop();
        agent->resumeReports();
    });
}

void SharePresentRoutes::tearDown()
{
    m_share.stop();
}
