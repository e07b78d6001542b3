#include "classroom/seat/RcmdModule.h"
#include "classroom/seat/SeatAgentService.h"

#include "net/wire/BasicCommand.h"
#include "net/wire/WireConst.h"
#include "platform/IPowerControl.h"

#include <QDebug>

RcmdModule::RcmdModule(IPowerControl *power, QObject *parent) : QObject(parent), m_power(power)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &RcmdModule::onTimeout);
}

void RcmdModule::setState(int state)
{
    m_state = state;
    emit stateChanged();
}

void RcmdModule::launch(bool shutdown)
{
    m_timer.stop();
    m_remainSeconds = CountdownSeconds;
    emit remainSecondsChanged();
    setState(shutdown ? ShutdownPending : RestartPending);
    m_timer.start();
}

void RcmdModule::onTimeout()
{
    --m_remainSeconds;
    emit remainSecondsChanged();
    if (m_remainSeconds > 0)
        return;
    m_timer.stop();
    const bool reboot = m_state != ShutdownPending;
    if (m_state != Idle && m_power)
        m_power->exitWindows(reboot);
    setState(Idle);
}

void RcmdModule::stop()
{
    if (m_state == Idle)
        return;
    m_timer.stop();
    setState(Idle);
}

void RcmdModule::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    CommandRoutes<> &r = session.routes();
    r.on<BasicCommand>(PowerShutdown, [this](BasicCommand *) {
        qDebug() << "cc Shutdown";
        launch(true);
    });
    r.on<BasicCommand>(PowerRestart, [this](BasicCommand *) {
        qDebug() << "cc Reboot";
        launch(false);
    });
    r.on<BasicCommand>(PowerCancel, [this](BasicCommand *) {
        qDebug() << "cc PowerCancel";
        stop();
    });
}
