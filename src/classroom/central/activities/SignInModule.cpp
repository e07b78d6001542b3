#include "classroom/central/activities/SignInModule.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/activities/ResponseOfSignIn_VModel.h"
#include "core/GeneralListModel.h"
#include "history/LogGlobal.h"
#include "history/LogSignInActivity.h"
#include "history/LogSignInActivitySubmit.h"
#include "net/wire/ActivityCommands.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

SignInModule::SignInModule(SeatHostWorker *seatHost, MemberPart *roster, QObject *parent)
    : QObject(parent),
      m_runner(seatHost, roster),
      m_model(std::make_unique<GeneralListModel<ResponseOfSignIn_VModel>>(&m_responses, "SignInResponseType"))
{
}

SignInModule::~SignInModule()
{
    m_model.reset();
    qDeleteAll(m_responses);
}

QVariant SignInModule::signInResponse() const
{
    return m_model->toVariant();
}

void SignInModule::clearResponses()
{
    m_model->beginResetModel();
    qDeleteAll(m_responses);
    m_responses.clear();
    m_model->endResetModel();
}

void SignInModule::start()
{
    SeatHostWorker *host = m_runner.seatHost();
    if (m_started || !host->isRunning())
        return;
    const qint64 t = m_runner.hostClock();
    m_started = true;
    emit startedChanged();
    ++m_round;
    emit roundChanged();
    m_beginTime = t;
    emit beginTimeChanged();
    m_endime = 0;
    emit endTimeChanged();
    clearResponses();

    m_activityRecord = std::make_unique<LogSignInActivity>();
    m_activityRecord->setTotalCount(m_runner.seatCount());
    m_activityRecord->setBeginTime(t);
    m_activityRecord->setEndTime(0);
    m_runner.openRecord(LogGlobal::SignInActivty, QString(), m_activityRecord.get());

    host->beginSignIn();
    for (CentralSeat_VModel *seat : m_runner.seats())
        seat->setWaitToSignIn(true);
    const quint32 entryNumber = quint32(m_runner.recordNumber());
    const quint32 round = quint32(m_round);
    m_runner.postToAll(
        [&] {
            auto *c = new SignInCommand;
            c->head.type = WireConst::SignInStart;
            c->recordNumber = entryNumber;
            c->round = round;
            return c;
        },
        ActivityRunner::Box::SignIn, host->signInNumber());
}

bool SignInModule::onSeatSignedIn(CentralSeat_VModel *seat, BasicIntCommand *notice)
{
    if (!seat->waitToSignIn() || notice->head.number != quint32(m_runner.seatHost()->signInNumber()))
        return false;
    seat->setWaitToSignIn(false);
    auto *row = new ResponseOfSignIn_VModel;
    row->setRow(seat->row());
    row->setColumn(seat->column());
    row->setName(seat->name());
    row->setTime(notice->time);
    row->setTimeSpan(notice->time - m_beginTime);
    row->setRank(notice->value);
    int at = 0;
    while (at < m_responses.size() && m_responses.at(at)->rank() <= notice->value)
        ++at;
    m_model->beginInsertRows(QModelIndex(), at, at);
    m_responses.insert(at, row);
    m_model->endInsertRows();
    return true;
}

void SignInModule::stop()
{
    if (!m_started)
        return;
    SeatHostWorker *host = m_runner.seatHost();
    const qint64 t = m_runner.hostClock();
    m_started = false;
    emit startedChanged();
    m_endime = t;
    emit endTimeChanged();
    // Through the box that carries the start: a seat away now forgets the start it kept, and one
    // online gets the stop after it.
    m_runner.postToAll(
        [] {
            auto *c = new BasicCommand;
            c->head.type = WireConst::SignInStop;
            return c;
        },
        ActivityRunner::Box::SignIn, host->signInNumber());
    host->endSignIn();
    for (CentralSeat_VModel *seat : m_runner.seats())
        seat->setWaitToSignIn(false);

    if (m_activityRecord) {
        LogSignInActivity &record = *m_activityRecord;
        std::vector<std::unique_ptr<BaseDBModel>> rows;
        QList<BaseDBModel *> inserts;
        for (ResponseOfSignIn_VModel *r : qAsConst(m_responses)) {
            auto row = std::make_unique<LogSignInActivitySubmit>();
            row->setRow(r->row());
            row->setRank(r->rank());
            row->setColumn(r->column());
            row->setNumber(record.number());
            row->setIdentity(record.identity());
            row->setSignedInTime(r->time());
            row->setIsDeleted(false);
            inserts << row.get();
            rows.push_back(std::move(row));
        }
        record.setEndTime(m_runner.hostClock());
        record.setSignedInCount(m_responses.size());
        m_runner.finishRecord(inserts, &record);
        m_activityRecord.reset();
    }
}

void SignInModule::reset()
{
    stop();
    if (m_beginTime != 0) {
        m_beginTime = 0;
        emit beginTimeChanged();
    }
    if (m_endime != 0) {
        m_endime = 0;
        emit endTimeChanged();
    }
    if (m_round != 0) {
        m_round = 0;
        emit roundChanged();
    }
    clearResponses();
}

void SignInModule::takeRoutes(CommandRoutes<CentralSeat_VModel *> &routes)
{
    routes.on<BasicIntCommand>(WireConst::SignInReply, this, &SignInModule::onSeatSignedIn);
}
