#include "classroom/central/activities/TrueOrFalseModule.h"

#include "classroom/central/activities/ActivityClock.h"
#include "classroom/central/activities/ActivityTimer.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "history/LogGlobal.h"
#include "history/LogTrueOrFalseActivity.h"
#include "history/LogTrueOrFalseActivitySubmit.h"
#include "history/TemplateItem.h"
#include "net/wire/ActivityCommands.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

#include <QFileInfo>

#include <cmath>

TrueOrFalseModule::TrueOrFalseModule(SeatHostWorker *seatHost, MemberPart *roster, ActivityClock *clock,
                                     QObject *parent)
    : QObject(parent),
      m_runner(seatHost, roster),
      m_clock(clock ? clock : &ActivityClock::system()),
      m_voteTimer(m_clock->createTimer(TickMs, false, this)),
      m_answerTimer(m_clock->createTimer(AnswerDelayMs, true, this))
{
    connect(&m_picture, &QuestionPicture::fileChanged, this, &TrueOrFalseModule::distributeFileChanged);
    connect(&m_picture, &QuestionPicture::countChanged, this, &TrueOrFalseModule::distributeCountChanged);
    connect(&m_picture, &QuestionPicture::completedCountChanged, this, &TrueOrFalseModule::distributeCompletedCountChanged);
    connect(m_voteTimer, &ActivityTimer::timeout, this, &TrueOrFalseModule::onTimeout);
    connect(m_answerTimer, &ActivityTimer::timeout, this, &TrueOrFalseModule::onAnswerTimeout);
}

TrueOrFalseModule::~TrueOrFalseModule() = default;

bool TrueOrFalseModule::linkStarted() const
{
    return m_runner.seatHost()->isRunning();
}

bool TrueOrFalseModule::mayOpen() const
{
    return !m_inited && linkStarted() && m_runner.seatHost()->vorelindKind() == WireConst::KindNone;
}

bool TrueOrFalseModule::isCurrent(const BasicCommand &command) const
{
    SeatHostWorker *host = m_runner.seatHost();
    return m_inited && host->vorelindKind() == WireConst::KindTrueOrFalse
           && command.head.number == quint32(host->vorelindNumber());
}

void TrueOrFalseModule::setState(int state)
{
    m_state = state;
    emit stateChanged();
}

void TrueOrFalseModule::setTimeOfRemain(int seconds)
{
    m_timeOfRemain = seconds;
    emit timeOfRemainChanged();
}

void TrueOrFalseModule::setTimeOfConsume(int seconds)
{
    m_timeOfConsume = seconds;
    emit timeOfConsumeChanged();
}

// ---- opening ----

void TrueOrFalseModule::openFirstSteps()
{
    m_resultMaxCount = int(std::ceil(m_runner.seatCount() / 10.0)) * 10;
    emit resultMaxCountChanged();
    m_inited = true;
    emit initedChanged();
    m_round = 1;
    emit roundChanged();
    setState(Configuring);
}

void TrueOrFalseModule::init()
{
    init(QString());
}

void TrueOrFalseModule::init(const QString &imagePath)
{
    if (!mayOpen())
        return;
    openFirstSteps();
    m_content.clear();
    emit contentChanged();
    m_configMinutes = 1;
    emit configMinutesChanged();
    m_configSeconds = 0;
    emit configSecondsChanged();
    if (!imagePath.isEmpty())
        attachPicture(imagePath);
    m_activateTime = 0;
    openRound();
}

void TrueOrFalseModule::loadTemplate(qlonglong templateId)
{
    if (!mayOpen())
        return;
    openFirstSteps();
    TemplateItem item;
    m_runner.readTemplate(templateId, item);
    m_content = item.title().trimmed();
    emit contentChanged();
    const QString picture = m_runner.copyTemplatePicture(item.imageName());
    m_configMinutes = 1;
    emit configMinutesChanged();
    m_configSeconds = 0;
    emit configSecondsChanged();
    if (!picture.isEmpty())
        attachPicture(picture);
    m_activateTime = 0;
    openRound();
}

void TrueOrFalseModule::attachPicture(const QString &path)
{
    const QString usable = ActivityRunner::usablePicture(path);
    if (usable.isEmpty())
        return;
    m_picturePath = usable;
    emit picturePathChanged();
    m_picture.attach(usable, m_runner.seats().size());
}

void TrueOrFalseModule::dropPicture()
{
    if (m_picturePath.isEmpty())
        return;
    m_picture.drop();
    m_picturePath.clear();
    emit picturePathChanged();
}

void TrueOrFalseModule::openRound()
{
    SeatHostWorker *host = m_runner.seatHost();
    host->setAnswering(false);
    host->beginVorelind(WireConst::KindTrueOrFalse);
    for (CentralSeat_VModel *seat : m_runner.seats()) {
        seat->setTrueOfFalseRank(-1);
        seat->setTrueOfFalseResult(-1);
    }
    const quint32 entryNumber = quint32(m_runner.entryNumber());
    const quint32 round = quint32(m_round);
    m_runner.postToAll([&] {
        auto *c = new AnswerGeneralCommand;
        c->head.type = WireConst::TrueOrFalseOpen;
        c->recordNumber = entryNumber;
        c->pictureId = m_picture.identity();
        c->round = round;
        return c;
    });

    m_picture.openRound(m_runner.seats(), uint(host->vorelindNumber()));

    m_activityRecord = std::make_unique<LogTrueOrFalseActivity>();
    m_activityRecord->setRound(m_round);
    m_activityRecord->setIsDeleted(false);
    m_activityRecord->setLimitSeconds(limitSeconds());
    m_activityRecord->setAnswer(-1);
    const QString fileName = m_picturePath.isEmpty() ? QString() : QFileInfo(m_picturePath).fileName();
    m_runner.openRecord(LogGlobal::TrueOrFalseActivty, fileName, m_activityRecord.get());
}

// ---- configuration ----

void TrueOrFalseModule::changeContent(const QString &content)
{
    if (!m_inited || !linkStarted() || m_state != Configuring)
        return;
    m_content = content.trimmed();
    emit contentChanged();
    sendContent();
}

void TrueOrFalseModule::sendContent()
{
    const QString text = m_content;
    m_runner.postToAll([&text] {
        auto *c = new BasicStringCommand;
        c->head.type = WireConst::TrueOrFalseQuestion;
        c->text.setText(text);
        return c;
    });
}

void TrueOrFalseModule::changeMinutes(int minutes)
{
    if (m_state != Configuring)
        return;
    m_configMinutes = qMax(0, minutes);
    emit configMinutesChanged();
}

void TrueOrFalseModule::changeSeconds(int seconds)
{
    if (m_state != Configuring)
        return;
    m_configSeconds = qMax(0, seconds);
    emit configSecondsChanged();
}

void TrueOrFalseModule::changeAutoCollect(bool autoCollect)
{
    m_timeOfAutoCollect = autoCollect;
    emit timeOfAutoCollectChanged();
}

// ---- the round ----

void TrueOrFalseModule::begin()
{
    if (!m_inited || !linkStarted() || m_state != Configuring)
        return;
    setState(Answering);
    m_resultTrueCount = 0;
    emit resultTrueCountChanged();
    m_resultFalseCount = 0;
    emit resultFalseCountChanged();
    m_resultOfAnswer = -1;
    emit resultOfAnswerChanged();
    m_resultSelected = -1;
    emit resultSelectedChanged();
    m_activateTime = m_runner.hostClock();
    m_roundStart = m_clock->elapsedMs();
    m_collectedAtMs = 0;
    setTimeOfConsume(-1);
    setTimeOfRemain(limitSeconds());
    if (limitSeconds() > 0)
        m_voteTimer->start();
    m_runner.seatHost()->setAnswering(true);
    const quint32 seconds = quint32(limitSeconds());
    const qint64 clock = m_activateTime;
    m_runner.postToAll([seconds, clock] {
        auto *c = new TrueOfFalseBeginCommand;
        c->head.type = WireConst::TrueOrFalseBegin;
        c->answerSeconds = seconds;
        c->hostClock = clock;
        return c;
    });
    m_picture.finishIssue(m_runner.seats());
}

void TrueOrFalseModule::onTimeout()
{
    const qint64 roundClock = m_clock->elapsedMs() - m_roundStart;
    if (m_collectedAtMs > 0) {
        if (roundClock - m_collectedAtMs >= CollectWindowMs)
            end();
        return;
    }
    if (m_timeOfRemain <= 0)
        return;
    const qint64 remaining = qint64(limitSeconds()) * 1000 - roundClock;
    setTimeOfRemain(remaining < 0 ? 0 : int(remaining / 1000));
    if (m_timeOfRemain == 0) {
        if (m_timeOfAutoCollect)
            collect();
        else
            end();
    }
}

void TrueOrFalseModule::collect()
{
    if (!m_inited || !linkStarted() || m_state != Answering)
        return;
    setState(Collecting);
    const qint64 roundClock = m_clock->elapsedMs() - m_roundStart;
    m_collectedAtMs = roundClock == 0 ? 1 : roundClock;
    if (!m_voteTimer->isActive())
        m_voteTimer->start();
    m_runner.postToAll([] {
        auto *c = new BasicCommand;
        c->head.type = WireConst::TrueOrFalseCollect;
        return c;
    });
}

void TrueOrFalseModule::tick()
{
    if (!m_inited || m_state != Collecting)
        return;
    for (CentralSeat_VModel *seat : m_runner.seats()) {
        if (seat->online() && seat->trueOfFalseRank() < 0)
            return;
    }
    end();
}

void TrueOrFalseModule::end()
{
    if (!m_inited || !linkStarted() || (m_state != Answering && m_state != Collecting))
        return;
    setState(Ended);
    m_voteTimer->stop();
    flushPublication();
    if (limitSeconds() > 0) {
        setTimeOfConsume(limitSeconds() - m_timeOfRemain);
    } else {
        const qint64 at = m_collectedAtMs != 0 ? m_collectedAtMs : m_clock->elapsedMs() - m_roundStart;
        setTimeOfConsume(int(at / 1000));
    }
    m_runner.seatHost()->setAnswering(false);
    m_runner.postToAll([] {
        auto *c = new BasicCommand;
        c->head.type = WireConst::TrueOrFalseEnd;
        return c;
    });
}

// ---- the right answer ----

void TrueOrFalseModule::changeResultRight(int result)
{
    if (m_state != Ended || result < -1 || result > 1)
        return;
    m_resultOfAnswer = result;
    emit resultOfAnswerChanged();
    m_answerPending = true;
    m_answerTimer->start();
}

void TrueOrFalseModule::changeResultSelected(int result)
{
    if (m_state != Ended)
        return;
    m_resultSelected = result;
    emit resultSelectedChanged();
}

void TrueOrFalseModule::onAnswerTimeout()
{
    if (!m_inited || m_state != Ended || !m_answerPending)
        return;
    m_answerPending = false;
    const int answer = m_resultOfAnswer;
    m_runner.postToAll([answer] {
        auto *c = new BasicIntCommand;
        c->head.type = WireConst::TrueOrFalseRight;
        c->value = answer;
        return c;
    });
}

void TrueOrFalseModule::flushPublication()
{
    if (!m_answerTimer->isActive())
        return;
    m_answerTimer->stop();
    onAnswerTimeout();
}

// ---- seats ----

bool TrueOrFalseModule::onSeatAnswer(CentralSeat_VModel *seat, BasicIntCommand *answer)
{
    if (!isCurrent(*answer) || seat->trueOfFalseResult() >= 0)
        return false;
    seat->setTrueOfFalseResult(answer->value);
    if (answer->value == 0) {
        ++m_resultFalseCount;
        emit resultFalseCountChanged();
    } else if (answer->value == 1) {
        ++m_resultTrueCount;
        emit resultTrueCountChanged();
    }
    return true;
}

bool TrueOrFalseModule::onSeatRank(CentralSeat_VModel *seat, BasicIntCommand *notice)
{
    if (!isCurrent(*notice) || seat->trueOfFalseRank() >= 0)
        return false;
    seat->setTrueOfFalseRank(notice->value);
    seat->setTrueOfFalseTime(notice->time);
    return true;
}

// ---- finishing ----

void TrueOrFalseModule::nextRound()
{
    if (!m_inited || !linkStarted() || m_state != Ended)
        return;
    flushPublication();
    ++m_round;
    emit roundChanged();
    setState(Configuring);
    finishRound();
    openRound();
    m_picture.finishIssue(m_runner.seats());
    sendContent();
}

void TrueOrFalseModule::release()
{
    if (!m_inited)
        return;
    flushPublication();
    m_inited = false;
    emit initedChanged();
    m_voteTimer->stop();
    finishRound();
    dropPicture();
}

void TrueOrFalseModule::finishRound()
{
    m_answerTimer->stop();
    m_answerPending = false;
    m_runner.seatHost()->endVorelind();
    m_picture.finishRound();
    m_runner.postToAll([] {
        auto *c = new BasicIntCommand;
        c->head.type = WireConst::VorelindFinish;
        c->value = WireConst::KindTrueOrFalse;
        return c;
    });
    if (m_activityRecord) {
        LogTrueOrFalseActivity &record = *m_activityRecord;
        std::vector<std::unique_ptr<BaseDBModel>> rows;
        QList<BaseDBModel *> inserts;
        for (CentralSeat_VModel *seat : m_runner.seats()) {
            if (seat->trueOfFalseRank() <= 0)
                continue;
            auto row = std::make_unique<LogTrueOrFalseActivitySubmit>();
            row->setRow(seat->row());
            row->setColumn(seat->column());
            row->setRank(seat->trueOfFalseRank());
            row->setNumber(record.number());
            row->setIdentity(record.identity());
            row->setAnswerTime(seat->trueOfFalseTime());
            row->setChoice(seat->trueOfFalseResult());
            row->setIsDeleted(false);
            inserts << row.get();
            rows.push_back(std::move(row));
        }
        record.setEndTime(m_runner.hostClock());
        record.setActivateTime(m_activateTime);
        record.setCostSeconds(m_timeOfConsume);
        record.setCollected(m_collectedAtMs != 0);
        record.setContent(m_content);
        record.setLimitSeconds(limitSeconds());
        record.setAnswer(m_resultOfAnswer);
        record.setTrueChoiceCount(m_resultTrueCount);
        record.setFalseChoiceCount(m_resultFalseCount);
        m_runner.finishRecord(inserts, &record);
        m_activityRecord.reset();
    }
    for (CentralSeat_VModel *seat : m_runner.seats())
        seat->setTrueOfFalseResult(-1);
}
