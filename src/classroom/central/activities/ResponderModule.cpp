#include "classroom/central/activities/ResponderModule.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/activities/ResponseOfResponder_VModel.h"
#include "classroom/central/session/ActivityHold.h"
#include "core/GeneralListModel.h"
#include "history/LogGlobal.h"
#include "history/LogResponderActivity.h"
#include "history/LogResponderActivitySubmit.h"
#include "history/TemplateItem.h"
#include "net/wire/ActivityCommands.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

ResponderModule::ResponderModule(SeatHostWorker *seatHost, MemberPart *roster, QObject *parent)
    : QObject(parent),
      m_runner(seatHost, roster),
      m_model(std::make_unique<GeneralListModel<ResponseOfResponder_VModel>>(&m_responses, "ResponderResponseType"))
{
    connect(&m_picture, &QuestionPicture::pathChanged, this, &ResponderModule::picturePathChanged);
    connect(&m_picture, &QuestionPicture::fileChanged, this, &ResponderModule::distributeFileChanged);
    connect(&m_picture, &QuestionPicture::countChanged, this, &ResponderModule::distributeCountChanged);
    connect(&m_picture, &QuestionPicture::completedCountChanged, this, &ResponderModule::distributeCompletedCountChanged);
    connect(seatHost, &SeatHostWorker::vorelindChanged, this, &ResponderModule::heldByChanged);
}

ResponderModule::~ResponderModule()
{
    m_model.reset();
    qDeleteAll(m_responses);
}

QVariant ResponderModule::responderResponse() const
{
    return m_model->toVariant();
}

QString ResponderModule::heldBy() const
{
    return activityHeldBy(m_runner.seatHost()->vorelindKind(), WireConst::KindResponder);
}

bool ResponderModule::linkStarted() const
{
    return m_runner.seatHost()->isRunning();
}

bool ResponderModule::isCurrent(const BasicCommand &command) const
{
    SeatHostWorker *host = m_runner.seatHost();
    return m_started && host->vorelindKind() == WireConst::KindResponder
           && command.head.number == quint32(host->vorelindNumber());
}

// ---- opening ----

void ResponderModule::start()
{
    start(QString());
}

void ResponderModule::start(const QString &imagePath)
{
    if (m_started || !linkStarted() || m_runner.seatHost()->vorelindKind() != WireConst::KindNone)
        return;
    open(QString(), imagePath);
}

void ResponderModule::loadTemplate(qlonglong templateId)
{
    if (m_started || !linkStarted() || m_runner.seatHost()->vorelindKind() != WireConst::KindNone)
        return;
    TemplateItem item;
    m_runner.readTemplate(templateId, item);
    open(item.title().trimmed(), m_runner.copyTemplatePicture(item.imageName()));
}

void ResponderModule::open(const QString &content, const QString &picture)
{
    m_started = true;
    emit startedChanged();
    m_activateTime = 0;
    emit activateTimeChanged();
    m_round = 1;
    emit roundChanged();
    m_content = content;
    emit contentChanged();
    if (!picture.isEmpty())
        m_picture.setPath(picture, m_runner.seats().size());
    openRound();
    // A question that came with a template is on the seats from the start.
    if (!m_content.isEmpty())
        sendContent();
}

void ResponderModule::openRound()
{
    SeatHostWorker *host = m_runner.seatHost();
    host->setAnswering(false);
    host->beginVorelind(WireConst::KindResponder);
    for (CentralSeat_VModel *seat : m_runner.seats())
        seat->setResponderRank(-1);
    const quint32 entryNumber = quint32(m_runner.entryNumber());
    const quint32 round = quint32(m_round);
    m_runner.postToAll([&] {
        auto *c = new AnswerGeneralCommand;
        c->head.type = WireConst::ResponderOpen;
        c->recordNumber = entryNumber;
        c->pictureId = m_picture.identity();
        c->round = round;
        return c;
    });
    m_picture.openRound(m_runner.seats(), uint(host->vorelindNumber()));

    m_activityRecord = std::make_unique<LogResponderActivity>();
    m_activityRecord->setRound(m_round);
    m_activityRecord->setRandom(m_isRandom ? 1 : 0);
    m_activityRecord->setActivateTime(m_activateTime);
    m_runner.openRecord(LogGlobal::ResponderActivty, m_picture.fileName(), m_activityRecord.get());
}

// ---- the question and the race ----

void ResponderModule::configContent(const QString &content)
{
    if (!m_started || m_activateTime != 0)
        return;
    m_content = content.trimmed();
    emit contentChanged();
    sendContent();
}

void ResponderModule::sendContent()
{
    const QString text = m_content;
    m_runner.postToAll([&text] {
        auto *c = new BasicStringCommand;
        c->head.type = WireConst::ResponderQuestion;
        c->text.setText(text);
        return c;
    });
}

void ResponderModule::activate(bool isRandom)
{
    if (!m_started || m_activateTime != 0)
        return;
    m_activateTime = m_runner.hostClock();
    emit activateTimeChanged();
    m_isRandom = isRandom;
    emit isRandomChanged();
    m_runner.seatHost()->setAnswering(true);
    const qint32 value = isRandom ? 1 : 0;
    m_runner.postToAll([value] {
        auto *c = new BasicIntCommand;
        c->head.type = WireConst::ResponderActivate;
        c->value = value;
        return c;
    });
    m_picture.finishIssue(m_runner.seats());
}

bool ResponderModule::onSeatRank(CentralSeat_VModel *seat, BasicIntCommand *notice)
{
    if (!isCurrent(*notice) || seat->responderRank() > 0 || notice->value <= 0)
        return false;
    seat->setResponderRank(notice->value);
    if (notice->value > ListedRanks)
        return true;
    auto *row = new ResponseOfResponder_VModel;
    row->setRow(seat->row());
    row->setColumn(seat->column());
    row->setName(seat->name());
    row->setTime(notice->time);
    row->setTimeSpan(notice->time - m_activateTime);
    row->setRank(notice->value);
    int at = 0;
    while (at < m_responses.size() && m_responses.at(at)->rank() <= notice->value)
        ++at;
    m_model->beginInsertRows(QModelIndex(), at, at);
    m_responses.insert(at, row);
    m_model->endInsertRows();
    return true;
}

void ResponderModule::grade(int row, int column, bool flag)
{
    if (!m_started || m_activateTime == 0)
        return;
    CentralSeat_VModel *seat = m_runner.roster()->seatAt(row, column);
    if (!seat || seat->responderRank() <= 0)
        return;
    auto *c = new BasicIntCommand;
    c->head.type = WireConst::ResponderGrade;
    c->head.number = quint32(m_runner.seatHost()->vorelindNumber());
    c->value = flag ? 1 : 0;
    if (c->write())
        seat->vorelind().post(c);
    else
        delete c;
}

// ---- finishing ----

void ResponderModule::nextRound()
{
    if (!m_started || !linkStarted() || m_runner.seatHost()->vorelindKind() != WireConst::KindResponder)
        return;
    finishRound();
    ++m_round;
    emit roundChanged();
    m_activateTime = 0;
    emit activateTimeChanged();
    openRound();
    m_picture.finishIssue(m_runner.seats());
    sendContent();
}

void ResponderModule::stop()
{
    if (!m_started)
        return;
    m_started = false;
    emit startedChanged();
    finishRound();
    m_picture.clear();
}

void ResponderModule::clearResponses()
{
    m_model->beginResetModel();
    qDeleteAll(m_responses);
    m_responses.clear();
    m_model->endResetModel();
}

void ResponderModule::finishRound()
{
    m_runner.seatHost()->endVorelind();
    m_picture.finishRound();
    m_runner.postToAll([] {
        auto *c = new BasicIntCommand;
        c->head.type = WireConst::VorelindFinish;
        c->value = WireConst::KindResponder;
        return c;
    });
    if (m_activityRecord) {
        LogResponderActivity &record = *m_activityRecord;
        std::vector<std::unique_ptr<BaseDBModel>> rows;
        QList<BaseDBModel *> inserts;
        for (ResponseOfResponder_VModel *r : qAsConst(m_responses)) {
            auto row = std::make_unique<LogResponderActivitySubmit>();
            row->setRow(r->row());
            row->setRank(r->rank());
            row->setColumn(r->column());
            row->setNumber(record.number());
            row->setIdentity(record.identity());
            row->setResponderTime(r->time());
            row->setAnswerRight(r->grade());
            row->setIsDeleted(false);
            inserts << row.get();
            rows.push_back(std::move(row));
        }
        record.setEndTime(m_runner.hostClock());
        record.setActivateTime(m_activateTime);
        record.setRandom(m_isRandom ? 1 : 0);
        record.setContent(m_content);
        m_runner.finishRecord(inserts, &record);
        m_activityRecord.reset();
    }
    clearResponses();
}

void ResponderModule::takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes)
{
    routes.on<BasicIntCommand>(WireConst::ResponderReply, this, &ResponderModule::onSeatRank);
}
