#include "net/link/SeatHostWorker.h"

#include "net/wire/ActivityCommands.h"
#include "net/boxes/CallbackCoopName.h"
#include "net/boxes/CallbackDirect.h"
#include "net/boxes/CallbackSignIn.h"
#include "net/boxes/CallbackState.h"
#include "net/boxes/CallbackVorelind.h"
#include "net/wire/CameraCommands.h"
#include "net/link/CameraReportContext.h"
#include "net/wire/CommandFactory.h"
#include "net/boxes/ContextChannel.h"
#include "net/wire/DistributeCommands.h"
#include "net/link/FlushGate.h"
#include "net/link/ISeatChannel.h"
#include "net/link/ISeatClocker.h"
#include "net/link/ISeatDispatch.h"
#include "net/link/ISeatFile.h"
#include "net/link/ISeatLimit.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/MonitorCommands.h"
#include "net/link/SeatHost.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

using namespace WireConst;

namespace {

QString lowerHex(const uint8_t *bytes, int count)
{
    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        out.append(QLatin1Char(digits[bytes[i] >> 4]));
        out.append(QLatin1Char(digits[bytes[i] & 0x0F]));
    }
    return out;
}

// What the link queues for the tick on its own: the offline notice of a closed link and the ranks
// of accepted answers and sign-ins (the answers' copies are of codes the link routes itself).
constexpr quint32 LinkNotices[] = {LoggedOut, ResponderReply, VoteReply, TrueOrFalseReply, SignInReply};

template <typename T>
T *noticeOf(quint32 code, quint32 number, qint32 value, qint64 time, int linkNumber)
{
    auto *notice = new T;
    notice->head.type = code;
    notice->head.number = number;
    notice->value = value;
    notice->time = time;
    notice->linkNumber = linkNumber;
    return notice;
}

} // namespace

SeatHostWorker::SeatHostWorker(quint32 versionHigh, quint32, QObject *parent)
    : QThread(parent), m_admission(static_cast<quint16>(versionHigh & 0xFFFF))
{
    registerRoutes();
}

SeatHostWorker::~SeatHostWorker()
{
    stop();
    // The session's state must outlive its thread: a thread that did not end within the stop
    // bound is waited for here rather than freed under.
    if (QThread::isRunning()) {
        wait();
        m_endMark.joined();
        m_flushLimit.reset();
    }
}

void SeatHostWorker::setDispatch(ISeatDispatch *d)
{
    m_dispatch = d;
}

void SeatHostWorker::setLinkClock(LinkClock c)
{
    if (!idle())
        return;
    m_linkClock = std::move(c);
    m_peerLog.setClock(m_linkClock);
}

void SeatHostWorker::setStopWait(unsigned long ms)
{
    if (idle())
        m_stopWaitMs = ms;
}

void SeatHostWorker::setChannelCheckWait(int ms)
{
    if (idle())
        m_channelCheckWaitMs = ms;
}

void SeatHostWorker::addSeat(SeatPosition position, ISeatLimit *limit, ContextChannel *context,
                             CallbackDirect *direct, CallbackVorelind *vorelind, CallbackState *state,
                             CallbackCoopName *coopName, CallbackSignIn *signInBox)
{
    if (!idle())
        return;
    m_admission.addSeat(position, limit, SeatBoxes{context, direct, vorelind, state, coopName, signInBox});
}

void SeatHostWorker::clearSeats()
{
    if (!idle())
        return;
    m_admission.clearSeats();
    m_clock = nullptr;
}

void SeatHostWorker::setPassword(const QString &text)
{
    m_admission.setPassword(text);
}

QString SeatHostWorker::hostAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listenAddress;
}

bool SeatHostWorker::hasPassword() const
{
    return m_admission.hasPassword();
}

bool SeatHostWorker::start(const QString &address, quint8 rows, quint8 columns, ISeatClocker *c,
                           ISeatFile *seatFile)
{
    if (!idle())
        return false;
    m_admission.reset();
    m_round.reset();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listenAddress = address;
    }
    m_rowCount = rows;
    m_columnCount = columns;
    m_clock = c;
    m_seatFileSource = seatFile;
    m_flushLimit = std::make_unique<FlushGate>(FlushTokens);
    m_sessionOn = true;
    QThread::start();
    return true;
}

bool SeatHostWorker::stop()
{
    m_sessionOn = false;
    quit();
    if (QThread::isRunning() && !wait(m_stopWaitMs)) {
        // A channel thread still holds the gate; keep it alive rather than free it under it.
        qWarning() << "SeatHostWorker stop timeout";
        return false;
    }
    m_endMark.joined();
    m_port = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listenAddress.clear();
    }
    m_flushLimit.reset();
    return true;
}

void SeatHostWorker::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    auto server = std::make_unique<SeatHost>(this, m_linkClock);
    server->setPendingLimits(2 * std::max(1, m_admission.seatCount()), UnadmittedPerAddress);
    // Lines of connections not yet admitted go through the link's bounded log, flushed below.
    server->setConnectionLog(&m_peerLog);
    server->setMaxCheckWait(m_channelCheckWaitMs);
    m_host = server.get();
    QObject::connect(this, &SeatHostWorker::toDisconnect, server.get(), &SeatHost::Off, Qt::QueuedConnection);
    server->listen(m_listenAddress, 0);
    m_port = server->port();

    // The loop sleeps until a summary of the peers' log falls due (or stop): a kind that starts
    // counting rings it to look again.
    QEventLoop loop;
    QTimer slice;
    slice.setSingleShot(true);
    slice.setTimerType(Qt::PreciseTimer);
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The quit is queued by name: a functor queued from the counting thread would be built there
    // and read here, handed over inside Qt's event queue where the thread checker cannot see it.
    m_peerLog.setOnCounted([&loop] { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); });
    while (m_sessionOn.load()) {
        slice.start(int(m_peerLog.msUntilFlush(BoundedLog::SummaryEveryMs)));
        loop.exec();
        m_peerLog.flush();
    }
    server->close();
    // A connection thread that outlived the close may still write; it no longer reaches the loop.
    m_peerLog.setOnCounted(nullptr);
    m_host = nullptr;
}

// ---- activity state ----

void SeatHostWorker::beginVorelind(int newKind)
{
    m_round.begin(newKind);
    emit vorelindChanged();
}

void SeatHostWorker::endVorelind()
{
    m_round.end();
    emit vorelindChanged();
    if (m_dispatch)
        m_dispatch->dispatch();
}

void SeatHostWorker::setAnswering(bool on)
{
    m_round.setAnswering(on);
}

void SeatHostWorker::setVoteOptionCount(int count)
{
    m_round.setVoteOptionCount(count);
}

void SeatHostWorker::beginSignIn()
{
    m_round.beginSignIn();
}

void SeatHostWorker::endSignIn()
{
    if (m_round.endSignIn() && m_dispatch)
        m_dispatch->dispatch();
}

int SeatHostWorker::signInNumber() const
{
    return m_round.signInNumber();
}

bool SeatHostWorker::isSignInOpen() const
{
    return m_round.isSignInOpen();
}

void SeatHostWorker::collectSeats(QList<SeatPosition> &linkedSeats, QList<SeatPosition> &freeSeats) const
{
    m_admission.collectSeats(linkedSeats, freeSeats);
}

int SeatHostWorker::linkedCount() const
{
    return m_admission.linkedCount();
}

QString SeatHostWorker::linkedAddress(int row, int column) const
{
    if (row < 1 || column < 1 || row > 255 || column > 255 || !m_sessionOn.load())
        return QString();
    return m_admission.linkedAddress(SeatPosition(quint8(row), quint8(column)));
}

bool SeatHostWorker::isLinkedAddress(const QString &address) const
{
    if (address.isEmpty() || !m_sessionOn.load())
        return false;
    return m_admission.isLinkedAddress(address);
}

qint64 SeatHostWorker::hostClock() const
{
    return m_clock ? m_clock->clockMSecs() : 0;
}

bool SeatHostWorker::queueForTick(const SeatBoxes &boxes, BasicCommand *command, ISeatChannel *channel)
{
    RingQueue<BasicCommand> &ring = boxes.context->inbound();
    while (!ring.push(command)) {
        if (!m_sessionOn.load() || (channel && channel->isClosing())) {
            qDebug() << "queue full" << command->head.type;
            delete command;
            return false;
        }
        if (m_dispatch)
            m_dispatch->instruct();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_dispatch)
        m_dispatch->commandQueued();
    return true;
}

// ---- receive step ----

void SeatHostWorker::onCommand(ISeatChannel *channel, const uint8_t *frame, int length)
{
    if (!channel)
        return;
    if (!frame || length < HeadDataSize) {
        malformed(channel, QString::number(length));
        return;
    }
    const quint32 code = CommandFactory::frameCode(frame, length);
    if (!takesFromSeat(code))
        return;
    if (code == Login) {
        admit(channel, frame, length);
        return;
    }
    // A seat reports every few seconds, and one that waits for a key frame every second: a line
    // for a seat's first report, then a count.
    if (code == RtpReport)
        m_peerLog.write("rr Rtp_Report", channel->peerAddress());
    if (!channel->isStarted() || !channel->seat().isComplete())
        return;
    CommandFactory::Status status = CommandFactory::Parsed;
    BasicCommand *command = CommandFactory::fromFrame(frame, length, &status, channel->linkNumber());
    if (!command) {
        if (status == CommandFactory::Malformed)
            malformed(channel, QStringLiteral("%1 %2").arg(code).arg(length));
        return;
    }
    if (m_routes.routes(code))
        m_routes.route(channel, std::unique_ptr<BasicCommand>(command));
    else
        queueForTick(channel->seat(), command, channel);
}

bool SeatHostWorker::isLinkNotice(quint32 code)
{
    return std::find(std::begin(LinkNotices), std::end(LinkNotices), code) != std::end(LinkNotices);
}

bool SeatHostWorker::takesFromSeat(quint32 code) const
{
    if (code < 1 || code > MaxCommandCode)
        return false;
    return code == Login || m_routes.routes(code)
        || (m_dispatch && m_dispatch->tickRoutes().routes(code) && !isLinkNotice(code));
}

std::vector<quint32> SeatHostWorker::unreachableRoutes() const
{
    std::vector<quint32> unreachable;
    for (const quint32 code : m_routes.codes()) {
        if (code == Login || !takesFromSeat(code))
            unreachable.push_back(code);
    }
    if (m_dispatch) {
        for (const quint32 code : m_dispatch->tickRoutes().codes()) {
            if (code != Login && !isLinkNotice(code) && !takesFromSeat(code))
                unreachable.push_back(code);
        }
    }
    return unreachable;
}

void SeatHostWorker::malformed(ISeatChannel *channel, const QString &detail)
{
    countMalformed(channel->peerAddress(), detail);
    channel->noteMalformed();
}

void SeatHostWorker::countMalformed(const QString &peer, const QString &detail)
{
    ++m_parseErrors;
    m_peerLog.write("parse error", peer, detail);
}

void SeatHostWorker::registerRoutes()
{
    // What needs the link thread: the answers ranked and replied to at once, what the seat's link
    // context records, the stream reports and the camera turns. Requests and reports the tick
    // handles as they are need no line here: the tick's own registration lets them through.
    OwnedCommandRoutes<ISeatChannel *> &r = m_routes;
    r.on<BasicStringCommand>(ScreenReport, [this](ISeatChannel *channel, std::unique_ptr<BasicStringCommand> report) {
        if (report->text.length > 0)
            queueForTick(channel->seat(), report.release(), channel);
    });
    r.on<DistributeReportCommand>(DistributeReport,
                                  [this](ISeatChannel *channel, std::unique_ptr<DistributeReportCommand> report) {
        const SeatBoxes &boxes = channel->seat();
        boxes.context->recordReport(*report);
        queueForTick(boxes, report.release(), channel);
        if (m_dispatch)
            m_dispatch->instruct();
    });
    r.on<DistributeFileCommand>(DistributeNeed, [](ISeatChannel *channel, std::unique_ptr<DistributeFileCommand> files) {
        channel->seat().context->recordFiles(files->head.number, files->fileIds);
    });
    r.on<DistributeProgressCommand>(DistributeProgress,
                                    [](ISeatChannel *channel, std::unique_ptr<DistributeProgressCommand> progress) {
        channel->seat().context->recordProgress(*progress);
    });
    r.on<RtpReportCommand>(RtpReport, this, &SeatHostWorker::onRtpReport);
    r.on<RtpReportCommand>(RtpReportKeyFrame, this, &SeatHostWorker::onRtpReport);
    r.on<BasicCommand>(CameraPending, this, &SeatHostWorker::onCameraPending);
    r.on<CameraReportCommand>(CameraReport, [this](ISeatChannel *channel, std::unique_ptr<CameraReportCommand> report) {
        queueForTick(channel->seat(), report.release(), channel);
        if (m_round.cameras().release(channel->position()))
            promoteCamera();
    });
    r.on<BasicIntCommand>(ResponderAnswer, [this](ISeatChannel *channel, std::unique_ptr<BasicIntCommand> a) {
        answer(channel, std::move(a), 0, {});
    });
    r.on<VoteAnswerCommand>(VoteAnswer, [this](ISeatChannel *channel, std::unique_ptr<VoteAnswerCommand> a) {
        const std::vector<quint8> options = a->options;
        answer(channel, std::move(a), 0, options);
    });
    r.on<BasicIntCommand>(TrueOrFalseAnswer, [this](ISeatChannel *channel, std::unique_ptr<BasicIntCommand> a) {
        const qint32 value = a->value;
        answer(channel, std::move(a), value, {});
    });
    r.on<BasicCommand>(SignIn, this, &SeatHostWorker::signIn);
}

void SeatHostWorker::onRtpReport(ISeatChannel *channel, std::unique_ptr<RtpReportCommand> report)
{
    if (report->head.type == RtpReportKeyFrame) {
        emit keyFrameRefreshed(channel->position().seatValue());
        m_peerLog.write("rr Rtp_Report keyFrame", channel->peerAddress(),
                        report->hasExtra ? QString::number(report->port) : QString());
    }
    ContextChannel *context = channel->seat().context;
    if (report->hasExtra)
        context->reportPort = report->port;
    context->postRtpReport(report.release());
}

void SeatHostWorker::onCameraPending(ISeatChannel *channel, std::unique_ptr<BasicCommand>)
{
    if (!m_round.cameras().admit(channel->position()))
        return;
    BasicCommand grant;
    grant.head.type = CameraReportGrant;
    grant.head.number = static_cast<quint32>(m_round.number());
    if (grant.write())
        channel->sendNow(&grant);
}

void SeatHostWorker::promoteCamera()
{
    const SeatPosition next = m_round.cameras().promote();
    if (next.seatValue() == 0)
        return;
    CallbackDirect *replies = m_admission.directOf(next);
    if (!replies)
        return;
    // The post may wait for room in that seat's ring; no lock is held meanwhile.
    auto *grant = new BasicCommand;
    grant->head.type = CameraReportGrant;
    grant->head.number = static_cast<quint32>(m_round.number());
    if (!grant->write() || !replies->postReply(grant))
        delete grant;
}

void SeatHostWorker::answer(ISeatChannel *channel, std::unique_ptr<BasicCommand> a, qint32 value,
                            const std::vector<quint8> &options)
{
    const quint32 code = a->head.type;
    const quint32 replyCode = AnswerRound::replyCodeOf(code);
    if (replyCode == 0)
        return;
    // The answer is replayed at the seat's next login from its own encoded block.
    const bool answerEncoded = a->write();

    std::unique_ptr<BasicIntCommand> b(new BasicIntCommand);
    b->head.type = replyCode;
    b->head.number = a->head.number;

    const SeatBoxes &boxes = channel->seat();
    const quint16 seat = channel->position().seatValue();
    const int link = channel->linkNumber();
    std::vector<BasicCommand *> forTick;
    bool encoded = false;
    const AnswerRound::Verdict verdict =
        m_round.answer(code, a->head.number, seat, value, options, [&](const AnswerRound::Verdict &judged) {
            b->value = judged.reply;
            if (judged.accepted)
                b->time = hostClock();
            // A reply that cannot be encoded is never sent: the answer is then not taken either,
            // so the seat may send it again.
            encoded = b->write();
            if (!encoded) {
                qWarning() << "reply not encoded" << replyCode;
                return false;
            }
            if (judged.accepted) {
                a->time = b->time;
                if (code == VoteAnswer) {
                    auto *copy = new VoteAnswerCommand;
                    copy->head = a->head;
                    copy->options = options;
                    copy->time = b->time;
                    copy->linkNumber = link;
                    forTick.push_back(copy);
                } else if (code == TrueOrFalseAnswer) {
                    forTick.push_back(noticeOf<BasicIntCommand>(code, a->head.number, value, b->time, link));
                }
                forTick.push_back(noticeOf<BasicIntCommand>(replyCode, a->head.number, b->value, b->time, link));
                if (answerEncoded && boxes.vorelind->cache(a.get()))
                    a.release();
            }
            return true;
        });
    if (!encoded)
        return;
    // The rank is decided; the reply goes out before the (possibly waiting) hand-over to the tick,
    // and the lock is not held while the tick is waited for. A reply lost with a broken link is
    // still kept: the seat gets it with the replay at its next login.
    if (!channel->sendNow(b.get()))
        qDebug() << "reply not sent" << replyCode << channel->channelId();
    if (verdict.accepted && boxes.vorelind->cache(b.get()))
        b.release();
    for (BasicCommand *notice : forTick)
        queueForTick(boxes, notice, channel);
}

void SeatHostWorker::signIn(ISeatChannel *channel, std::unique_ptr<BasicCommand> a)
{
    std::unique_ptr<BasicIntCommand> b(new BasicIntCommand);
    b->head.type = SignInReply;
    b->head.number = a->head.number;
    const SeatBoxes &boxes = channel->seat();
    const quint16 seat = channel->position().seatValue();
    BasicCommand *notice = nullptr;
    bool encoded = false;
    m_round.signIn(a->head.number, seat, [&](qint32 value) {
        b->value = value;
        if (value > 0)
            b->time = hostClock();
        // A reply that cannot be encoded is never sent; the seat is then not counted either.
        encoded = b->write();
        if (!encoded) {
            qWarning() << "reply not encoded" << SignInReply;
            return false;
        }
        if (value > 0)
            notice = noticeOf<BasicIntCommand>(SignInReply, a->head.number, value, b->time, channel->linkNumber());
        return true;
    });
    if (!encoded)
        return;
    // A reply lost with a broken link is still kept for the replay at the seat's next login.
    if (!channel->sendNow(b.get()))
        qDebug() << "reply not sent" << SignInReply << channel->channelId();
    if (b->value > 0 && boxes.signIn->setReply(b.get()))
        b.release();
    if (notice)
        queueForTick(boxes, notice, channel);
}

// ---- admission ----

void SeatHostWorker::admit(ISeatChannel *channel, const uint8_t *frame, int length)
{
    // Flood newcomers push out other waiting connections while this login is judged (the chart
    // lookup may take a while); a refused one ends at once, so no flooder holds a place this way.
    struct Judging
    {
        explicit Judging(ISeatChannel *c) : channel(c) { channel->setJudging(true); }
        ~Judging() { channel->setJudging(false); }
        ISeatChannel *channel;
    } judging(channel);
    auto event = std::make_unique<LoginCmdEvent>();
    if (!CommandFactory::readFrame(*event, frame, length)) {
        malformed(channel, QStringLiteral("%1 %2").arg(Login).arg(length));
        return;
    }
    event->peerAddress = channel->peerAddress();
    event->peerPort = channel->peerPort();

    LoginResultCommand reply;
    reply.head.type = LoginResult;
    reply.head.number = event->head.number;

    // The chart lookup may reach the database: done before the admission lock, so the GUI thread
    // never waits on it, and not at all for a login of another version.
    int revision = 0;
    if (m_admission.acceptsVersion(event->version)) {
        const QString key = lowerHex(event->seatFileKey.data(), Md5Size)
                          + lowerHex(event->seatFileKey.data() + Md5Size, Sha256Size);
        revision = m_seatFileSource ? m_seatFileSource->fileOfIdentity(key) : 0;
    }
    {
        const SeatAdmission::Claim claim =
            m_admission.admit(*event, channel->localAddress(), channel->isStarted(), channel->channelId(), revision);
        if (claim.admitted()) {
            const SeatBoxes &boxes = claim.boxes();
            const SeatPosition wanted = claim.position();
            reply.result = m_clock ? m_clock->identity() : 1;
            reply.position = wanted;
            reply.rowCount = m_rowCount;
            reply.columnCount = m_columnCount;
            reply.seatFileKnown = revision != 0 ? 1 : 0;
            reply.seatCount = static_cast<quint32>(m_admission.seatCount());
            channel->attachSeat(boxes, wanted);
            if (reply.write())
                channel->sendNow(&reply);
            channel->start(m_flushLimit.get(), m_clock);
            qDebug() << "systemType:" << event->systemType;
            event->position = wanted;
            event->linkNumber = channel->linkNumber();
            event->time = hostClock();
            // The admission refused the login unless two slots of the inbound ring were free, and
            // until this channel is started it is the ring's only producer: the push has room.
            if (!boxes.context->inbound().push(event.get())) {
                qWarning() << "queue full" << Login;
            } else {
                event.release();
                if (m_dispatch)
                    m_dispatch->commandQueued();
            }
            return;
        }
        reply.result = claim.refusal();
    }
    if (reply.write())
        channel->sendNow(&reply);
    channel->closeLink();
}

qint64 SeatHostWorker::refusalOf(const uint8_t *frame, int length, const QString &peer)
{
    LoginCmdEvent login;
    if (!CommandFactory::readFrame(login, frame, length)) {
        countMalformed(peer, QStringLiteral("%1 %2").arg(Login).arg(length));
        return LoginUnreadable;
    }
    login.peerAddress = peer;
    return m_admission.refusalOf(login);
}

void SeatHostWorker::onChannelClosed(ISeatChannel *channel)
{
    if (!channel || !channel->seat().isComplete())
        return;
    const SeatBoxes &boxes = channel->seat();
    const SeatPosition seat = channel->position();

    auto *offline = new BasicCommand;
    offline->head.type = LoggedOut;
    offline->linkNumber = channel->linkNumber();
    offline->time = hostClock();
    queueForTick(boxes, offline, nullptr);

    if (m_round.cameras().release(seat))
        promoteCamera();

    m_admission.release(boxes);
    if (m_dispatch)
        m_dispatch->instruct();
}
