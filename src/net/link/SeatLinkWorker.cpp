#include "net/link/SeatLinkWorker.h"

#include "core/ByteCodec.h"
#include "net/wire/CommandFactory.h"
#include "net/link/ISeatAgent.h"
#include "net/wire/LoginCommand.h"
#include "net/link/LoginResultCmdEvent.h"
#include "net/wire/MonitorCommands.h"
#include "net/link/SeatLink.h"
#include "net/wire/StreamCommands.h"
#include "platform/IInputInjector.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace WireConst;

namespace {
constexpr unsigned long EndWaitMs = 30000;
}

SeatLinkWorker::SeatLinkWorker(quint32 versionHigh, quint32 /*versionLow*/, QObject *parent)
    : QThread(parent), m_agentQueue(AgentQueueCapacity), m_versionMinor(static_cast<quint16>(versionHigh & 0xFFFF))
{
    m_agentTimer.setSingleShot(true);
    m_agentTimer.setInterval(m_timing.real(SeatRetryMs));
}

SeatLinkWorker::~SeatLinkWorker()
{
    end();
    if (isRunning() && !wait(EndWaitMs))
        qWarning() << "SeatLinkWorker thread did not end";
    else
        m_endMark.joined();
}

void SeatLinkWorker::setTiming(const SeatLinkTiming &t)
{
    m_timing = t;
    m_agentTimer.setInterval(m_timing.real(m_agentTimerNominal));
    m_peerLog.setClock(m_timing.clock);
}

void SeatLinkWorker::setInputInjector(IInputInjector *i)
{
    m_injector = i;
}

void SeatLinkWorker::begin(ISeatAgent *a, const QString &ip, quint16 port, int row, int column, bool any,
                           const QString &pwd)
{
    if (m_running.load())
        return;
    m_agent = a;
    m_running.store(true);
    m_remote = ip;
    m_remotePort.store(port);
    m_remoteRow = row;
    m_remoteColumn = column;
    m_anySeat = any;
    m_grantedRow.store(0);
    m_grantedColumn.store(0);
    m_password = pwd.trimmed();
    m_status.store(Idle);
    m_attempts.store(0);
    m_remoteInputRun.store(-1);
    m_finishedConnection = connect(this, &QThread::finished, this, &SeatLinkWorker::onFinished);
    m_timerConnection = connect(&m_agentTimer, &QTimer::timeout, this, &SeatLinkWorker::onAgentTimeout);
    start();
}

void SeatLinkWorker::end()
{
    if (!m_running.load())
        return;
    m_running.store(false);
    m_loop.wake();
    disconnect(m_finishedConnection);
    disconnect(m_timerConnection);
    m_agentTimer.stop();
    if (isRunning() && !wait(EndWaitMs))
        qWarning() << "SeatLinkWorker thread did not end";
    else
        m_endMark.joined();
    m_remoteInputRun.store(-1);
    emit linkFinished();
}

BasicCommand *SeatLinkWorker::takeEvent()
{
    BasicCommand *event = m_agentQueue.pop();
    if (ordersStream(event))
        --m_streamOrdersQueued;
    return event;
}

bool SeatLinkWorker::ordersStream(const BasicCommand *event)
{
    if (!event)
        return false;
    switch (event->head.type) {
    case MonitorState:
    case VorelindFinish:
    case ScreenShare:
    case VideoLive:
    case VideoLiveSession:
    case CameraState:
        return true;
    default:
        return false;
    }
}

void SeatLinkWorker::updateHostPort(quint16 port)
{
    if (!m_running.load())
        return;
    if (port != 0) {
        m_remotePort.store(port);
        if (!m_agentTimer.isActive()) {
            m_agentTimerNominal = SeatRetryMs;
            m_agentTimer.setInterval(m_timing.real(SeatRetryMs));
            if (!isRunning())
                start();
        }
    } else if (!m_agentTimer.isActive()) {
        startAgentTimer(SeatPortPollMs);
    }
}

void SeatLinkWorker::onAgentTimeout()
{
    if (!m_running.load())
        return;
    if (m_remotePort.load() != 0) {
        m_agentTimerNominal = SeatRetryMs;
        m_agentTimer.setInterval(m_timing.real(SeatRetryMs));
        if (!isRunning())
            start();
        return;
    }
    startAgentTimer(SeatPortPollMs);
    if (m_agent)
        m_agent->refreshSeatKey();
}

void SeatLinkWorker::onFinished()
{
    const int a = m_attempts.load();
    const int s = m_status.load();
    qDebug() << "SeatLinkWorker onFinished" << a << s << m_running.load();
    if (m_running.load() && ((a == 1 && s == Disconnected) || (a > 1 && s != LoggedOut))) {
        m_remotePort.store(0);
        m_agentTimer.start();
        if (m_agent)
            m_agent->refreshSeatKey();
        return;
    }
    end();
}

void SeatLinkWorker::startAgentTimer(int nominalMs)
{
    m_agentTimerNominal = nominalMs;
    m_agentTimer.start(m_timing.real(nominalMs));
}

QString SeatLinkWorker::remoteIp() const
{
    return m_remote;
}

QString SeatLinkWorker::localAddress() const
{
    std::lock_guard<std::mutex> lock(m_addressMutex);
    return m_localIp;
}

void SeatLinkWorker::setSeatFileKey(const QByteArray &key)
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    m_fileKey.fill(0);
    if (key.size() == SeatFileKeySize)
        std::memcpy(m_fileKey.data(), key.constData(), m_fileKey.size());
}

QByteArray SeatLinkWorker::seatFileKey() const
{
    std::lock_guard<std::mutex> lock(m_keyMutex);
    return QByteArray(reinterpret_cast<const char *>(m_fileKey.data()), static_cast<int>(m_fileKey.size()));
}

void SeatLinkWorker::allowRemoteInput(quint32 runNumber)
{
    m_remoteInputRun.store(runNumber);
}

void SeatLinkWorker::denyRemoteInput()
{
    m_remoteInputRun.store(-1);
}

bool SeatLinkWorker::pushEvent(BasicCommand *event)
{
    const bool order = ordersStream(event);
    if (order)
        ++m_streamOrdersQueued;
    // The tick may be gone for good (logout); then the wait ends with the worker.
    while (!m_agentQueue.push(event)) {
        if (!m_running.load()) {
            if (order)
                --m_streamOrdersQueued;
            delete event;
            return false;
        }
        QThread::msleep(1);
    }
    return true;
}

void SeatLinkWorker::pushStatus(int newStatus)
{
    m_status.store(newStatus);
    pushEvent(new LoginResultCmdEvent(m_attempts.load(), newStatus));
}

int SeatLinkWorker::untilDueMs(qint64 deadlineMs) const
{
    qint64 wait = std::min(deadlineMs, m_peerLog.msUntilFlush(deadlineMs));
    if (m_timing.recheckMs > 0)
        wait = std::min<qint64>(wait, m_timing.recheckMs);
    return static_cast<int>(std::max<qint64>(wait, 0));
}

void SeatLinkWorker::run()
{
    const ThreadEndMark::Scope endScope(m_endMark);
    const int pollMs = m_timing.real(WorkerSliceMs);
    quint16 filePort = 0;
    while (m_running.load()) {
        if (m_agent && m_agent->ready()) {
            filePort = m_agent->fileReceivePort();
            if (filePort != 0)
                break;
        }
        QThread::msleep(static_cast<unsigned long>(pollMs));
    }
    if (!m_running.load())
        return;

    // Both clocks are read before the event that announces their phase goes out, so whoever
    // watches the events never sees a phase whose clock has not started.
    const LinkClock clock = m_timing.clock;
    qint64 attemptStart = clock();
    m_attempts.fetch_add(1);
    pushStatus(Connecting);

    m_disconnected.store(false);
    auto owned = std::make_unique<SeatLink>(this, &m_box, m_timing.clock);
    m_link = owned.get();
    qDebug() << "seatLink" << m_remote << m_remotePort.load();
    QTcpSocket *socket = m_link->connectToHost(m_remote, m_remotePort.load(), m_bindAddress);
    // Every event of the socket ends the thread's sleep; the turns below look at what it changed.
    QObject::connect(socket, &QTcpSocket::disconnected, m_link, [this] { m_disconnected.store(true); });
    // A refused or unreachable host never connects; it need not hold the attempt for 3 s.
    QObject::connect(socket, &QAbstractSocket::errorOccurred, m_link, [this, socket] {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            m_disconnected.store(true);
    });
    m_loop.run(m_running, [&](int &waitMs) {
        if (m_disconnected.load() || m_link->isConnected())
            return false;
        const qint64 left = ConnectTimeoutMs - (clock() - attemptStart);
        if (left < 0)
            return false;
        waitMs = untilDueMs(left + 1);
        m_plannedWait.store(waitMs);
        return true;
    });

    if (!m_link->isConnected()) {
        pushStatus(ConnectFailed);
    } else if (m_running.load()) {
        {
            std::lock_guard<std::mutex> lock(m_addressMutex);
            m_localIp = socket->localAddress().toString();
            m_localPort = socket->localPort();
        }
        m_loginSentAt = clock();
        pushStatus(LoginSent);
        sendLogin(filePort);
    }

    // The link sleeps until the central sends, the sender hands it a frame, the socket changes,
    // end() wakes it or the next time-out falls due: the keep-alive, the central's silence, the
    // login's answer or the peer log's summary.
    if (m_link->isConnected()) {
        m_loop.run(m_running, [&](int &waitMs) {
            m_peerLog.flush();
            if (!m_link->check())
                return false;
            qint64 due = m_link->untilCheckMs();
            const int s = m_status.load();
            if (s == LoginSent) {
                const qint64 answerLeft = LoginAnswerTimeoutMs - (clock() - m_loginSentAt);
                if (answerLeft <= 0)
                    return false;
                due = std::min(due, answerLeft);
            } else if (s != LoggedIn) {
                return false;
            }
            waitMs = untilDueMs(due);
            m_plannedWait.store(waitMs);
            return true;
        });
    }

    m_link->stopSender();
    m_link->close();
    qDebug() << "link End" << m_attempts.load() << "LoginStatus" << m_status.load();
    const int s = m_status.load();
    if (s == LoggedIn) {
        qDebug() << "Write Disconnect";
        pushStatus(Disconnected);
    } else if (s == LoginSent) {
        pushStatus(NoAnswer);
    }
    m_link = nullptr;
    owned.reset();
}

void SeatLinkWorker::sendLogin(quint16 filePort)
{
    LoginCommand login;
    login.head.type = Login;
    if (m_attempts.load() == 1)
        login.position = m_anySeat ? SeatPosition(0, 0)
                                 : SeatPosition(static_cast<quint8>(m_remoteRow), static_cast<quint8>(m_remoteColumn));
    else
        login.position = SeatPosition(static_cast<quint8>(m_grantedRow.load()), static_cast<quint8>(m_grantedColumn.load()));
    qDebug() << "seatLink login" << login.position.row << login.position.column;
    login.password.setText(m_password);
    login.mac.setBytes(macOfLocalAddress(localAddress()));
    login.peerFilePort = filePort;
    login.version = m_versionMinor;
    login.systemType = SystemTypeThisBuild;
    {
        std::lock_guard<std::mutex> lock(m_keyMutex);
        login.seatFileKey = m_fileKey;
    }
    if (login.write())
        m_link->sendNow(login.data, login.length);
    else
        qWarning() << "seatLink login not encoded";
}

QByteArray SeatLinkWorker::macOfLocalAddress(const QString &localAddress)
{
    const QHostAddress local(localAddress);
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &netInterface : interfaces) {
        for (const QNetworkAddressEntry &entry : netInterface.addressEntries()) {
            if (entry.ip().isEqual(local, QHostAddress::ConvertV4MappedToIPv4))
                return netInterface.hardwareAddress().toUtf8();
        }
    }
    return QByteArray();
}

void SeatLinkWorker::onCommand(const uint8_t *frame, int length)
{
    const quint32 code = CommandFactory::frameCode(frame, length);
    if (!m_link || !takesFromCentral(code))
        return;
    // Logged out by the central: whatever else this link carries is ignored, so nothing can turn
    // the logout back into a login; only the student's next login begins anew.
    if (m_status.load() == LoggedOut)
        return;
    const bool loggedIn = m_link->isLoggedIn();

    if (code == WireConst::LoginResult) {
        if (loggedIn)
            return;
        auto event = std::make_unique<LoginResultCmdEvent>();
        if (!CommandFactory::readFrame(*event, frame, length)) {
            m_peerLog.write("parse error", m_remote, QStringLiteral("%1 %2").arg(code).arg(length));
            return;
        }
        event->attempt = m_attempts.load();
        event->status = statusOfResult(event->result);
        if (event->status == LoggedIn) {
            m_link->onLoggedIn();
            m_grantedRow.store(event->position.row);
            m_grantedColumn.store(event->position.column);
            m_status.store(LoggedIn);
        } else {
            m_status.store(Refused);
        }
        pushEvent(event.release());
        return;
    }
    if (!loggedIn)
        return;
    if (code == WireConst::LoggedOut) {
        m_link->stopSender();
        pushStatus(LoggedOut);
        return;
    }
    if (code == MonitorMouseMove || code == MonitorMouseClick || code == MonitorKeyboard) {
        runRemoteInput(code, frame, length);
        return;
    }
    CommandFactory::Status parsed = CommandFactory::Parsed;
    BasicCommand *command = CommandFactory::fromFrame(frame, length, &parsed);
    if (!command) {
        if (parsed == CommandFactory::Malformed)
            m_peerLog.write("parse error", m_remote, QStringLiteral("%1 %2").arg(code).arg(length));
        return;
    }
    if (code == WireConst::LoginConfirm)
        m_link->onLoggedIn();
    if (code == WireConst::RtpPeer && offerPeer(*static_cast<RtpPeerCommand *>(command))) {
        delete command;
        return;
    }
    pushEvent(command);
}

bool SeatLinkWorker::servesItself(quint32 code)
{
    return code == WireConst::LoginResult || code == WireConst::LoggedOut || code == MonitorMouseMove
        || code == MonitorMouseClick || code == MonitorKeyboard;
}

bool SeatLinkWorker::takesFromCentral(quint32 code) const
{
    return servesItself(code) || (m_agent && m_agent->tickRoutes().routes(code));
}

void SeatLinkWorker::addPeerHandler(const void *key, PeerHandler handler)
{
    std::lock_guard<std::mutex> lock(m_peerHandlerMutex);
    for (auto &entry : m_peerHandlers) {
        if (entry.first == key) {
            entry.second = std::move(handler);
            return;
        }
    }
    m_peerHandlers.emplace_back(key, std::move(handler));
}

void SeatLinkWorker::removePeerHandler(const void *key)
{
    std::lock_guard<std::mutex> lock(m_peerHandlerMutex);
    for (auto it = m_peerHandlers.begin(); it != m_peerHandlers.end(); ++it) {
        if (it->first == key) {
            m_peerHandlers.erase(it);
            return;
        }
    }
}

bool SeatLinkWorker::offerPeer(const RtpPeerCommand &peer)
{
    if (m_streamOrdersQueued.load() > 0)
        return false;
    std::lock_guard<std::mutex> lock(m_peerHandlerMutex);
    for (const auto &entry : m_peerHandlers) {
        if (entry.second && entry.second(peer))
            return true;
    }
    return false;
}

int SeatLinkWorker::statusOfResult(qint64 result)
{
    if (result > 0)
        return LoggedIn;
    if (result >= RefusedNoFreeSeat && result <= RefusedSeatLinked)
        return static_cast<int>(result);
    return RefusedUnknown;
}

void SeatLinkWorker::runRemoteInput(quint32 code, const uint8_t *frame, int length)
{
    std::unique_ptr<BasicCommand> command(CommandFactory::fromFrame(frame, length));
    if (!command)
        return;
    const qint64 run = m_remoteInputRun.load();
    if (!m_injector || run < 0 || command->head.number != static_cast<quint32>(run))
        return;
    if (code == MonitorMouseMove) {
        const auto &move = static_cast<const MonitorMouseMoveCommand &>(*command);
        m_injector->moveMouseAbsolute(move.xRate, move.yRate);
    } else if (code == MonitorMouseClick) {
        const auto &click = static_cast<const MonitorMouseClickCommand &>(*command);
        m_injector->sendMouseClick(click.xRate, click.yRate, click.isLeft, click.isDown);
    } else {
        const auto &key = static_cast<const MonitorKeyboardCommand &>(*command);
        m_injector->sendKeyboardKey(key.key, key.isDown);
    }
}
