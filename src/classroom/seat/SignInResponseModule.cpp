#include "classroom/seat/SignInResponseModule.h"
#include "classroom/seat/SeatAgentService.h"

#include "history/LogGlobal.h"
#include "history/LogItem.h"
#include "history/LogSignIn.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/BasicCommand.h"
#include "net/wire/WireConst.h"

#include <QDebug>

SignInResponseModule::SignInResponseModule(SeatLinkWorker *linkWorker, QObject *parent)
    : SeatRoundModule(linkWorker, parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SignInResponseModule::onTimeout);
}

SignInResponseModule::~SignInResponseModule() = default;

void SignInResponseModule::setDisplay(bool display)
{
    m_display = display;
    emit displayChanged();
}

void SignInResponseModule::setChecked(bool checked)
{
    m_checked = checked;
    emit checkedChanged();
}

void SignInResponseModule::Start(quint32 number, quint32 recordNumber, quint32 round)
{
    qDebug() << "SignInResponseModule Start a";
    if (started())
        return;
    open(number, int(round));
    setDisplay(true);
    qDebug() << "SignInResponseModule Start b";
    setChecked(false);
    m_rank = 0;
    emit rankChanged();
    m_countDown = CloseAfterSeconds;
    emit countDownChanged();

    m_record = std::make_unique<LogSignIn>();
    m_record->setIdentity(log().identity());
    m_record->setRound(int(round));
    m_record->setRank(0);
    m_record->setSignInTime(0);
    // The entry is kept beside the record so that the rank can be stored against it later.
    m_item = log().createLogItem(LogGlobal::SignIn, QString(), int(recordNumber), {m_record.get()});
    if (!m_item)
        qWarning() << "sign-in record not stored";
}

void SignInResponseModule::signIn()
{
    if (!started() || m_checked)
        return;
    setChecked(true);
    auto command = std::make_unique<BasicCommand>();
    command->head.type = WireConst::SignIn;
    if (!send(std::move(command))) {
        // Not sent: the student can sign in again.
        setChecked(false);
    }
}

void SignInResponseModule::onSignedIn(int rank)
{
    if (!started())
        return;
    if (!m_checked)
        setChecked(true);
    m_rank = rank;
    emit rankChanged();
    m_timer.start();
    if (!m_record)
        return;
    m_record->setRank(rank);
    m_record->setSignInTime(log().clockMSecs());
    if (m_item && !log().writeDetails(*m_item, {}, {m_record.get()}))
        qWarning() << "sign-in rank not stored";
}

void SignInResponseModule::onTimeout()
{
    --m_countDown;
    emit countDownChanged();
    if (m_countDown <= 0) {
        setDisplay(false);
        m_timer.stop();
    }
}

void SignInResponseModule::Stop()
{
    if (!started())
        return;
    setStarted(false);
    if (m_display)
        setDisplay(false);
    m_timer.stop();
    m_record.reset();
    m_item.reset();
}

void SignInResponseModule::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    CommandRoutes<> &r = session.routes();
    r.on<SignInCommand>(SignInStart, [this](SignInCommand *c) { Start(c->head.number, c->recordNumber, c->round); });
    r.on<BasicIntCommand>(SignInReply, [this](BasicIntCommand *c) {
        if (c->head.number == activityNumber())
            onSignedIn(c->value);
    });
    r.on<BasicCommand>(SignInStop, [this](BasicCommand *) { Stop(); });
}
