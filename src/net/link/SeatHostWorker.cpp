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
#include "net/link/SeatHost.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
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

SeatHostWorker::SeatHostWorker(quint32 versionHigh, quint32 versionLow, QObject *parent)
    : QThread(parent), m_cameras(std::make_unique<CameraReportContext>())
{
    m_version = {static_cast<quint16>(versionHigh >> 16), static_cast<quint16>(versionHigh & 0xFFFF),
               static_cast<quint16>(versionLow >> 16), static_cast<quint16>(versionLow & 0xFFFF)};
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

void SeatHostWorker::addSeat(SeatPosition position, ISeatLimit *limit, ContextChannel *context,
                             CallbackDirect *direct, CallbackVorelind *vorelind, CallbackState *state,
                             CallbackCoopName *coopName, CallbackSignIn *signInBox)
{
    if (!idle())
        return;
    SeatEntry entry;
    entry.limit = limit;
    entry.boxes = SeatBoxes{context, direct, vorelind, state, coopName, signInBox};
    const bool known = m_seats.count(position.seatValue()) != 0;
    m_seats[position.seatValue()] = entry;
    if (!known)
        m_seatOrder.append(position);
}

void SeatHostWorker::clearSeats()
{
    if (!idle())
        return;
    m_seats.clear();
    m_seatOrder.clear();
    m_clock = nullptr;
}

void SeatHostWorker::setPassword(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (text != m_password)
        m_password = text;
}

QString SeatHostWorker::hostAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listenAddress;
}

bool SeatHostWorker::hasPassword() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_password.isEmpty();
}

bool SeatHostWorker::start(const QString &address, quint8 rows, quint8 columns, ISeatClocker *c,
                           ISeatFile *seatFile)
{
    if (!idle())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_linked = 0;
        m_listenAddress = address;
        m_rowCount = rows;
        m_columnCount = columns;
        m_clock = c;
        m_seatFileSource = seatFile;
        m_round.reset();
        m_signedSeats.clear();
        m_flushLimit = std::make_unique<FlushGate>(FlushTokens);
        m_signInOpen = false;
        m_signInRound = 0;
        m_signInCount = 0;
    }
    m_sessionOn = true;
    QThread::start();
    return true;
}

void SeatHostWorker::stop()
{
    m_sessionOn = false;
    quit();
    if (QThread::isRunning() && !wait(m_stopWaitMs)) {
        // A channel thread still holds the gate; keep it alive rather than free it under it.
        qWarning() << "SeatHostWorker stop timeout";
        return;
    }
    m_endMark.joined();
    m_port = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listenAddress.clear();
    }
    m_flushLimit.reset();
}

void SeatHostWorker::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    auto server = std::make_unique<SeatHost>(this, m_linkClock);
    server->setPendingLimits(2 * std::max(1, static_cast<int>(m_seats.size())), UnadmittedPerAddress);
    m_host = server.get();
    QObject::connect(this, &SeatHostWorker::toDisconnect, server.get(), &SeatHost::Off, Qt::QueuedConnection);
    server->listen(m_listenAddress, 0);
    m_port = server->port();

    QEventLoop loop;
    QTimer slice;
    slice.setSingleShot(true);
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (m_sessionOn.load()) {
        slice.start(WorkerSliceMs);
        loop.exec();
        m_peerLog.flush();
    }
    server->close();
    m_host = nullptr;
}

// ---- activity state ----

void SeatHostWorker::beginVorelind(int newKind)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_round.begin(newKind);
    }
    emit vorelindChanged();
}

void SeatHostWorker::endVorelind()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_round.end();
    }
    emit vorelindChanged();
    if (m_dispatch)
        m_dispatch->dispatch();
}

void SeatHostWorker::setAnswering(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_round.setAnswering(on);
}

void SeatHostWorker::setVoteOptionCount(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_round.setVoteOptionCount(count);
}

void SeatHostWorker::beginSignIn()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_signInOpen)
        return;
    ++m_signInRound;
    m_signInOpen = true;
    m_signInCount = 0;
}

void SeatHostWorker::endSignIn()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_signInOpen)
            return;
        m_signInOpen = false;
        m_signedSeats.clear();
    }
    if (m_dispatch)
        m_dispatch->dispatch();
}

int SeatHostWorker::signInNumber() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signInRound;
}

bool SeatHostWorker::isSignInOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signInOpen;
}

void SeatHostWorker::collectSeats(QList<SeatPosition> &linkedSeats, QList<SeatPosition> &freeSeats) const
{
    for (const auto &entry : m_seats) {
        SeatPosition p;
        p.setSeatValue(entry.first);
        if (entry.second.boxes.context && entry.second.boxes.context->channelId() >= 1)
            linkedSeats.append(p);
        else
            freeSeats.append(p);
    }
}

int SeatHostWorker::linkedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_linked;
}

QString SeatHostWorker::linkedAddress(int row, int column) const
{
    if (row < 1 || column < 1 || row > 255 || column > 255 || !m_sessionOn.load())
        return QString();
    std::lock_guard<std::mutex> lock(m_mutex);
    const SeatEntry *entry = entryOf(SeatPosition(quint8(row), quint8(column)));
    if (!entry || !entry->boxes.context || entry->boxes.context->channelId() < 1)
        return QString();
    return entry->boxes.context->peerAddress;
}

bool SeatHostWorker::isLinkedAddress(const QString &address) const
{
    if (address.isEmpty() || !m_sessionOn.load())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &entry : m_seats) {
        const ContextChannel *context = entry.second.boxes.context;
        if (context && context->channelId() >= 1 && context->peerAddress == address)
            return true;
    }
    return false;
}

const SeatHostWorker::SeatEntry *SeatHostWorker::entryOf(SeatPosition position) const
{
    auto it = m_seats.find(position.seatValue());
    return it == m_seats.end() ? nullptr : &it->second;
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
    if (code < 1 || code > MaxCommandCode || !centralAccepts(code))
        return;
    if (code == Login) {
        admit(channel, frame, length);
        return;
    }
    if (code == RtpReport)
        qDebug() << "rr Rtp_Report";
    if (!channel->isStarted() || !channel->seat().isComplete())
        return;
    CommandFactory::Status status = CommandFactory::Parsed;
    BasicCommand *command = CommandFactory::fromFrame(LinkEnd::Central, frame, length, &status,
                                                      channel->linkNumber());
    if (!command) {
        if (status == CommandFactory::Malformed)
            malformed(channel, QStringLiteral("%1 %2").arg(code).arg(length));
        return;
    }
    receive(channel, command);
}

void SeatHostWorker::malformed(ISeatChannel *channel, const QString &detail)
{
    ++m_parseErrors;
    m_peerLog.write("parse error", channel->peerAddress(), detail);
    channel->noteMalformed();
}

void SeatHostWorker::receive(ISeatChannel *channel, BasicCommand *command)
{
    const SeatBoxes &boxes = channel->seat();
    const SeatPosition seat = channel->position();
    switch (command->head.type) {
    case HandsUp:
    case HandsDown:
    case NameEditCancel:
    case NameEditRequest:
    case PowerReport:
    case MonitorRequest:
    case CameraRequest:
        queueForTick(boxes, command, channel);
        return;
    case ScreenReport:
        if (static_cast<BasicStringCommand *>(command)->text.length <= 0) {
            delete command;
            return;
        }
        queueForTick(boxes, command, channel);
        return;
    case DistributeReport:
        boxes.context->recordReport(*static_cast<DistributeReportCommand *>(command));
        queueForTick(boxes, command, channel);
        if (m_dispatch)
            m_dispatch->instruct();
        return;
    case DistributeNeed: {
        auto *files = static_cast<DistributeFileCommand *>(command);
        boxes.context->recordFiles(files->head.number, files->fileIds);
        delete command;
        return;
    }
    case DistributeProgress:
        boxes.context->recordProgress(*static_cast<DistributeProgressCommand *>(command));
        delete command;
        return;
    case RtpReport:
    case RtpReportKeyFrame: {
        auto *report = static_cast<RtpReportCommand *>(command);
        if (report->head.type == RtpReportKeyFrame) {
            emit keyFrameRefreshed(seat.seatValue());
            if (report->hasExtra)
                qDebug() << "rr Rtp_Report keyFrame" << report->port;
            else
                qDebug() << "rr Rtp_Report keyFrame";
        }
        if (report->hasExtra)
            boxes.context->reportPort = report->port;
        boxes.context->postRtpReport(report);
        return;
    }
    case CameraPending: {
        delete command;
        if (!m_cameras->admit(seat))
            return;
        BasicCommand grant;
        grant.head.type = CameraReportGrant;
        grant.head.number = static_cast<quint32>(m_round.number());
        if (grant.write())
            channel->sendNow(&grant);
        return;
    }
    case CameraReport: {
        queueForTick(boxes, command, channel);
        if (m_cameras->release(seat))
            promoteCamera();
        return;
    }
    case ResponderAnswer:
    case VoteAnswer:
    case TrueOrFalseAnswer:
        answer(channel, command);
        return;
    case SignIn:
        signIn(channel, command);
        return;
    default:
        delete command;
        return;
    }
}

void SeatHostWorker::promoteCamera()
{
    const SeatPosition next = m_cameras->promote();
    if (next.seatValue() == 0)
        return;
    CallbackDirect *replies = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const SeatEntry *entry = entryOf(next);
        if (!entry)
            return;
        replies = entry->boxes.direct;
    }
    // The post may wait for room in that seat's ring; the session lock is not held meanwhile.
    auto *grant = new BasicCommand;
    grant->head.type = CameraReportGrant;
    grant->head.number = static_cast<quint32>(m_round.number());
    if (!grant->write() || !replies->postReply(grant))
        delete grant;
}

void SeatHostWorker::answer(ISeatChannel *channel, BasicCommand *received)
{
    std::unique_ptr<BasicCommand> a(received);
    const quint32 code = a->head.type;
    const quint32 replyCode = AnswerRound::replyCodeOf(code);
    const qint32 value = code == TrueOrFalseAnswer ? static_cast<BasicIntCommand *>(a.get())->value : 0;
    static const std::vector<quint8> noOptions;
    const std::vector<quint8> &options =
        code == VoteAnswer ? static_cast<VoteAnswerCommand *>(a.get())->options : noOptions;
    // The answer is replayed at the seat's next login from its own encoded block.
    const bool answerEncoded = a->write();

    std::unique_ptr<BasicIntCommand> b(new BasicIntCommand);
    b->head.type = replyCode;
    b->head.number = a->head.number;

    const SeatBoxes &boxes = channel->seat();
    const quint16 seat = channel->position().seatValue();
    const int link = channel->linkNumber();
    std::vector<BasicCommand *> forTick;
    AnswerRound::Verdict verdict;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        verdict = m_round.judge(code, a->head.number, seat, value, options);
        b->value = verdict.reply;
        if (verdict.accepted)
            b->time = hostClock();
        // A reply that cannot be encoded is never sent: the answer is then not taken either, so
        // the seat may send it again.
        if (!b->write()) {
            qWarning() << "reply not encoded" << replyCode;
            return;
        }
        if (verdict.accepted) {
            m_round.commit(seat, verdict);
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
    }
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

void SeatHostWorker::signIn(ISeatChannel *channel, BasicCommand *received)
{
    std::unique_ptr<BasicCommand> a(received);
    std::unique_ptr<BasicIntCommand> b(new BasicIntCommand);
    b->head.type = SignInReply;
    b->head.number = a->head.number;
    const SeatBoxes &boxes = channel->seat();
    const quint16 seat = channel->position().seatValue();
    BasicCommand *notice = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_signInOpen && m_signInRound >= 1 && static_cast<quint32>(m_signInRound) == a->head.number) {
            if (m_signedSeats.count(seat)) {
                b->value = -1;
            } else {
                m_signedSeats.insert(seat);
                b->value = ++m_signInCount;
                b->time = hostClock();
            }
        } else {
            b->value = 0;
        }
        // A reply that cannot be encoded is never sent; the seat is then not counted either.
        if (!b->write()) {
            qWarning() << "reply not encoded" << SignInReply;
            if (b->value > 0) {
                m_signedSeats.erase(seat);
                --m_signInCount;
            }
            return;
        }
        if (b->value > 0)
            notice = noticeOf<BasicIntCommand>(SignInReply, a->head.number, b->value, b->time,
                                               channel->linkNumber());
    }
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

    qint64 result = 0;
    if (event->version != m_version[1]) {
        result = RefusedVersion;
    } else {
        // The chart lookup may reach the database: done before the lock, so the GUI thread
        // never waits on it.
        const QString key = lowerHex(event->seatFileKey.data(), Md5Size)
                          + lowerHex(event->seatFileKey.data() + Md5Size, Sha256Size);
        const int revision = m_seatFileSource ? m_seatFileSource->fileOfIdentity(key) : 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The password comes first: a login that does not know it learns nothing of the seats.
        const bool passwordOk = m_password.isEmpty() || m_password == event->password.toString();
        SeatPosition wanted = event->position;
        if (wanted.row == 0 && wanted.column == 0 && m_linked < static_cast<int>(m_seatOrder.size())) {
            for (const SeatPosition &p : m_seatOrder) {
                const SeatEntry *e = entryOf(p);
                if (e && e->boxes.context->channelId() < 1) {
                    wanted = p;
                    break;
                }
            }
        }
        const SeatEntry *entry = entryOf(wanted);
        if (!passwordOk)
            result = RefusedPassword;
        else if (wanted.row == 0 && wanted.column == 0)
            result = RefusedNoFreeSeat;
        else if (!entry || !entry->boxes.isComplete())
            result = RefusedNoSuchSeat;
        else if (entry->boxes.context->channelId() >= 1 || channel->isStarted())
            result = RefusedSeatLinked;
        else if (entry->limit && entry->limit->isIpLimited() && !entry->limit->matchIp(event->peerAddress))
            result = RefusedAddress;
        else if (entry->limit && entry->limit->isMacLimited() && !entry->limit->matchMac(event->mac.toString()))
            result = RefusedMac;
        else if (entry->boxes.context->inbound().freeSpace() < 2)
            result = RefusedInboundFull;

        if (result == 0) {
            const SeatBoxes &boxes = entry->boxes;
            ++m_linked;
            boxes.context->peerFilePort = event->peerFilePort;
            boxes.context->peerAddress = channel->peerAddress();
            boxes.context->peerPort = channel->peerPort();
            boxes.context->localAddress = channel->localAddress();
            reply.result = m_clock ? m_clock->identity() : 1;
            reply.position = wanted;
            reply.rowCount = m_rowCount;
            reply.columnCount = m_columnCount;
            reply.seatFileKnown = revision != 0 ? 1 : 0;
            reply.seatCount = static_cast<quint32>(m_seatOrder.size());
            channel->attachSeat(boxes, wanted);
            boxes.state->open();
            boxes.direct->open(m_linked);
            boxes.vorelind->open();
            boxes.coopName->open(revision);
            boxes.signIn->open();
            boxes.context->open(channel->channelId());
            if (reply.write())
                channel->sendNow(&reply);
            channel->start(m_flushLimit.get(), m_clock);
            qDebug() << "systemType:" << event->systemType;
            event->position = wanted;
            event->linkNumber = channel->linkNumber();
            event->time = hostClock();
            // The inbound check above refused the login unless two slots were free, and until
            // this channel is started it is the ring's only producer: the push has room.
            if (!boxes.context->inbound().push(event.get()))
                qWarning() << "queue full" << Login;
            else
                event.release();
            return;
        }
    }
    reply.result = result;
    if (reply.write())
        channel->sendNow(&reply);
    channel->closeLink();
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

    if (m_cameras->release(seat))
        promoteCamera();

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        boxes.context->close();
        boxes.state->close();
        boxes.direct->close();
        boxes.vorelind->close();
        boxes.coopName->close();
        boxes.signIn->close();
        --m_linked;
    }
    if (m_dispatch)
        m_dispatch->instruct();
}
