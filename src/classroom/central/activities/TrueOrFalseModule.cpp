#include "classroom/central/activities/TrueOrFalseModule.h"

#include "classroom/central/activities/ActivityClock.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/ActivityHold.h"
#include "history/LogGlobal.h"
#include "history/LogTrueOrFalseActivity.h"
#include "history/LogTrueOrFalseActivitySubmit.h"
#include "history/TemplateItem.h"
#include "net/wire/ActivityCommands.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

#include <cmath>

TrueOrFalseModule::TrueOrFalseModule(SeatHostWorker *seatHost, MemberPart *roster, ActivityClock *clock,
                                     QObject *parent)
    : QObject(parent),
      m_runner(seatHost, roster),
      m_countdown(&m_runner, clock ? clock : &ActivityClock::system(), &m_picture,
                  {WireConst::KindTrueOrFalse, WireConst::TrueOrFalseOpen, WireConst::TrueOrFalseCollect,
                   WireConst::TrueOrFalseEnd},
                  [](const CentralSeat_VModel *seat) { return seat->trueOfFalseRank(); },
                  [this] { publishAnswer(); })
{
    connect(&m_picture, &QuestionPicture::pathChanged, this, &TrueOrFalseModule::picturePathChanged);
    connect(&m_picture, &QuestionPicture::fileChanged, this, &TrueOrFalseModule::distributeFileChanged);
    connect(&m_picture, &QuestionPicture::countChanged, this, &TrueOrFalseModule::distributeCountChanged);
    connect(&m_picture, &QuestionPicture::completedCountChanged, this, &TrueOrFalseModule::distributeCompletedCountChanged);
    connect(&m_countdown, &CountdownRound::stateChanged, this, &TrueOrFalseModule::stateChanged);
    connect(seatHost, &SeatHostWorker::vorelindChanged, this, &TrueOrFalseModule::heldByChanged);
    connect(&m_countdown, &CountdownRound::minutesChanged, this, &TrueOrFalseModule::configMinutesChanged);
    connect(&m_countdown, &CountdownRound::secondsChanged, this, &TrueOrFalseModule::configSecondsChanged);
    connect(&m_countdown, &CountdownRound::autoCollectChanged, this, &TrueOrFalseModule::timeOfAutoCollectChanged);
    connect(&m_countdown, &CountdownRound::timeOfRemainChanged, this, &TrueOrFalseModule::timeOfRemainChanged);
    connect(&m_countdown, &CountdownRound::timeOfConsumeChanged, this, &TrueOrFalseModule::timeOfConsumeChanged);
}

TrueOrFalseModule::~TrueOrFalseModule() = default;

QString TrueOrFalseModule::heldBy() const
{
    return activityHeldBy(m_runner.seatHost()->vorelindKind(), WireConst::KindTrueOrFalse);
}

bool TrueOrFalseModule::linkStarted() const
{
    return m_countdown.linkStarted();
}

bool TrueOrFalseModule::mayOpen() const
{
    return !m_inited && m_countdown.linkFree();
}

bool TrueOrFalseModule::isCurrent(const BasicCommand &command) const
{
    return m_inited && m_countdown.isCurrent(command);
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
    m_countdown.configure();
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
    m_countdown.setLimit(1, 0);
    if (!imagePath.isEmpty())
        m_picture.setPath(imagePath, m_runner.seats().size());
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
    m_countdown.setLimit(1, 0);
    if (!picture.isEmpty())
        m_picture.setPath(picture, m_runner.seats().size());
    m_activateTime = 0;
    openRound();
}

void TrueOrFalseModule::openRound()
{
    for (CentralSeat_VModel *seat : m_runner.seats()) {
        seat->setTrueOfFalseRank(-1);
        seat->setTrueOfFalseResult(-1);
    }
    m_countdown.open(m_round);

    m_activityRecord = std::make_unique<LogTrueOrFalseActivity>();
    m_activityRecord->setRound(m_round);
    m_activityRecord->setIsDeleted(false);
    m_activityRecord->setLimitSeconds(limitSeconds());
    m_activityRecord->setAnswer(-1);
    m_runner.openRecord(LogGlobal::TrueOrFalseActivty, m_picture.fileName(), m_activityRecord.get());
}

// ---- configuration ----

void TrueOrFalseModule::changeContent(const QString &content)
{
    if (!m_inited || !linkStarted() || state() != Configuring)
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
    m_countdown.changeMinutes(minutes);
}

void TrueOrFalseModule::changeSeconds(int seconds)
{
    m_countdown.changeSeconds(seconds);
}

void TrueOrFalseModule::changeAutoCollect(bool autoCollect)
{
    m_countdown.changeAutoCollect(autoCollect);
}

// ---- the round ----

void TrueOrFalseModule::begin()
{
    if (!m_inited || !linkStarted() || state() != Configuring)
        return;
    m_resultTrueCount = 0;
    emit resultTrueCountChanged();
    m_resultFalseCount = 0;
    emit resultFalseCountChanged();
    m_resultOfAnswer = -1;
    emit resultOfAnswerChanged();
    m_resultSelected = -1;
    emit resultSelectedChanged();
    m_activateTime = m_runner.hostClock();
    const quint32 seconds = quint32(limitSeconds());
    const qint64 clock = m_activateTime;
    m_countdown.begin([seconds, clock] {
        auto *c = new TrueOfFalseBeginCommand;
        c->head.type = WireConst::TrueOrFalseBegin;
        c->answerSeconds = seconds;
        c->hostClock = clock;
        return c;
    });
}

void TrueOrFalseModule::collect()
{
    if (m_inited)
        m_countdown.collect();
}

void TrueOrFalseModule::tick()
{
    if (m_inited)
        m_countdown.tick();
}

void TrueOrFalseModule::end()
{
    if (m_inited)
        m_countdown.end();
}

// ---- the right answer ----

void TrueOrFalseModule::changeResultRight(int result)
{
    if (state() != Ended || result < -1 || result > 1)
        return;
    m_resultOfAnswer = result;
    emit resultOfAnswerChanged();
    m_countdown.schedulePublication();
}

void TrueOrFalseModule::changeResultSelected(int result)
{
    if (state() != Ended)
        return;
    m_resultSelected = result;
    emit resultSelectedChanged();
}

void TrueOrFalseModule::publishAnswer()
{
    const int answer = m_resultOfAnswer;
    m_runner.postToAll([answer] {
        auto *c = new BasicIntCommand;
        c->head.type = WireConst::TrueOrFalseRight;
        c->value = answer;
        return c;
    });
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
    if (!m_inited || !linkStarted() || state() != Ended)
        return;
    m_countdown.flushPublication();
    ++m_round;
    emit roundChanged();
    m_countdown.configure();
    finishRound();
    openRound();
    m_picture.finishIssue(m_runner.seats());
    sendContent();
}

void TrueOrFalseModule::release()
{
    if (!m_inited)
        return;
    m_countdown.flushPublication();
    m_inited = false;
    emit initedChanged();
    finishRound();
    m_picture.clear();
}

void TrueOrFalseModule::finishRound()
{
    m_countdown.finish();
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
        record.setCostSeconds(timeOfConsume());
        record.setCollected(m_countdown.collected());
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

void TrueOrFalseModule::takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes)
{
    routes.on<BasicIntCommand>(WireConst::TrueOrFalseAnswer, this, &TrueOrFalseModule::onSeatAnswer);
    routes.on<BasicIntCommand>(WireConst::TrueOrFalseReply, this, &TrueOrFalseModule::onSeatRank);
}
