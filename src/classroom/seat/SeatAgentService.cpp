#include "classroom/seat/SeatAgentService.h"

#include "classroom/seat/DnsParsed_VModel.h"
#include "classroom/seat/SeatDnsModule.h"
#include "classroom/seat/SeatLoginPart.h"
#include "classroom/seat/ApplyModule.h"
#include "classroom/seat/standin/CameraSlaveModule.h"
#include "files/receive/FileReceiveHelper.h"
#include "classroom/seat/FileReceiveModule.h"
#include "classroom/seat/FileUploadModule.h"
#include "core/MenuArgPart.h"
#include "core/MenuConsolePart.h"
#include "classroom/seat/standin/MonitorSlaveModule.h"
#include "classroom/seat/RcmdModule.h"
#include "classroom/seat/standin/ReportPowerHelper.h"
#include "classroom/seat/standin/ReportScreenHelper.h"
#include "classroom/seat/ResponderResponseModule.h"
#include "classroom/seat/standin/SharePresentModule.h"
#include "classroom/seat/SignInResponseModule.h"
#include "classroom/seat/TrueOrFalseResponseModule.h"
#include "classroom/seat/standin/VideoLivePresentModule.h"
#include "classroom/seat/standin/VideoSyncPresentModule.h"
#include "classroom/seat/VoteResponseModule.h"
#include "core/AppConst.h"
#include "core/StorageGlobal.h"
#include "history/ContentKey.h"
#include "history/LogGlobal.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/HexConvert.h"
#include "net/link/LoginResultCmdEvent.h"
#include "net/wire/MonitorCommands.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/StreamCommands.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

using namespace WireConst;

namespace {
constexpr quint16 SharePresentationValue = 50;
} // namespace

SeatAgentService::SeatAgentService(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver,
                                   SeatLoginPart *loginPart, MenuConsolePart *consolePart, MenuArgPart *argPart,
                                   FileUploadModule *uploadModule, SeatDnsModule *dnsModule,
                                   FileReceiveModule *receiveModule, SignInResponseModule *signIn, ApplyModule *apply,
                                   ResponderResponseModule *responder, VideoSyncPresentModule *videoSync,
                                   SharePresentModule *sharePresent, VoteResponseModule *vote,
                                   TrueOrFalseResponseModule *trueOrFalse, MonitorSlaveModule *monitorSlave,
                                   RcmdModule *rcmd, VideoLivePresentModule *videoLive, CameraSlaveModule *cameraSlave,
                                   QObject *parent)
    : QObject(parent),
      m_linkWorker(linkWorker),
      m_loginPart(loginPart),
      m_screenReporter(std::make_unique<ReportScreenHelper>()),
      m_powerReporter(std::make_unique<ReportPowerHelper>()),
      m_fileReceiver(fileReceiver),
      m_consolePart(consolePart),
      m_argPart(argPart),
      m_uploadModule(uploadModule),
      m_dnsModule(dnsModule),
      m_receiveModule(receiveModule),
      m_responder(responder),
      m_signIn(signIn),
      m_apply(apply),
      m_videoSync(videoSync),
      m_sharePresent(sharePresent),
      m_vote(vote),
      m_trueOrFalse(trueOrFalse),
      m_monitorSlave(monitorSlave),
      m_rcmd(rcmd),
      m_videoLive(videoLive),
      m_cameraSlave(cameraSlave)
{
    m_dispatchTimer.setInterval(DispatchIntervalMs);
    connect(&m_dispatchTimer, &QTimer::timeout, this, &SeatAgentService::onDispathTick);
    connect(m_screenReporter.get(), &QThread::finished, this, &SeatAgentService::onScreenReported);
    connect(m_powerReporter.get(), &QThread::finished, this, &SeatAgentService::onPowerReported);
}

SeatAgentService::~SeatAgentService()
{
    m_dispatchTimer.disconnect(this);
    m_dispatchTimer.stop();
    m_powerReporter->disconnect(this);
    m_powerReporter->stop();
    m_powerReporter.reset();
    m_screenReporter->disconnect(this);
    m_screenReporter->stop();
    m_screenReporter.reset();
}

LogGlobal &SeatAgentService::log()
{
    return m_log ? *m_log : LogGlobal::instance();
}

void SeatAgentService::setRunning(bool running)
{
    m_isRunning = running;
    emit isRunningChanged();
}

void SeatAgentService::setLogining(bool on)
{
    if (m_argPart)
        m_argPart->setLogining(on);
}

void SeatAgentService::begin(int row, int column, bool anySeat)
{
    DnsParsed_VModel *host = m_dnsModule ? m_dnsModule->activeDns() : nullptr;
    if (m_isRunning || !host || (m_argPart && m_argPart->logining()))
        return;
    qDebug() << "agent start l";
    setRunning(true);
    setLogining(true);

    // A key that is not a chart key gives 48 zero bytes: the central then reports the chart
    // unknown and the seat empties its chart at the login result.
    const QString seatKey = m_loginPart->seatKey();
    QByteArray key(SeatFileKeySize, '\0');
    if (ContentKey::isValid(seatKey))
        key = HexConvert::toBytes(seatKey.left(32)) + HexConvert::toBytes(seatKey.mid(32, 64));
    m_linkWorker->setSeatFileKey(key);

    m_linkFinished = connect(m_linkWorker, &SeatLinkWorker::linkFinished, this, &SeatAgentService::onLinkFinished);
    m_linkWorker->begin(this, host->serverIp(), host->seatPort(), row, column, anySeat, m_loginPart->password());
    m_dispatchTimer.start();
}

void SeatAgentService::end()
{
    if (!m_isRunning)
        return;
    setRunning(false);
    m_uploadModule->endUpload();
    disconnect(m_linkFinished);
    m_linkWorker->end();
    m_dispatchTimer.stop();
    onDispathTick();
    m_dnsModule->dnsCancel();
    setLogining(false);
}

void SeatAgentService::onLinkFinished()
{
    if (!m_isRunning)
        return;
    setRunning(false);
    disconnect(m_linkFinished);
    m_linkWorker->end();
    m_dispatchTimer.stop();
    onDispathTick();
    setLogining(false);
}

int SeatAgentService::refreshSeatKey()
{
    const int port = m_dnsModule ? m_dnsModule->activeSeatPort() : 0;
    DnsParsed_VModel *host = m_dnsModule ? m_dnsModule->activeDns() : nullptr;
    if (port == 0 || !host)
        return 0;
    if (m_loginPart->seatKey() != host->seatFileName()) {
        m_loginPart->loadSeatFile(host->seatFileName());
        m_linkWorker->setSeatFileKey(m_loginPart->seatCount() >= 1 ? host->keyBytes() : QByteArray(SeatFileKeySize, '\0'));
    }
    m_linkWorker->updateHostPort(quint16(port));
    return port;
}

quint16 SeatAgentService::fileReceivePort()
{
    return m_fileReceiver ? m_fileReceiver->compensationPort() : 0;
}

bool SeatAgentService::ready()
{
    return m_receiveModule && !m_receiveModule->fileInitializing();
}

void SeatAgentService::onDispathTick()
{
    while (BasicCommand *item = m_linkWorker->takeEvent()) {
        std::unique_ptr<BasicCommand> owned(item);
        handle(item);
    }
}

void SeatAgentService::pauseReports()
{
    m_screenReporter->pause();
    m_powerReporter->pause();
}

void SeatAgentService::resumeReports()
{
    m_screenReporter->resume();
    m_powerReporter->resume();
}

void SeatAgentService::post(BasicCommand *command)
{
    if (!command->write() || !m_linkWorker->outbox().post(command))
        delete command;
}

void SeatAgentService::onLoginEvent(const LoginResultCmdEvent &event)
{
    SeatLoginPart &part = *m_loginPart;
    part.setLoginCount(event.attempt);
    const bool newLogin = event.status == SeatLinkWorker::LoggedIn && part.loginStatus() != SeatLinkWorker::LoggedIn;
    if (newLogin) {
        log().resetSession(event.rowCount, event.columnCount, int(event.seatCount));
        log().beginSession(event.result, event.position.row, event.position.column);
        if (part.loginCount() == 1) {
            part.setRow(event.position.row);
            part.setColumn(event.position.column);
        }
        part.setGrid(event.rowCount, event.columnCount);
        if (event.seatFileKnown == 0)
            part.loadSeatFile(QString());
        part.saveSeatKey();
        if (part.loginCount() == 1) {
            part.setAnySeat(m_linkWorker->loginAnySeat());
            part.saveLoginInfo();
            part.setAnnouncementKey(QString());
            part.setShowSeat(false);
            m_monitorSlave->reset(m_linkWorker->localAddress());
            m_cameraSlave->reset(m_linkWorker->localAddress());
        }
    }
    part.setLoginStatus(event.status);
    if (event.status != SeatLinkWorker::LoggedIn && part.loginConfirmed())
        part.setLoginConfirmed(false);
    if (event.status == SeatLinkWorker::Disconnected || event.status == SeatLinkWorker::LoggedOut)
        tearDownActivities();
}

void SeatAgentService::tearDownActivities()
{
    qDebug() << "onDispathTick Disconnect or Logout";
    m_linkWorker->denyRemoteInput();
    m_screenReporter->stop();
    m_powerReporter->stop();
    m_apply->onLinkEnded();
    m_signIn->Stop();
    m_responder->Finish();
    m_loginPart->clearFileHost();
    m_fileReceiver->ChangeStage(0, 0, 0);
    m_receiveModule->End();
    m_videoSync->stop();
    m_vote->Finish();
    m_trueOrFalse->Finish();
    m_sharePresent->stop();
    m_monitorSlave->stop();
    m_videoLive->stop();
    m_uploadModule->configAllowUpload(false);
    clearBlackScreen();
    emit blackScreenChanged();
    m_cameraSlave->stop();
}

void SeatAgentService::handle(BasicCommand *command)
{
    const quint32 number = command->head.number;
    switch (command->head.type) {
    case LoginResult:
        onLoginEvent(*static_cast<LoginResultCmdEvent *>(command));
        break;
    case LoginConfirm: {
        auto *clock = static_cast<BasicInt64Command *>(command);
        m_loginPart->setLoginConfirmed(true);
        m_screenReporter->start();
        m_powerReporter->start();
        m_vote->onHostClock(clock);
        m_trueOrFalse->onHostClock(clock);
        m_uploadModule->relaunchUpload();
        break;
    }
    case AnnouncementKey:
        m_loginPart->setAnnouncementKey(static_cast<BasicStringCommand *>(command)->text.toString());
        break;
    case BlackScreen:
        if (static_cast<BasicIntCommand *>(command)->value != 0)
            setBlackScreen();
        else
            clearBlackScreen();
        emit blackScreenChanged();
        break;
    case AllowExit:
        m_allowExit = static_cast<BasicIntCommand *>(command)->value != 0;
        emit allowExitChanged();
        break;
    case FilePort: {
        const quint16 port = quint16(static_cast<BasicIntCommand *>(command)->value);
        m_loginPart->setFileHost(m_linkWorker->remoteIp(), port);
        m_screenReporter->configure(m_linkWorker->seatRow(), m_linkWorker->seatColumn(),
                                    StorageGlobal::instance().receiveContent()->screenReportDir(),
                                    AppConst::screenDirName(), m_linkWorker->remoteIp(), port);
        break;
    }
    case MulticastGroup:
        m_fileReceiver->setMulticastAddress(static_cast<BasicStringCommand *>(command)->text.toString());
        break;
    case SyncVideoState:
        m_videoSync->toState(static_cast<SyncVideoStateCommand *>(command));
        break;
    case MonitorState:
        onMonitorState(command);
        break;
    case AllowUpload:
        m_uploadModule->configAllowUpload(static_cast<BasicIntCommand *>(command)->value != 0);
        break;
    case HandsDown:
        m_apply->onHandsDown(number);
        break;
    case NameEditAccepted:
    case NameEditCancel:
        m_apply->onNameAnswer(number, command->head.type == NameEditAccepted);
        break;
    case DistributeStage: {
        auto *stage = static_cast<DistributeStageCommand *>(command);
        m_fileReceiver->ChangeStage(stage->stage, number, stage->count);
        break;
    }
    case DistributeAttribute: {
        auto *file = static_cast<DistributeAttributeCommand *>(command);
        const auto *hashes = reinterpret_cast<const char *>(file->hashes.data());
        m_fileReceiver->AppendFile(file->fileId, file->size, QByteArray(hashes, Md5Size),
                                   QByteArray(hashes + Md5Size, Sha256Size), file->fileName.toString(), number);
        m_videoSync->onFileAppended(number, file->fileId);
        break;
    }
    case DistributeAsk:
        m_fileReceiver->AnswerAsk(static_cast<DistributeAskCommand *>(command));
        break;
    case DistributePeer: {
        auto *peer = static_cast<DistributePeerCommand *>(command);
        m_fileReceiver->AssignPeer(peer->identity, peer->address.toString(), peer->port);
        break;
    }
    case VorelindFinish:
        onVorelindFinish(command);
        break;
    case DistributeFiles:
        m_consolePart->jumpFileReceive();
        m_receiveModule->Begin(static_cast<DistributeFileCommand *>(command)->fileIds, number);
        pauseReports();
        break;
    case ScreenShare: {
        auto *share = static_cast<ScreenShareCommand *>(command);
        m_sharePresent->start(number, share->ssrc, share->port, share->groupAddress, share->seatCount);
        pauseReports();
        break;
    }
    case ResponderOpen: {
        auto *open = static_cast<AnswerGeneralCommand *>(command);
        m_responder->onRoundOpened(number, open->recordNumber, open->round, open->pictureId);
        break;
    }
    case ResponderQuestion:
    case ResponderActivate:
    case ResponderAnswer:
    case ResponderReply:
    case ResponderGrade: {
        if (number != m_responder->activityNumber())
            break;
        if (command->head.type == ResponderQuestion) {
            m_responder->setContent(static_cast<BasicStringCommand *>(command)->text.toString());
            break;
        }
        const int value = static_cast<BasicIntCommand *>(command)->value;
        if (command->head.type == ResponderActivate)
            m_responder->onActivate(value == 1);
        else if (command->head.type == ResponderAnswer)
            m_responder->onAnswerEcho(value);
        else if (command->head.type == ResponderReply)
            m_responder->onRank(value);
        else
            m_responder->onGrade(value);
        break;
    }
    case VoteOpen:
        m_vote->onRoundOpened(static_cast<AnswerGeneralCommand *>(command));
        break;
    case VoteContent:
        m_vote->onContent(static_cast<VoteContentCommand *>(command));
        break;
    case VoteBegin:
        m_vote->onBegin(static_cast<BasicInt64Command *>(command));
        break;
    case VoteAnswer:
        m_vote->onAnswerEcho(static_cast<VoteAnswerCommand *>(command));
        break;
    case VoteReply:
        m_vote->onRank(static_cast<BasicIntCommand *>(command));
        break;
    case VoteCollect:
        m_vote->onCollect(m_loginPart->loginConfirmed());
        break;
    case VoteEnd:
        m_vote->onEnd(command);
        break;
    case VoteRight:
        m_vote->onRightAnswer(static_cast<VoteAnswerCommand *>(command));
        break;
    case RtpPeer: {
        auto *peer = static_cast<RtpPeerCommand *>(command);
        if (m_sharePresent->started())
            m_sharePresent->assignPeer(peer);
        else if (m_videoLive->started())
            m_videoLive->assignPeer(peer);
        break;
    }
    case KeyFrameRequest:
        if (m_monitorSlave->started())
            m_monitorSlave->refreshKeyFrame(number);
        else if (m_cameraSlave->started())
            m_cameraSlave->refreshKeyFrame(number);
        break;
    case TrueOrFalseOpen:
        m_trueOrFalse->onRoundOpened(static_cast<AnswerGeneralCommand *>(command));
        break;
    case TrueOrFalseQuestion:
        m_trueOrFalse->onContent(static_cast<BasicStringCommand *>(command));
        break;
    case TrueOrFalseBegin:
        m_trueOrFalse->onBegin(static_cast<TrueOfFalseBeginCommand *>(command));
        break;
    case TrueOrFalseAnswer:
        m_trueOrFalse->onAnswerEcho(static_cast<BasicIntCommand *>(command));
        break;
    case TrueOrFalseReply:
        m_trueOrFalse->onRank(static_cast<BasicIntCommand *>(command));
        break;
    case TrueOrFalseCollect:
        m_trueOrFalse->onCollect(m_loginPart->loginConfirmed());
        break;
    case TrueOrFalseEnd:
        m_trueOrFalse->onEnd(command);
        break;
    case TrueOrFalseRight:
        m_trueOrFalse->onRightAnswer(static_cast<BasicIntCommand *>(command));
        break;
    case MonitorResponse:
        m_monitorSlave->launch(static_cast<MonitorResponseCommand *>(command), m_linkWorker->remoteIp());
        break;
    case PowerShutdown:
        qDebug() << "cc Shutdown";
        m_rcmd->launch(true);
        break;
    case PowerRestart:
        qDebug() << "cc Reboot";
        m_rcmd->launch(false);
        break;
    case PowerCancel:
        qDebug() << "cc PowerCancel";
        m_rcmd->stop();
        break;
    case VideoLive: {
        auto *live = static_cast<VideoLiveCommand *>(command);
        m_videoLive->start(number, live->payloadSize, live->seatCount);
        break;
    }
    case VideoLiveSession:
        m_videoLive->launchSession(static_cast<VideoLiveSessionCommand *>(command));
        break;
    case CameraQuery:
        m_cameraSlave->queryCameras(number);
        break;
    case CameraState:
        onCameraState(command);
        break;
    case CameraReportGrant:
        m_cameraSlave->reportCameras();
        break;
    case CameraResponse:
        m_cameraSlave->launch(static_cast<CameraResponseCommand *>(command), m_linkWorker->remoteIp());
        break;
    case CameraFocus:
        m_cameraSlave->applyFocus(static_cast<CameraFocusCommand *>(command));
        break;
    case CameraFocusEnd:
        m_cameraSlave->clearFocus();
        break;
    case CoopName:
        onCoopName(command);
        break;
    case SignInStart: {
        auto *signIn = static_cast<SignInCommand *>(command);
        m_signIn->Start(number, signIn->recordNumber, signIn->round);
        break;
    }
    case SignInReply:
        if (number == m_signIn->activityNumber())
            m_signIn->onSignedIn(static_cast<BasicIntCommand *>(command)->value);
        break;
    case SignInStop:
        m_signIn->Stop();
        break;
    default:
        break;
    }
}

void SeatAgentService::onVorelindFinish(BasicCommand *command)
{
    const int kind = static_cast<BasicIntCommand *>(command)->value;
    const quint32 number = command->head.number;
    qDebug() << "Vorelind_Finish" << kind;
    switch (kind) {
    case KindResponder:
        if (number == m_responder->activityNumber())
            m_responder->Finish();
        break;
    case KindVote:
        if (number == m_vote->activityNumber())
            m_vote->Finish();
        break;
    case KindTrueOrFalse:
        if (number == m_trueOrFalse->activityNumber())
            m_trueOrFalse->Finish();
        break;
    case KindFileDistribute:
        m_receiveModule->End();
        resumeReports();
        break;
    case KindScreenShare:
        m_sharePresent->stop();
        resumeReports();
        break;
    case KindVideoLive:
        if (number == m_videoLive->activityNumber())
            m_videoLive->stop();
        break;
    default:
        break;
    }
}

void SeatAgentService::onMonitorState(BasicCommand *command)
{
    auto *state = static_cast<MonitorStateCommand *>(command);
    const quint32 number = command->head.number;
    if (state->state < 0) {
        if (m_sharePresent->started())
            m_sharePresent->stop();
        if (m_monitorSlave->started())
            m_monitorSlave->stop();
        m_linkWorker->denyRemoteInput();
        resumeReports();
    } else if (state->state == 0) {
        pauseReports();
        m_monitorSlave->start(state);
        // The teacher's keyboard and mouse reach this seat only for this monitor run.
        if (m_monitorSlave->started())
            m_linkWorker->allowRemoteInput(number);
    } else if (state->state == 1) {
        pauseReports();
        if (m_sharePresent->started())
            m_sharePresent->stop();
        m_sharePresent->start(number, state->streamId, state->port, state->groupAddress, SharePresentationValue);
    }
}

void SeatAgentService::onCameraState(BasicCommand *command)
{
    auto *state = static_cast<CameraStateCommand *>(command);
    const quint32 number = command->head.number;
    if (state->state < 0) {
        if (m_sharePresent->started())
            m_sharePresent->stop();
        if (m_cameraSlave->started())
            m_cameraSlave->changeState(state);
        resumeReports();
    } else if (state->state == 0) {
        pauseReports();
        m_sharePresent->start(number, state->streamId, state->port, state->groupAddress, SharePresentationValue);
    } else {
        pauseReports();
        if (m_sharePresent->started())
            m_sharePresent->stop();
        m_cameraSlave->changeState(state);
    }
}

void SeatAgentService::onCoopName(BasicCommand *command)
{
    auto *coop = static_cast<CoopNameCommand *>(command);
    const QString name = coop->name.toString();
    if (m_loginPart->onSeatName(coop->position, name, coop->flag)) {
        log().setMember({coop->position.row, coop->position.column}, name);
    }
    if (coop->flag)
        log().saveTeamChanges();
}

void SeatAgentService::onScreenReported()
{
    if (m_screenReporter->uploadedName.isEmpty())
        return;
    auto *report = new BasicStringCommand;
    report->head.type = ScreenReport;
    report->head.number = 0;
    report->text.setText(m_screenReporter->uploadedName);
    post(report);
}

void SeatAgentService::onPowerReported()
{
    if (m_powerReporter->unchanged)
        return;
    auto *report = new PowerReportCommand;
    report->head.type = PowerReport;
    report->head.number = 0;
    report->acLine = quint32(m_powerReporter->acLineStatus);
    report->battery = quint32(m_powerReporter->batteryPercent);
    post(report);
}

void SeatAgentService::configClientWindow(QVariant var)
{
    m_black.window = qobject_cast<QWindow *>(var.value<QObject *>());
}

void SeatAgentService::setBlackScreen()
{
    if (m_black.on)
        return;
    m_black.on = true;
    QWindow *window = m_black.window;
    if (!window)
        return;
    m_black.x = window->x();
    m_black.y = window->y();
    m_black.width = window->width();
    m_black.height = window->height();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    window->setGeometry(area.x() - 1, area.y() - 1, area.width() + 2, area.height() + 2);
    window->setFlag(Qt::WindowStaysOnTopHint, true);
}

void SeatAgentService::clearBlackScreen()
{
    if (!m_black.on)
        return;
    m_black.on = false;
    QWindow *window = m_black.window;
    if (!window)
        return;
    window->setGeometry(m_black.x, m_black.y, m_black.width, m_black.height);
    window->setFlag(Qt::WindowStaysOnTopHint, false);
}
