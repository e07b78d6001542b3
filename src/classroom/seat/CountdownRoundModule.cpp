#include "classroom/seat/CountdownRoundModule.h"

#include "core/BaseDBModel.h"
#include "history/LogGlobal.h"

#include <QVariant>

#include <algorithm>

CountdownRoundModule::CountdownRoundModule(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver,
                                           QObject *parent)
    : PictureRoundModule(linkWorker, fileReceiver, parent)
{
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &CountdownRoundModule::tick);
}

CountdownRoundModule::~CountdownRoundModule() = default;

void CountdownRoundModule::setState(int state)
{
    m_state = state;
    emit stateChanged();
}

void CountdownRoundModule::setTimeOfRemain(int seconds)
{
    m_timeOfRemain = seconds;
    emit timeOfRemainChanged();
}

void CountdownRoundModule::setLimitSeconds(int seconds)
{
    m_limitSeconds = seconds;
    emit limitSecondsChanged();
}

void CountdownRoundModule::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void CountdownRoundModule::resetClocks()
{
    m_hostStartClock = 0;
    m_seatStartClock = 0;
}

void CountdownRoundModule::setRecord(const char *column, const QVariant &value)
{
    if (BaseDBModel *row = record())
        row->setProperty(column, value);
}

int CountdownRoundModule::recordInt(const char *column) const
{
    BaseDBModel *row = record();
    return row ? row->property(column).toInt() : 0;
}

void CountdownRoundModule::beginAnswering(qint64 hostClock)
{
    setState(Answering);
    m_seatStartClock = log().clockMSecs();
    m_hostStartClock = hostClock;
    setTimeOfRemain(m_limitSeconds);
    m_answerStart = now();
    m_timer.start();
    setRecord("limitSeconds", m_limitSeconds);
}

void CountdownRoundModule::tick()
{
    if (m_limitSeconds > 0 && m_state == Answering)
        updateRemain();
}

void CountdownRoundModule::updateRemain()
{
    const qint64 elapsed = now() - m_answerStart;
    qint64 remain = (qint64(m_limitSeconds) * 1000 - qint64(recordInt("activeSeconds")) * 1000 - elapsed) / 1000;
    if (remain < 0)
        remain = 0;
    if (remain != m_timeOfRemain)
        setTimeOfRemain(int(remain));
}

void CountdownRoundModule::onHostClock(qint64 hostClock)
{
    if (!started() || m_state != Answering || hostClock <= m_hostStartClock)
        return;
    const qint64 passed = (hostClock - m_hostStartClock) / 1000;
    setTimeOfRemain(int(std::max<qint64>(0, m_limitSeconds - passed)));
    setRecord("activeSeconds", m_limitSeconds - m_timeOfRemain);
}

void CountdownRoundModule::submitByStudent()
{
    setState(Answered);
    updateRemain();
    if (!submitAnswer()) {
        // Not sent: the student can answer again.
        setState(Answering);
    }
}

void CountdownRoundModule::collect(bool loginConfirmed)
{
    if (!started() || m_state != Answering)
        return;
    setState(Answered);
    updateRemain();
    if (loginConfirmed)
        submitAnswer();
    setRecord("isCollected", true);
}

void CountdownRoundModule::endAnswering()
{
    if (!started() || m_state == Ended)
        return;
    if (m_state == Answering)
        updateRemain();
    setState(Ended);
    m_timer.stop();
}

void CountdownRoundModule::takeRank(int value)
{
    if (!started() || m_state == Shown)
        return;
    setRank(value == 0 ? -1 : value);
    setRecord("rank", m_rank);
}

void CountdownRoundModule::stopCountdown()
{
    setState(Shown);
    m_timer.stop();
}
