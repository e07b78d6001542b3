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

void SharePresentRoutes::registerOn(SeatAgentService &agent, ISharePresent &presenter)
{
    using namespace WireConst;
    SeatAgentService *session = &agent;
    ISharePresent *share = &presenter;
    CommandRoutes<> &r = agent.routes();
    r.on<ScreenShareCommand>(ScreenShare, [session, share](ScreenShareCommand *c) {
        share->start(c->head.number, c->ssrc, c->port, c->groupAddress, c->seatCount);
        session->pauseReports();
    });
    r.on<RtpPeerCommand>(RtpPeer, [session, share](RtpPeerCommand *c) {
        if (share->started())
            share->assignPeer(*c);
        else
            session->onRtpPeer(c);
    });
    r.on<MonitorStateCommand>(MonitorState, [session, share](MonitorStateCommand *c) {
        if (c->state < 0 || c->state == 1) {
            if (share->started())
                share->stop();
        }
        if (c->state == 1)
            share->start(c->head.number, c->streamId, c->port, c->groupAddress, SharePresentationValue);
        session->onMonitorState(c);
    });
    r.on<CameraStateCommand>(CameraState, [session, share](CameraStateCommand *c) {
        if (c->state == 0) {
            share->start(c->head.number, c->streamId, c->port, c->groupAddress, SharePresentationValue);
        } else if (share->started()) {
            share->stop();
        }
        session->onCameraState(c);
    });
    agent.onActivityFinished(KindScreenShare, [session, share](quint32) {
        share->stop();
        session->resumeReports();
    });
    QObject::connect(session, &SeatAgentService::activitiesEnded, session, [share] { share->stop(); });
}
