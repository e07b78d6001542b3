#include "share/seat/VideoLivePresentRoutes.h"

#include "classroom/seat/SeatAgentService.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"
#include "share/seat/IVideoLivePresent.h"

void VideoLivePresentRoutes::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    CommandRoutes<> &r = session.routes();
    r.on<VideoLiveCommand>(VideoLive, [this](VideoLiveCommand *c) {
        m_player.start(c->head.number, c->payloadSize, c->seatCount);
    });
    r.on<VideoLiveSessionCommand>(VideoLiveSession, [this](VideoLiveSessionCommand *c) { m_player.launchSession(c); });
    r.ahead<RtpPeerCommand>(RtpPeer, [this](RtpPeerCommand *c, const CommandRoutes<>::Next &next) {
        if (m_player.started())
            m_player.assignPeer(c);
        else
            next(c);
    });
    session.onActivityFinished(KindVideoLive, [this](quint32 number) {
        if (number == m_player.activityNumber())
            m_player.stop();
    });
}

void VideoLivePresentRoutes::tearDown()
{
    m_player.stop();
}
