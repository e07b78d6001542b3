#include "classroom/seat/ResponderResponseModule.h"
#include "classroom/seat/SeatAgentService.h"

#include "classroom/seat/SeatLoginPart.h"
#include "history/LogGlobal.h"
#include "history/LogItem.h"
#include "history/LogResponder.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/BasicCommand.h"
#include "net/wire/WireConst.h"

#include <QDateTime>
#include <QDebug>
#include <QRandomGenerator>

ResponderResponseModule::ResponderResponseModule(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver,
                                                 SeatLoginPart *loginPart, QObject *parent)
    : PictureRoundModule(linkWorker, fileReceiver, parent),
      m_loginPart(loginPart),
      m_wallSeconds([] { return QDateTime::currentSecsSinceEpoch(); })
{
}

ResponderResponseModule::~ResponderResponseModule() = default;

void ResponderResponseModule::setContent(const QString &text)
{
    m_content = text;
    emit contentChanged();
    if (m_record)
        m_record->setContent(text);
}

void ResponderResponseModule::setCheckIndex(int index)
{
    m_checkIndex = index;
    emit checkIndexChanged();
}

void ResponderResponseModule::setCheckCount(int count)
{
    m_checkCount = count;
    emit checkCountChanged();
}

void ResponderResponseModule::setChecked(bool checked)
{
    m_checked = checked;
    emit checkedChanged();
}

void ResponderResponseModule::setRank(int rank)
{
    m_rank = rank;
    emit rankChanged();
}

void ResponderResponseModule::setGrade(int grade)
{
    m_grade = grade;
    emit gradeChanged();
}

int ResponderResponseModule::randomIndex(qint64 seconds, int row, int column)
{
    // The seed mixes the time with the seat, so that neighbours rarely share the live button.
    const quint32 seed = quint32(seconds) + quint32(10 * (row * 256 + column));
    QRandomGenerator generator(seed);
    return int(generator.generate() % RandomButtons);
}

void ResponderResponseModule::onRoundOpened(quint32 number, quint32 recordNumber, quint32 round, quint32 pictureId)
{
    if (started())
        return;
    open(number, int(round));
    m_content.clear();
    emit contentChanged();
    setCheckIndex(-1);
    setChecked(false);
    setRank(0);
    setGrade(-1);
    openPicture(pictureId, QStringLiteral("Responder"));

    m_record = std::make_unique<LogResponder>();
    m_record->setIdentity(log().identity());
    m_record->setRound(int(round));
    m_item = log().createLogItem(LogGlobal::Responder, QString(), int(recordNumber), {m_record.get()});
    if (!m_item)
        qWarning() << "responder record not stored";
}

void ResponderResponseModule::onActivate(bool random)
{
    if (!started())
        return;
    if (!random) {
        setCheckIndex(0);
        setCheckCount(1);
        return;
    }
    const int row = m_loginPart ? m_loginPart->row() : 0;
    const int column = m_loginPart ? m_loginPart->column() : 0;
    setCheckIndex(randomIndex(m_wallSeconds(), row, column));
    setCheckCount(RandomButtons);
    m_record->setButtonNumber(m_checkIndex + 1);
}

void ResponderResponseModule::responder()
{
    if (!started())
        return;
    const bool before = m_checked;
    setChecked(true);
    auto press = std::make_unique<BasicIntCommand>();
    press->head.type = WireConst::ResponderAnswer;
    press->value = m_checkIndex;
    if (!send(std::move(press))) {
        // Not sent: the student can press again.
        setChecked(before);
    }
}

void ResponderResponseModule::onAnswerEcho(int value)
{
    if (!started())
        return;
    setCheckIndex(value);
    setChecked(true);
    if (m_checkCount > 1)
        m_record->setButtonNumber(value + 1);
}

void ResponderResponseModule::onRank(int value)
{
    if (!started() || !m_checked)
        return;
    setRank(value);
    m_record->setRank(value);
    m_record->setResponderTime(log().clockMSecs());
}

void ResponderResponseModule::onGrade(int value)
{
    if (!started() || !m_checked || m_rank <= 0)
        return;
    setGrade(value);
    m_record->setGrade(value);
}

void ResponderResponseModule::Finish()
{
    if (!started())
        return;
    setStarted(false);
    QList<BaseDBModel *> updates{m_record.get()};
    if (closePicture())
        updates << m_item.get();
    if (m_item && !log().writeDetails(*m_item, {}, updates))
        qWarning() << "responder record not updated";
    m_record.reset();
    m_item.reset();
}

void ResponderResponseModule::takeRoutes(SeatAgentService &session)
{
    using namespace WireConst;
    CommandRoutes<> &r = session.routes();
    r.on<AnswerGeneralCommand>(ResponderOpen, [this](AnswerGeneralCommand *c) {
        onRoundOpened(c->head.number, c->recordNumber, c->round, c->pictureId);
    });
    // The round's own commands count only for the round it runs.
    r.on<BasicStringCommand>(ResponderQuestion, [this](BasicStringCommand *c) {
        if (c->head.number == activityNumber())
            setContent(c->text.toString());
    });
    r.on<BasicIntCommand>(ResponderActivate, [this](BasicIntCommand *c) {
        if (c->head.number == activityNumber())
            onActivate(c->value == 1);
    });
    const auto ofRound = [this](void (ResponderResponseModule::*apply)(int)) {
        return [this, apply](BasicIntCommand *c) {
            if (c->head.number == activityNumber())
                (this->*apply)(c->value);
        };
    };
    r.on<BasicIntCommand>(ResponderAnswer, ofRound(&ResponderResponseModule::onAnswerEcho));
    r.on<BasicIntCommand>(ResponderReply, ofRound(&ResponderResponseModule::onRank));
    r.on<BasicIntCommand>(ResponderGrade, ofRound(&ResponderResponseModule::onGrade));
    session.onActivityFinished(KindResponder, [this](quint32 number) {
        if (number == activityNumber())
            Finish();
    });
}
