#include "classroom/central/activities/CountdownRound.h"

#include "classroom/central/activities/ActivityClock.h"
#include "classroom/central/activities/ActivityRunner.h"
#include "classroom/central/activities/ActivityTimer.h"
#include "classroom/central/activities/QuestionPicture.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/WireConst.h"

CountdownRound::CountdownRound(ActivityRunner *runner, ActivityClock *clock, QuestionPicture *picture,
                               const Commands &commands, RankOf rankOf, std::function<void()> publish,
                               QObject *parent)
    : QObject(parent),
      m_runner(runner),
      m_clock(clock),
      m_picture(picture),
      m_commands(commands),
      m_rankOf(std::move(rankOf)),
      m_publish(std::move(publish)),
      m_tickTimer(m_clock->createTimer(TickMs, false, this)),
      m_publicationTimer(m_clock->createTimer(AnswerDelayMs, true, this))
{
    connect(m_tickTimer, &ActivityTimer::timeout, this, &CountdownRound::onTick);
    connect(m_publicationTimer, &ActivityTimer::timeout, this, &CountdownRound::onPublicationDue);
}

CountdownRound::~CountdownRound() = default;

bool CountdownRound::linkStarted() const
{
    return m_runner->seatHost()->isRunning();
}

bool CountdownRound::linkFree() const
{
    return linkStarted() && m_runner->seatHost()->vorelindKind() == WireConst::KindNone;
}

bool CountdownRound::holdsLink() const
{
    return m_runner->seatHost()->vorelindKind() == m_commands.kind;
}

bool CountdownRound::isCurrent(const BasicCommand &command) const
{
    SeatHostWorker *host = m_runner->seatHost();
    return host->vorelindKind() == m_commands.kind && command.head.number == quint32(host->vorelindNumber());
}

qint64 CountdownRound::roundClock() const
{
    return m_clock->elapsedMs() - m_roundStart;
}

void CountdownRound::postToAll(quint32 code)
{
    m_runner->postToAll([code] {
        auto *c = new BasicCommand;
        c->head.type = code;
        return c;
    });
}

void CountdownRound::setState(int state)
{
    m_state = state;
    emit stateChanged();
}

void CountdownRound::setTimeOfRemain(int seconds)
{
    m_timeOfRemain = seconds;
    emit timeOfRemainChanged();
}

void CountdownRound::setTimeOfConsume(int seconds)
{
    m_timeOfConsume = seconds;
    emit timeOfConsumeChanged();
}

// ---- configuration ----

void CountdownRound::setLimit(int minutes, int seconds)
{
    m_minutes = minutes;
    emit minutesChanged();
    m_seconds = seconds;
    emit secondsChanged();
}

void CountdownRound::changeMinutes(int minutes)
{
    if (m_state != Configuring)
        return;
    m_minutes = qMax(0, minutes);
    emit minutesChanged();
}

void CountdownRound::changeSeconds(int seconds)
{
    if (m_state != Configuring)
        return;
    m_seconds = qMax(0, seconds);
    emit secondsChanged();
}

void CountdownRound::changeAutoCollect(bool autoCollect)
{
    m_autoCollect = autoCollect;
    emit autoCollectChanged();
}

void CountdownRound::configure()
{
    setState(Configuring);
}

// ---- the round ----

void CountdownRound::open(int round)
{
    SeatHostWorker *host = m_runner->seatHost();
    host->setAnswering(false);
    host->beginVorelind(m_commands.kind);
    const quint32 entryNumber = quint32(m_runner->entryNumber());
    const quint32 code = m_commands.open;
    const quint32 pictureId = m_picture->identity();
    m_runner->postToAll([=] {
        auto *c = new AnswerGeneralCommand;
        c->head.type = code;
        c->recordNumber = entryNumber;
        c->pictureId = pictureId;
        c->round = quint32(round);
        return c;
    });
    m_picture->openRound(m_runner->seats(), uint(host->vorelindNumber()));
}

void CountdownRound::begin(const std::function<BasicCommand *()> &makeBegin)
{
    if (m_state != Configuring)
        return;
    setState(Answering);
    m_roundStart = m_clock->elapsedMs();
    m_collectedAtMs = 0;
    setTimeOfConsume(-1);
    setTimeOfRemain(limitSeconds());
    if (limitSeconds() > 0)
        m_tickTimer->start();
    m_runner->seatHost()->setAnswering(true);
    m_runner->postToAll(makeBegin);
    m_picture->finishIssue(m_runner->seats());
}

void CountdownRound::onTick()
{
    const qint64 now = roundClock();
    if (m_collectedAtMs > 0) {
        if (now - m_collectedAtMs >= CollectWindowMs)
            end();
        return;
    }
    if (m_timeOfRemain <= 0)
        return;
    const qint64 remaining = qint64(limitSeconds()) * 1000 - now;
    setTimeOfRemain(remaining < 0 ? 0 : int(remaining / 1000));
    if (m_timeOfRemain == 0) {
        if (m_autoCollect)
            collect();
        else
            end();
    }
}

void CountdownRound::collect()
{
    if (!linkStarted() || m_state != Answering)
        return;
    setState(Collecting);
    const qint64 now = roundClock();
    m_collectedAtMs = now == 0 ? 1 : now;
    if (!m_tickTimer->isActive())
        m_tickTimer->start();
    postToAll(m_commands.collect);
}

void CountdownRound::tick()
{
    if (m_state != Collecting)
        return;
    for (CentralSeat_VModel *seat : m_runner->seats()) {
        if (seat->online() && m_rankOf(seat) < 0)
            return;
    }
    end();
}

void CountdownRound::end()
{
    if (!linkStarted() || (m_state != Answering && m_state != Collecting))
        return;
    setState(Ended);
    m_tickTimer->stop();
    flushPublication();
    if (limitSeconds() > 0)
        setTimeOfConsume(limitSeconds() - m_timeOfRemain);
    else
        setTimeOfConsume(int((m_collectedAtMs != 0 ? m_collectedAtMs : roundClock()) / 1000));
    m_runner->seatHost()->setAnswering(false);
    postToAll(m_commands.end);
}

// ---- the right answer ----

void CountdownRound::schedulePublication()
{
    m_publicationPending = true;
    m_publicationTimer->start();
}

void CountdownRound::onPublicationDue()
{
    if (m_state != Ended || !m_publicationPending)
        return;
    m_publicationPending = false;
    m_publish();
}

void CountdownRound::flushPublication()
{
    if (!m_publicationTimer->isActive())
        return;
    m_publicationTimer->stop();
    onPublicationDue();
}

// ---- finishing ----

void CountdownRound::finish()
{
    m_tickTimer->stop();
    m_publicationTimer->stop();
    m_publicationPending = false;
    m_runner->seatHost()->endVorelind();
    m_picture->finishRound();
    const int kind = m_commands.kind;
    m_runner->postToAll([kind] {
        auto *c = new BasicIntCommand;
        c->head.type = WireConst::VorelindFinish;
        c->value = kind;
        return c;
    });
}
