#include "classroom/seat/SeatRoundModule.h"

#include "history/LogGlobal.h"
#include "history/LogItem.h"
#include "net/wire/BasicCommand.h"
#include "net/link/SeatLinkWorker.h"

SeatRoundModule::SeatRoundModule(SeatLinkWorker *linkWorker, QObject *parent)
    : QObject(parent), m_linkWorker(linkWorker), m_clock(monotonicLinkClock())
{
}

SeatRoundModule::~SeatRoundModule() = default;

LogGlobal &SeatRoundModule::log()
{
    return m_log ? *m_log : LogGlobal::instance();
}

qint64 SeatRoundModule::now() const
{
    return m_clock();
}

void SeatRoundModule::setStarted(bool started)
{
    m_started = started;
    emit startedChanged();
}

void SeatRoundModule::setRound(int round)
{
    m_round = round;
    emit roundChanged();
}

void SeatRoundModule::open(quint32 activity, int round)
{
    m_activity = activity;
    setStarted(true);
    setRound(round);
}

bool SeatRoundModule::send(std::unique_ptr<BasicCommand> command)
{
    command->head.number = m_activity;
    if (!m_linkWorker || !command->write() || !m_linkWorker->outbox().post(command.get()))
        return false;
    command.release(); // the outbox owns it now
    return true;
}
