#include "net/link/SeatLinkWorker.h"

#include "net/ByteCodec.h"
#include "net/wire/CommandFactory.h"
#include "net/link/ISeatAgent.h"
#include "net/wire/LoginCommand.h"
#include "net/link/LoginResultCmdEvent.h"
#include "net/wire/MonitorCommands.h"
#include "net/link/SeatLink.h"
#include "platform/IInputInjector.h"

#include <QDebug>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <cstring>
#include <memory>

using namespace WireConst;

namespace {
constexpr unsigned long EndWaitMs = 30000;
}

SeatLinkWorker::SeatLinkWorker(quint32 versionHigh, quint32 /*versionLow*/, QObject *parent)
    : QThread(parent), agentQueue(AgentQueueCapacity), versionMinor(static_cast<quint16>(versionHigh & 0xFFFF))
{
    agentTimer.setSingleShot(true);
    agentTimer.setInterval(timing.real(SeatRetryMs));
}

SeatLinkWorker::~SeatLinkWorker()
{
    end();
    if (isRunning() && !wait(EndWaitMs))
        qWarning() << "SeatLinkWorker thread did not end";
    else
        endMark.joined();
}

void SeatLinkWorker::setTiming(const SeatLinkTiming &t)
{
    timing = t;
    agentTimer.setInterval(timing.real(agentTimerNominal));
    peerLog.setClock(timing.clock);
}

void SeatLinkWorker::setInputInjector(IInputInjector *i)
{
    injector = i;
}

void SeatLinkWorker::begin(ISeatAgent *a, const QString &ip, quint16 port, int row, int column, bool any,
                           const QString &pwd)
{
    if (running.load())
        return;
    agent = a;
    running.store(true);
    remote = ip;
    remotePort.store(port);
    remoteRow = row;
    remoteColumn = column;
    anySeat = any;
    grantedRow.store(0);
    grantedColumn.store(0);
    password = pwd.trimmed();
    status.store(Idle);
    attempts.store(0);
    remoteInputRun.store(-1);
    finishedConnection = connect(this, &QThread::finished, this, &SeatLinkWorker::onFinished);
    timerConnection = connect(&agentTimer, &QTimer::timeout, this, &SeatLinkWorker::onAgentTimeout);
    start();
}

void SeatLinkWorker::end()
{
    if (!running.load())
        return;
    running.store(false);
    disconnect(finishedConnection);
    disconnect(timerConnection);
    agentTimer.stop();
    if (isRunning() && !wait(EndWaitMs))
        qWarning() << "SeatLinkWorker thread did not end";
    else
        endMark.joined();
    remoteInputRun.store(-1);
    emit linkFinished();
}

BasicCommand *SeatLinkWorker::takeEvent()
{
    return agentQueue.pop();
}

void SeatLinkWorker::updateHostPort(quint16 port)
{
    if (!running.load())
        return;
    if (port != 0) {
        remotePort.store(port);
        if (!agentTimer.isActive()) {
            agentTimerNominal = SeatRetryMs;
            agentTimer.setInterval(timing.real(SeatRetryMs));
            if (!isRunning())
                start();
        }
    } else if (!agentTimer.isActive()) {
        startAgentTimer(SeatPortPollMs);
    }
}

void SeatLinkWorker::onAgentTimeout()
{
    if (!running.load())
        return;
    if (remotePort.load() != 0) {
        agentTimerNominal = SeatRetryMs;
        agentTimer.setInterval(timing.real(SeatRetryMs));
        if (!isRunning())
            start();
        return;
    }
    startAgentTimer(SeatPortPollMs);
    if (agent)
        agent->refreshSeatKey();
}

void SeatLinkWorker::onFinished()
{
    const int a = attempts.load();
    const int s = status.load();
    qDebug() << "SeatLinkWorker onFinished" << a << s << running.load();
    if (running.load() && ((a == 1 && s == Disconnected) || (a > 1 && s != LoggedOut))) {
        remotePort.store(0);
        agentTimer.start();
        if (agent)
            agent->refreshSeatKey();
        return;
    }
    end();
}

void SeatLinkWorker::startAgentTimer(int nominalMs)
{
    agentTimerNominal = nominalMs;
    agentTimer.start(timing.real(nominalMs));
}

QString SeatLinkWorker::remoteIp() const
{
    return remote;
}

QString SeatLinkWorker::localAddress() const
{
    std::lock_guard<std::mutex> lock(addressMutex);
    return localIp;
}

void SeatLinkWorker::setSeatFileKey(const QByteArray &key)
{
    std::lock_guard<std::mutex> lock(keyMutex);
    fileKey.fill(0);
    if (key.size() == SeatFileKeySize)
        std::memcpy(fileKey.data(), key.constData(), fileKey.size());
}

QByteArray SeatLinkWorker::seatFileKey() const
{
    std::lock_guard<std::mutex> lock(keyMutex);
    return QByteArray(reinterpret_cast<const char *>(fileKey.data()), static_cast<int>(fileKey.size()));
}

void SeatLinkWorker::allowRemoteInput(quint32 runNumber)
{
    remoteInputRun.store(runNumber);
}

void SeatLinkWorker::denyRemoteInput()
{
    remoteInputRun.store(-1);
}

bool SeatLinkWorker::pushEvent(BasicCommand *event)
{
    // The tick may be gone for good (logout); then the wait ends with the worker.
    while (!agentQueue.push(event)) {
        if (!running.load()) {
            delete event;
            return false;
        }
        QThread::msleep(1);
    }
    return true;
}

void SeatLinkWorker::pushStatus(int newStatus)
{
    status.store(newStatus);
    pushEvent(new LoginResultCmdEvent(attempts.load(), newStatus));
}

void SeatLinkWorker::slice()
{
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, sliceLoop, &QEventLoop::quit);
    timer.start(timing.real(WorkerSliceMs));
    sliceLoop->exec();
}

void SeatLinkWorker::run()
{
    const ThreadEndMark::Scope endScope(endMark);
    const int sliceMs = timing.real(WorkerSliceMs);
    quint16 filePort = 0;
    while (running.load()) {
        if (agent && agent->ready()) {
            filePort = agent->fileReceivePort();
            if (filePort != 0)
                break;
        }
        QThread::msleep(static_cast<unsigned long>(sliceMs));
    }
    if (!running.load())
        return;

    // Both clocks are read before the event that announces their phase goes out, so whoever
    // watches the events never sees a phase whose clock has not started.
    const LinkClock clock = timing.clock;
    qint64 attemptStart = clock();
    attempts.fetch_add(1);
    pushStatus(Connecting);

    QEventLoop loop;
    sliceLoop = &loop;
    disconnected.store(false);
    auto owned = std::make_unique<SeatLink>(this, &box, timing.clock);
    link = owned.get();
    qDebug() << "seatLink" << remote << remotePort.load();
    QTcpSocket *socket = link->connectToHost(remote, remotePort.load());
    QObject::connect(socket, &QTcpSocket::disconnected, &loop, [this, &loop] {
        disconnected.store(true);
        loop.quit();
    });
    QObject::connect(socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    // A refused or unreachable host never connects; it need not hold the attempt for 3 s.
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &loop, [this, &loop, socket] {
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            disconnected.store(true);
            loop.quit();
        }
    });
    while (running.load() && !disconnected.load()) {
        if (link->isConnected() || clock() - attemptStart > ConnectTimeoutMs)
            break;
        slice();
    }

    if (!link->isConnected()) {
        pushStatus(ConnectFailed);
    } else if (running.load()) {
        {
            std::lock_guard<std::mutex> lock(addressMutex);
            localIp = socket->localAddress().toString();
            localPort = socket->localPort();
        }
        loginSentAt = clock();
        pushStatus(LoginSent);
        sendLogin(filePort);
    }

    while (running.load() && link->check()) {
        const int s = status.load();
        if (!(s == LoggedIn || (s == LoginSent && clock() - loginSentAt < LoginAnswerTimeoutMs)))
            break;
        slice();
        peerLog.flush();
    }

    link->stopSender();
    link->close();
    qDebug() << "link End" << attempts.load() << "LoginStatus" << status.load();
    const int s = status.load();
    if (s == LoggedIn) {
        qDebug() << "Write Disconnect";
        pushStatus(Disconnected);
    } else if (s == LoginSent) {
        pushStatus(NoAnswer);
    }
    link = nullptr;
    owned.reset();
    sliceLoop = nullptr;
}

void SeatLinkWorker::sendLogin(quint16 filePort)
{
    LoginCommand login;
    login.head.type = Login;
    if (attempts.load() == 1)
        login.position = anySeat ? SeatPosition(0, 0)
                                 : SeatPosition(static_cast<quint8>(remoteRow), static_cast<quint8>(remoteColumn));
    else
        login.position = SeatPosition(static_cast<quint8>(grantedRow.load()), static_cast<quint8>(grantedColumn.load()));
    qDebug() << "seatLink login" << login.position.row << login.position.column;
    login.password.setText(password);
    login.mac.setBytes(macOfLocalAddress(localAddress()));
    login.peerFilePort = filePort;
    login.version = versionMinor;
    login.systemType = SystemTypeThisBuild;
    {
        std::lock_guard<std::mutex> lock(keyMutex);
        login.seatFileKey = fileKey;
    }
    if (login.write())
        link->sendNow(login.data, login.length);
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
    if (!seatAccepts(code) || !link)
        return;
    // Logged out by the central: whatever else this link carries is ignored, so nothing can turn
    // the logout back into a login; only the student's next login begins anew.
    if (status.load() == LoggedOut)
        return;
    const bool loggedIn = link->isLoggedIn();

    if (code == WireConst::LoginResult) {
        if (loggedIn)
            return;
        auto event = std::make_unique<LoginResultCmdEvent>();
        if (!CommandFactory::readFrame(*event, frame, length)) {
            peerLog.write("parse error", remote, QStringLiteral("%1 %2").arg(code).arg(length));
            return;
        }
        event->attempt = attempts.load();
        event->status = statusOfResult(event->result);
        if (event->status == LoggedIn) {
            link->onLoggedIn();
            grantedRow.store(event->position.row);
            grantedColumn.store(event->position.column);
            status.store(LoggedIn);
        } else {
            status.store(Refused);
        }
        pushEvent(event.release());
        return;
    }
    if (!loggedIn)
        return;
    if (code == WireConst::LoggedOut) {
        link->stopSender();
        pushStatus(LoggedOut);
        return;
    }
    if (code == MonitorMouseMove || code == MonitorMouseClick || code == MonitorKeyboard) {
        runRemoteInput(code, frame, length);
        return;
    }
    CommandFactory::Status parsed = CommandFactory::Parsed;
    BasicCommand *command = CommandFactory::fromFrame(LinkEnd::Seat, frame, length, &parsed);
    if (!command) {
        if (parsed == CommandFactory::Malformed)
            peerLog.write("parse error", remote, QStringLiteral("%1 %2").arg(code).arg(length));
        return;
    }
    if (code == WireConst::LoginConfirm)
        link->onLoggedIn();
    pushEvent(command);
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
    std::unique_ptr<BasicCommand> command(CommandFactory::fromFrame(LinkEnd::Seat, frame, length));
    if (!command)
        return;
    const qint64 run = remoteInputRun.load();
    if (!injector || run < 0 || command->head.number != static_cast<quint32>(run))
        return;
    if (code == MonitorMouseMove) {
        const auto &move = static_cast<const MonitorMouseMoveCommand &>(*command);
        injector->moveMouseAbsolute(move.xRate, move.yRate);
    } else if (code == MonitorMouseClick) {
        const auto &click = static_cast<const MonitorMouseClickCommand &>(*command);
        injector->sendMouseClick(click.xRate, click.yRate, click.isLeft, click.isDown);
    } else {
        const auto &key = static_cast<const MonitorKeyboardCommand &>(*command);
        injector->sendKeyboardKey(key.key, key.isDown);
    }
}
