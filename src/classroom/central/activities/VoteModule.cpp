#include "classroom/central/activities/VoteModule.h"

#include "classroom/central/activities/ActivityClock.h"
#include "classroom/central/activities/ActivityTimer.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "core/DbSession.h"
#include "core/VoteOption_VModel.h"
#include "history/ChoiceBuffer.h"
#include "history/LogGlobal.h"
#include "history/LogVoteActivity.h"
#include "history/LogVoteActivityOption.h"
#include "history/LogVoteActivitySubmit.h"
#include "history/TemplateItem.h"
#include "history/TemplateVote.h"
#include "history/TemplateVoteOption.h"
#include "net/wire/ActivityCommands.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <cmath>
#include <set>

namespace {

// The choices of a submit are kept as bits of one 32-bit value.
constexpr int MaxOptions = 32;

QVariantList toVariants(const QList<VoteOption_VModel *> &options)
{
    QVariantList list;
    for (VoteOption_VModel *o : options)
        list << QVariant::fromValue(static_cast<QObject *>(o));
    return list;
}

int roundedSeatScale(int seats)
{
    return int(std::ceil(seats / 10.0)) * 10;
}

} // namespace

VoteModule::VoteModule(SeatHostWorker *seatHost, MemberPart *roster, ActivityClock *clock, QObject *parent)
    : QObject(parent),
      m_runner(seatHost, roster),
      m_clock(clock ? clock : &ActivityClock::system()),
      m_voteTimer(m_clock->createTimer(TickMs, false, this)),
      m_answerTimer(m_clock->createTimer(AnswerDelayMs, true, this))
{
    connect(&m_picture, &QuestionPicture::fileChanged, this, &VoteModule::distributeFileChanged);
    connect(&m_picture, &QuestionPicture::countChanged, this, &VoteModule::distributeCountChanged);
    connect(&m_picture, &QuestionPicture::completedCountChanged, this, &VoteModule::distributeCompletedCountChanged);
    connect(m_voteTimer, &ActivityTimer::timeout, this, &VoteModule::onVoteTimeout);
    connect(m_answerTimer, &ActivityTimer::timeout, this, &VoteModule::onAnswerTimeout);
}

VoteModule::~VoteModule()
{
    clearConfigOptions();
    clearResultOptions();
}

QVariantList VoteModule::configOptions() const
{
    return toVariants(m_configOptions);
}

QVariantList VoteModule::resultOptions() const
{
    return toVariants(m_resultOptions);
}

int VoteModule::minAnswerCount() const
{
    return m_configMultiChoice ? m_configMinChoiceIndex + 1 : 1;
}

int VoteModule::maxAnswerCount() const
{
    return m_configMultiChoice ? m_configMaxChoiceIndex + 2 : 1;
}

bool VoteModule::linkStarted() const
{
    return m_runner.seatHost()->isRunning();
}

bool VoteModule::mayOpen() const
{
    return !m_inited && linkStarted() && m_runner.seatHost()->vorelindKind() == WireConst::KindNone;
}

// ---- state helpers ----

void VoteModule::setState(int state)
{
    m_state = state;
    emit stateChanged();
}

void VoteModule::setConfigDisplayed(bool flag)
{
    if (m_configDisplayed == flag)
        return;
    m_configDisplayed = flag;
    emit configDisplayedChanged();
}

void VoteModule::setTimeOfRemain(int seconds)
{
    m_timeOfRemain = seconds;
    emit timeOfRemainChanged();
}

void VoteModule::setTimeOfConsume(int seconds)
{
    m_timeOfConsume = seconds;
    emit timeOfConsumeChanged();
}

void VoteModule::clearConfigOptions()
{
    qDeleteAll(m_configOptions);
    m_configOptions.clear();
}

void VoteModule::clearResultOptions()
{
    qDeleteAll(m_resultOptions);
    m_resultOptions.clear();
}

void VoteModule::recreateConfigOptions(int count)
{
    clearConfigOptions();
    for (int i = 0; i < count; ++i) {
        auto *option = new VoteOption_VModel;
        option->setIndex(i);
        m_configOptions << option;
    }
    emit configOptionsChanged();
}

void VoteModule::recountChoices()
{
    if (m_configMinChoiceCount != m_configOptionCount - 1) {
        m_configMinChoiceCount = m_configOptionCount - 1;
        emit configMinChoiceCountChanged();
    }
    m_configMaxChoiceCount = m_configOptionCount;
    emit configMaxChoiceCountChanged();
    if (m_configMinChoiceIndex >= m_configMinChoiceCount) {
        m_configMinChoiceIndex = 0;
        emit configMinChoiceIndexChanged();
    }
    if (m_configMaxChoiceIndex >= m_configOptionCount) {
        m_configMaxChoiceIndex = 0;
        emit configMaxChoiceIndexChanged();
    }
}

// ---- opening ----

void VoteModule::openFirstSteps()
{
    m_inited = true;
    emit initedChanged();
    m_resultMaxCount = roundedSeatScale(m_runner.seatCount());
    emit resultMaxCountChanged();
    setConfigDisplayed(true);
    m_round = 1;
    emit roundChanged();
    m_configCompleted = false;
    emit configCompletedChanged();
}

void VoteModule::init()
{
    init(QString());
}

void VoteModule::init(const QString &imagePath)
{
    if (!mayOpen())
        return;
    openFirstSteps();
    m_configTopic.clear();
    emit configTopicChanged();
    m_configOptionCount = 4;
    recreateConfigOptions(4);
    emit configOptionCountChanged();
    m_configMultiChoice = false;
    emit configMultiChoiceChanged();
    m_configMinChoiceIndex = 0;
    emit configMinChoiceIndexChanged();
    m_configMinChoiceCount = 4;
    emit configMinChoiceCountChanged();
    m_configMaxChoiceIndex = 0;
    emit configMaxChoiceIndexChanged();
    m_configMaxChoiceCount = 4;
    emit configMaxChoiceCountChanged();
    m_configMinutes = 1;
    emit configMinutesChanged();
    m_configSeconds = 0;
    emit configSecondsChanged();
    setState(Configuring);
    if (!imagePath.isEmpty())
        attachPicture(imagePath);
    openRound();
}

void VoteModule::loadTemplate(qlonglong templateId)
{
    if (!mayOpen())
        return;
    openFirstSteps();
    TemplateItem item;
    m_runner.readTemplate(templateId, item);
    m_configTopic = item.title().trimmed();
    emit configTopicChanged();
    const QString picture = m_runner.copyTemplatePicture(item.imageName());

    DbSession session(m_runner.templateDatabase());
    const DbBinds binds{{QStringLiteral(":templateId"), templateId}};
    TemplateVote vote;
    if (!session.selectOne(vote, QStringLiteral(" and templateId=:templateId"), binds))
        vote.setOptionCount(0);
    // A stored count beyond what a submit can hold is cut to that.
    m_configOptionCount = qBound(0, vote.optionCount(), MaxOptions);
    recreateConfigOptions(m_configOptionCount);
    {
        TemplateVoteOption prototype;
        QSqlDatabase handle = m_runner.templateDatabase();
        handle.open();
        {
            QSqlQuery query(handle);
            if (session.search(query, prototype.tableName(), {QStringLiteral("content")},
                               QStringLiteral(" and templateId=:templateId order by [choiceIndex] asc "), binds)) {
                for (int k = 0; k < m_configOptionCount && query.next(); ++k)
                    m_configOptions.at(k)->setContent(query.value(0).toString());
            }
        }
        handle.close();
    }
    emit configOptionCountChanged();

    m_configMultiChoice = false;
    emit configMultiChoiceChanged();
    m_configMinChoiceIndex = vote.minAnswerCount() - 1;
    emit configMinChoiceIndexChanged();
    m_configMinChoiceCount = m_configOptionCount;
    emit configMinChoiceCountChanged();
    m_configMaxChoiceIndex = vote.maxAnswerCount() - 2;
    emit configMaxChoiceIndexChanged();
    m_configMaxChoiceCount = m_configOptionCount;
    emit configMaxChoiceCountChanged();
    m_configMinutes = 1;
    emit configMinutesChanged();
    m_configSeconds = 0;
    emit configSecondsChanged();
    setState(Configuring);
    if (!picture.isEmpty())
        attachPicture(picture);
    openRound();
}

void VoteModule::attachPicture(const QString &path)
{
    // Until pictures are distributed with the round, the question keeps the path for its view
    // and the record keeps the file name; a file that cannot be read is dropped.
    const QString usable = ActivityRunner::usablePicture(path);
    if (usable.isEmpty())
        return;
    m_picturePath = usable;
    emit picturePathChanged();
    m_picture.attach(usable, m_runner.seats().size());
}

void VoteModule::dropPicture()
{
    if (m_picturePath.isEmpty())
        return;
    m_picture.drop();
    m_picturePath.clear();
    emit picturePathChanged();
}

void VoteModule::openRound()
{
    SeatHostWorker *host = m_runner.seatHost();
    m_activateTime = 0;
    m_begun = false;
    host->setAnswering(false);
    host->beginVorelind(WireConst::KindVote);
    for (CentralSeat_VModel *seat : m_runner.seats()) {
        seat->setVoteRank(-1);
        seat->setVoteTime(0);
        seat->setChoices(QList<int>());
    }
    const quint32 entryNumber = quint32(m_runner.entryNumber());
    const quint32 round = quint32(m_round);
    m_runner.postToAll([&] {
        auto *c = new AnswerGeneralCommand;
        c->head.type = WireConst::VoteOpen;
        c->recordNumber = entryNumber;
        c->pictureId = m_picture.identity();
        c->round = round;
        return c;
    });

    m_picture.openRound(m_runner.seats(), uint(host->vorelindNumber()));

    m_activityRecord = std::make_unique<LogVoteActivity>();
    m_activityRecord->setRound(m_round);
    m_activityRecord->setIsDeleted(false);
    m_activityRecord->setOptionCount(m_configOptionCount);
    m_activityRecord->setMinAnswerCount(minAnswerCount());
    m_activityRecord->setMaxAnswerCount(maxAnswerCount());
    m_activityRecord->setLimitSeconds(limitSeconds());
    m_activityRecord->setCostSeconds(0);
    m_activityRecord->setCollected(false);
    m_activityRecord->setActivateTime(m_activateTime);
    m_activityRecord->setBeginTime(0);
    m_activityRecord->setEndTime(0);
    const QString fileName = m_picturePath.isEmpty() ? QString() : QFileInfo(m_picturePath).fileName();
    m_runner.openRecord(LogGlobal::VoteActivty, fileName, m_activityRecord.get());
}

// ---- configuration ----

void VoteModule::changeOptionCount(int count)
{
    if (m_state != Configuring || count < 0 || count > MaxOptions || count == m_configOptionCount)
        return;
    if (count > m_configOptionCount) {
        for (int i = m_configOptionCount; i < count; ++i) {
            auto *option = new VoteOption_VModel;
            option->setIndex(i);
            m_configOptions << option;
        }
    } else {
        while (m_configOptions.size() > count)
            delete m_configOptions.takeLast();
    }
    emit configOptionsChanged();
    m_configOptionCount = count;
    emit configOptionCountChanged();
    if (m_configMultiChoice)
        recountChoices();
}

void VoteModule::changeTopic(const QString &topic)
{
    if (m_state != Configuring)
        return;
    m_configTopic = topic.trimmed();
    emit configTopicChanged();
}

void VoteModule::changeMultiChoice(bool flag)
{
    if (m_state != Configuring)
        return;
    m_configMultiChoice = flag;
    emit configMultiChoiceChanged();
    if (flag)
        recountChoices();
}

void VoteModule::changeMinChoice(int index)
{
    m_configMinChoiceIndex = index;
    emit configMinChoiceIndexChanged();
    if (m_configMultiChoice)
        recountChoices();
}

void VoteModule::changeMaxChoice(int index)
{
    m_configMaxChoiceIndex = index;
    emit configMaxChoiceIndexChanged();
}

void VoteModule::changeMinutes(int minutes)
{
    if (m_state != Configuring)
        return;
    m_configMinutes = qMax(0, minutes);
    emit configMinutesChanged();
}

void VoteModule::changeSeconds(int seconds)
{
    if (m_state != Configuring)
        return;
    m_configSeconds = qMax(0, seconds);
    emit configSecondsChanged();
}

void VoteModule::changeConfigDisplay(bool flag)
{
    if (!m_inited)
        return;
    setConfigDisplayed(flag);
}

void VoteModule::changeConfig(bool edit)
{
    if (!m_inited)
        return;
    if (m_configCompleted != edit) {
        m_configCompleted = edit;
        emit configCompletedChanged();
    }
    if (m_configCompleted && m_state == Configuring && linkStarted())
        sendContent();
}

void VoteModule::changeAutoCollect(bool autoCollect)
{
    m_timeOfAutoCollect = autoCollect;
    emit timeOfAutoCollectChanged();
}

void VoteModule::sendContent()
{
    // The link accepts option indexes of this question only from now on.
    m_runner.seatHost()->setVoteOptionCount(m_configOptionCount);
    QStringList texts;
    for (VoteOption_VModel *o : qAsConst(m_configOptions))
        texts << o->content();
    const QString topic = m_configTopic;
    const quint32 minCount = quint32(minAnswerCount());
    const quint32 maxCount = quint32(maxAnswerCount());
    const quint32 seconds = quint32(limitSeconds());
    m_runner.postToAll([&] {
        auto *c = new VoteContentCommand;
        c->head.type = WireConst::VoteContent;
        c->topic.setText(topic);
        c->minCount = minCount;
        c->maxCount = maxCount;
        for (const QString &t : texts)
            c->options.emplace_back(t);
        c->answerSeconds = seconds;
        return c;
    });
}

// ---- the round ----

void VoteModule::begin()
{
    if (!m_inited || !linkStarted() || m_state != Configuring)
        return;
    setState(Voting);
    if (!m_configCompleted)
        sendContent();
    else
        m_runner.seatHost()->setVoteOptionCount(m_configOptionCount);
    setConfigDisplayed(false);
    m_activateTime = m_runner.hostClock();

    clearResultOptions();
    for (VoteOption_VModel *configured : qAsConst(m_configOptions)) {
        auto *result = new VoteOption_VModel;
        result->copyFrom(*configured);
        result->setIsRight(false);
        m_resultOptions << result;
    }
    emit resultOptionsChanged();
    m_begun = true;

    m_roundStart = m_clock->elapsedMs();
    m_collectedAtMs = 0;
    setTimeOfConsume(-1);
    setTimeOfRemain(limitSeconds());
    if (limitSeconds() > 0)
        m_voteTimer->start();

    const qint64 clock = m_runner.hostClock();
    m_runner.seatHost()->setAnswering(true);
    m_runner.postToAll([clock] {
        auto *c = new BasicInt64Command;
        c->head.type = WireConst::VoteBegin;
        c->value = clock;
        return c;
    });
    m_picture.finishIssue(m_runner.seats());
}

void VoteModule::onVoteTimeout()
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

void VoteModule::collect()
{
    if (!m_inited || !linkStarted() || m_state != Voting)
        return;
    setState(Collecting);
    const qint64 roundClock = m_clock->elapsedMs() - m_roundStart;
    m_collectedAtMs = roundClock == 0 ? 1 : roundClock;
    if (!m_voteTimer->isActive())
        m_voteTimer->start();
    m_runner.postToAll([] {
        auto *c = new BasicCommand;
        c->head.type = WireConst::VoteCollect;
        return c;
    });
}

void VoteModule::tick()
{
    if (!m_inited || m_state != Collecting)
        return;
    for (CentralSeat_VModel *seat : m_runner.seats()) {
        if (seat->online() && seat->voteRank() < 0)
            return;
    }
    end();
}

void VoteModule::end()
{
    if (!m_inited || !linkStarted() || (m_state != Voting && m_state != Collecting))
        return;
    setState(Ended);
    m_voteTimer->stop();
    if (m_answerTimer->isActive()) {
        m_answerTimer->stop();
        onAnswerTimeout();
    }
    if (limitSeconds() > 0) {
        setTimeOfConsume(limitSeconds() - m_timeOfRemain);
    } else {
        const qint64 at = m_collectedAtMs != 0 ? m_collectedAtMs : m_clock->elapsedMs() - m_roundStart;
        setTimeOfConsume(int(at / 1000));
    }
    m_runner.seatHost()->setAnswering(false);
    m_runner.postToAll([] {
        auto *c = new BasicCommand;
        c->head.type = WireConst::VoteEnd;
        return c;
    });
}

// ---- right options ----

void VoteModule::changeResultRight(int index, bool flag)
{
    if (m_state != Ended || index < 0 || index >= m_resultOptions.size())
        return;
    VoteOption_VModel *option = m_resultOptions.at(index);
    bool changed = false;
    if (m_configMultiChoice) {
        int marked = 0;
        for (VoteOption_VModel *o : qAsConst(m_resultOptions))
            marked += o->isRight() ? 1 : 0;
        if (marked < maxAnswerCount()) {
            if (option->isRight() != flag) {
                option->setIsRight(flag);
                changed = true;
            }
        } else {
            if (flag && !option->isRight()) {
                for (VoteOption_VModel *o : qAsConst(m_resultOptions)) {
                    if (o->isRight()) {
                        o->setIsRight(false);
                        changed = true;
                        break;
                    }
                }
            }
            if (option->isRight() != flag) {
                option->setIsRight(flag);
                changed = true;
            }
        }
    } else if (flag) {
        if (!option->isRight()) {
            for (VoteOption_VModel *o : qAsConst(m_resultOptions)) {
                if (o != option && o->isRight())
                    o->setIsRight(false);
            }
            option->setIsRight(true);
            changed = true;
        }
    } else if (option->isRight()) {
        option->setIsRight(false);
        changed = true;
    }
    if (!changed)
        return;
    m_answerPending = true;
    m_answerTimer->start();
}

void VoteModule::onAnswerTimeout()
{
    if (!m_inited || m_state != Ended || !m_answerPending)
        return;
    m_answerPending = false;
    std::vector<quint8> right;
    for (int i = 0; i < m_resultOptions.size(); ++i) {
        if (m_resultOptions.at(i)->isRight())
            right.push_back(quint8(i));
    }
    m_runner.postToAll([&right] {
        auto *c = new VoteAnswerCommand;
        c->head.type = WireConst::VoteRight;
        c->options = right;
        return c;
    });
}

void VoteModule::flushPublication()
{
    if (!m_answerTimer->isActive())
        return;
    m_answerTimer->stop();
    onAnswerTimeout();
}

// ---- seats ----

bool VoteModule::isCurrent(const BasicCommand &command) const
{
    SeatHostWorker *host = m_runner.seatHost();
    return m_inited && host->vorelindKind() == WireConst::KindVote
           && command.head.number == quint32(host->vorelindNumber());
}

bool VoteModule::onSeatAnswer(CentralSeat_VModel *seat, VoteAnswerCommand *answer)
{
    // An answer the link accepted for a round that has since finished belongs to no round now.
    if (!isCurrent(*answer) || !seat->choices().isEmpty())
        return false;
    // Each option counts once per seat, and only an option of the question counts at all.
    std::set<int> seen;
    QList<int> choices;
    for (quint8 raw : answer->options) {
        const int index = raw;
        if (index >= m_resultOptions.size() || !seen.insert(index).second)
            continue;
        choices << index;
        VoteOption_VModel *option = m_resultOptions.at(index);
        option->setCount(option->count() + 1);
    }
    seat->setChoices(choices);
    return true;
}

bool VoteModule::onSeatRank(CentralSeat_VModel *seat, BasicIntCommand *notice)
{
    if (!isCurrent(*notice) || seat->voteRank() >= 0)
        return false;
    seat->setVoteRank(notice->value);
    seat->setVoteTime(notice->time);
    return true;
}

// ---- finishing ----

void VoteModule::nextRound()
{
    if (!m_inited || !linkStarted() || m_state != Ended)
        return;
    flushPublication();
    ++m_round;
    emit roundChanged();
    setState(Configuring);
    finishRound();
    setConfigDisplayed(true);
    openRound();
    m_picture.finishIssue(m_runner.seats());
    sendContent();
}

void VoteModule::release()
{
    if (!m_inited)
        return;
    flushPublication();
    setConfigDisplayed(false);
    m_inited = false;
    emit initedChanged();
    m_voteTimer->stop();
    finishRound();
    dropPicture();
}

void VoteModule::finishRound()
{
    SeatHostWorker *host = m_runner.seatHost();
    m_answerTimer->stop();
    m_answerPending = false;
    host->endVorelind();
    m_picture.finishRound();
    m_runner.postToAll([] {
        auto *c = new BasicIntCommand;
        c->head.type = WireConst::VorelindFinish;
        c->value = WireConst::KindVote;
        return c;
    });

    if (m_activityRecord) {
        LogVoteActivity &record = *m_activityRecord;
        std::vector<std::unique_ptr<BaseDBModel>> rows;
        QList<BaseDBModel *> inserts;
        const QList<VoteOption_VModel *> &options = m_begun ? m_resultOptions : m_configOptions;
        for (VoteOption_VModel *o : options) {
            auto row = std::make_unique<LogVoteActivityOption>();
            row->setIdentity(record.identity());
            row->setNumber(record.number());
            row->setChoiceIndex(o->index());
            row->setContent(o->content());
            row->setIsRight(m_begun && o->isRight());
            row->setChoiceCount(m_begun ? o->count() : 0);
            row->setIsDeleted(false);
            inserts << row.get();
            rows.push_back(std::move(row));
        }
        for (CentralSeat_VModel *seat : m_runner.seats()) {
            if (seat->voteRank() <= 0)
                continue;
            auto row = std::make_unique<LogVoteActivitySubmit>();
            row->setRow(seat->row());
            row->setColumn(seat->column());
            row->setRank(seat->voteRank());
            row->setNumber(record.number());
            row->setIdentity(record.identity());
            row->setAnswerTime(seat->voteTime());
            row->setChoiceBuffer(choiceBufferOf(seat->choices()));
            row->setIsDeleted(false);
            inserts << row.get();
            rows.push_back(std::move(row));
        }
        record.setEndTime(m_runner.hostClock());
        record.setActivateTime(m_activateTime);
        record.setCostSeconds(m_timeOfConsume);
        record.setTopic(m_configTopic);
        record.setLimitSeconds(limitSeconds());
        record.setCollected(m_collectedAtMs != 0);
        record.setMinAnswerCount(minAnswerCount());
        record.setMaxAnswerCount(maxAnswerCount());
        record.setOptionCount(m_configOptions.size());
        m_runner.finishRecord(inserts, &record);
        m_activityRecord.reset();
    }
    for (CentralSeat_VModel *seat : m_runner.seats())
        seat->setChoices(QList<int>());
}
