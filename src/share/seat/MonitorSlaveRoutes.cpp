#include "share/seat/MonitorSlaveRoutes.h"

#include "classroom/seat/SeatAgentService.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/MonitorCommands.h"
#include "net/wire/WireConst.h"
#include "share/seat/IMonitorSlave.h"

void MonitorSlaveRoutes::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    m_session = &session;
    CommandRoutes<> &r = session.routes();
    // A state may concern the share's presenter too (a watched seat's stream passed on).
    r.ahead<MonitorStateCommand>(MonitorState, [this](MonitorStateCommand *c, const CommandRoutes<>::Next &next) {
        onState(c);
        next(c);
    });
    r.on<MonitorResponseCommand>(MonitorResponse, [this](MonitorResponseCommand *c) {
        m_monitor.launch(c, m_session->link().remoteIp());
    });
    r.ahead<BasicCommand>(KeyFrameRequest, [this](BasicCommand *c, const CommandRoutes<>::Next &next) {
        if (m_monitor.started())
            m_monitor.refreshKeyFrame(c->head.number);
        else
            next(c);
    });
}

void MonitorSlaveRoutes::onState(MonitorStateCommand *state)
{
    SeatLinkWorker &link = m_session->link();
    if (state->state < 0) {
        if (m_monitor.started())
            m_monitor.stop();
        link.denyRemoteInput();
        m_session->resumeReports();
        m_session->setMonitored(m_monitor.started());
    } else if (state->state == 0) {
        m_session->pauseReports();
        m_monitor.start(state);
        // The teacher's keyboard and mouse reach this seat only for this monitor run; a start that
        // failed (after the module ended the earlier run) leaves the gate shut.
        if (m_monitor.started())
            link.allowRemoteInput(state->head.number);
        else
            link.denyRemoteInput();
        m_session->setMonitored(m_monitor.started());
    } else if (state->state == 1) {
        m_session->pauseReports();
    }
}

void MonitorSlaveRoutes::loggedIn(const QString &localAddress)
{
    m_monitor.reset(localAddress);
}

void MonitorSlaveRoutes::tearDown()
{
    m_monitor.stop();
    if (m_session)
        m_session->setMonitored(m_monitor.started());
}
