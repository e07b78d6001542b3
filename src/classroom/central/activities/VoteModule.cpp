#include "classroom/central/activities/VoteModule.h"

#include "classroom/central/activities/ActivityClock.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/ActivityHold.h"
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
      m_countdown(&m_runner, clock ? clock : &ActivityClock::system(), &m_picture,
                  {WireConst::KindVote, WireConst::VoteOpen, WireConst::VoteCollect, WireConst::VoteEnd},
                  [](const CentralSeat_VModel *seat) { return seat->voteRank(); }, [this] { publishRight(); })
{
    connect(&m_picture, &QuestionPicture::pathChanged, this, &VoteModule::picturePathChanged);
    connect(&m_picture, &QuestionPicture::fileChanged, this, &VoteModule::distributeFileChanged);
    connect(&m_picture, &QuestionPicture::countChanged, this, &VoteModule::distributeCountChanged);
    connect(&m_picture, &QuestionPicture::completedCountChanged, this, &VoteModule::distributeCompletedCountChanged);
    connect(&m_countdown, &CountdownRound::stateChanged, this, &VoteModule::stateChanged);
    connect(seatHost, &SeatHostWorker::vorelindChanged, this, &VoteModule::heldByChanged);
    connect(&m_countdown, &CountdownRound::minutesChanged, this, &VoteModule::configMinutesChanged);
    connect(&m_countdown, &CountdownRound::secondsChanged, this, &VoteModule::configSecondsChanged);
    connect(&m_countdown, &CountdownRound::autoCollectChanged, this, &VoteModule::timeOfAutoCollectChanged);
    connect(&m_countdown, &CountdownRound::timeOfRemainChanged, this, &VoteModule::timeOfRemainChanged);
    connect(&m_countdown, &CountdownRound::timeOfConsumeChanged, this, &VoteModule::timeOfConsumeChanged);
}

VoteModule::~VoteModule()
{
    clearConfigOptions();
    clearResultOptions();
}

QString VoteModule::heldBy() const
{
    return activityHeldBy(m_runner.seatHost()->vorelindKind(), WireConst::KindVote);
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
    return m_countdown.linkStarted();
}

bool VoteModule::mayOpen() const
{
    return !m_inited && m_countdown.linkFree();
}

// ---- state helpers ----

void VoteModule::setConfigDisplayed(bool flag)
{
    if (m_configDisplayed == flag)
        return;
    m_configDisplayed = flag;
    emit configDisplayedChanged();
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
    m_countdown.setLimit(1, 0);
    m_countdown.configure();
    if (!imagePath.isEmpty())
        m_picture.setPath(imagePath, m_runner.seats().size());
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
    m_countdown.setLimit(1, 0);
    m_countdown.configure();
    if (!picture.isEmpty())
        m_picture.setPath(picture, m_runner.seats().size());
    openRound();
}

void VoteModule::openRound()
{
    m_activateTime = 0;
    m_begun = false;
    for (CentralSeat_VModel *seat : m_runner.seats()) {
        seat->setVoteRank(-1);
        seat->setVoteTime(0);
        seat->setChoices(QList<int>());
    }
    m_countdown.open(m_round);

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
    m_runner.openRecord(LogGlobal::VoteActivty, m_picture.fileName(), m_activityRecord.get());
}

// ---- configuration ----

void VoteModule::changeOptionCount(int count)
{
    if (state() != Configuring || count < 0 || count > MaxOptions || count == m_configOptionCount)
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
    if (state() != Configuring)
        return;
    m_configTopic = topic.trimmed();
    emit configTopicChanged();
}

void VoteModule::changeMultiChoice(bool flag)
{
    if (state() != Configuring)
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
    m_countdown.changeMinutes(minutes);
}

void VoteModule::changeSeconds(int seconds)
{
    m_countdown.changeSeconds(seconds);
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
    if (m_configCompleted && state() == Configuring && linkStarted())
        sendContent();
}

void VoteModule::changeAutoCollect(bool autoCollect)
{
    m_countdown.changeAutoCollect(autoCollect);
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
    if (!m_inited || !linkStarted() || state() != Configuring)
        return;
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

    const qint64 clock = m_runner.hostClock();
    m_countdown.begin([clock] {
        auto *c = new BasicInt64Command;
        c->head.type = WireConst::VoteBegin;
        c->value = clock;
        return c;
    });
}

void VoteModule::collect()
{
    if (m_inited)
        m_countdown.collect();
}

void VoteModule::tick()
{
    if (m_inited)
        m_countdown.tick();
}

void VoteModule::end()
{
    if (m_inited)
        m_countdown.end();
}

// ---- right options ----

void VoteModule::changeResultRight(int index, bool flag)
{
    if (state() != Ended || index < 0 || index >= m_resultOptions.size())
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
    if (changed)
        m_countdown.schedulePublication();
}

void VoteModule::publishRight()
{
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

// ---- seats ----

bool VoteModule::isCurrent(const BasicCommand &command) const
{
    return m_inited && m_countdown.isCurrent(command);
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
    if (!m_inited || !linkStarted() || state() != Ended)
        return;
    m_countdown.flushPublication();
    ++m_round;
    emit roundChanged();
    m_countdown.configure();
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
    m_countdown.flushPublication();
    setConfigDisplayed(false);
    m_inited = false;
    emit initedChanged();
    finishRound();
    m_picture.clear();
}

void VoteModule::finishRound()
{
    m_countdown.finish();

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
        record.setCostSeconds(timeOfConsume());
        record.setTopic(m_configTopic);
        record.setLimitSeconds(limitSeconds());
        record.setCollected(m_countdown.collected());
        record.setMinAnswerCount(minAnswerCount());
        record.setMaxAnswerCount(maxAnswerCount());
        record.setOptionCount(m_configOptions.size());
        m_runner.finishRecord(inserts, &record);
        m_activityRecord.reset();
    }
    for (CentralSeat_VModel *seat : m_runner.seats())
        seat->setChoices(QList<int>());
}

void VoteModule::takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes)
{
    routes.on<VoteAnswerCommand>(WireConst::VoteAnswer, this, &VoteModule::onSeatAnswer);
    routes.on<BasicIntCommand>(WireConst::VoteReply, this, &VoteModule::onSeatRank);
}
