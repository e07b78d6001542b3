#include "share/seat/CameraSlaveRoutes.h"

#include "classroom/seat/SeatAgentService.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/WireConst.h"
#include "share/seat/ICameraSlave.h"

void CameraSlaveRoutes::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    m_session = &session;
    CommandRoutes<> &r = session.routes();
    r.on<BasicCommand>(CameraQuery, [this](BasicCommand *c) { m_camera.queryCameras(c->head.number); });
    // A state may concern the share's presenter too (a watched seat's camera passed on).
    r.ahead<CameraStateCommand>(CameraState, [this](CameraStateCommand *c, const CommandRoutes<>::Next &next) {
        onState(c);
        next(c);
    });
    r.on<BasicCommand>(CameraReportGrant, [this](BasicCommand *) { m_camera.reportCameras(); });
    r.on<CameraResponseCommand>(CameraResponse, [this](CameraResponseCommand *c) {
        m_camera.launch(c, m_session->link().remoteIp());
    });
    r.on<CameraFocusCommand>(CameraFocus, [this](CameraFocusCommand *c) { m_camera.applyFocus(c); });
    r.on<BasicCommand>(CameraFocusEnd, [this](BasicCommand *) { m_camera.clearFocus(); });
    r.ahead<BasicCommand>(KeyFrameRequest, [this](BasicCommand *c, const CommandRoutes<>::Next &next) {
        if (m_camera.started())
            m_camera.refreshKeyFrame(c->head.number);
        else
            next(c);
    });
}

void CameraSlaveRoutes::onState(CameraStateCommand *state)
{
    if (state->state < 0) {
        // Also a start that still waits for the seat's camera list ends here.
        m_camera.changeState(state);
        m_session->resumeReports();
    } else if (state->state == 0) {
        m_session->pauseReports();
    } else {
        m_session->pauseReports();
        m_camera.changeState(state);
    }
}

void CameraSlaveRoutes::loggedIn(const QString &localAddress)
{
    m_camera.reset(localAddress);
}

void CameraSlaveRoutes::tearDown()
{
    m_camera.stop();
}
