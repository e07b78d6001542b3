#include "classroom/seat/SeatAgentService.h"

#include "classroom/seat/DnsParsed_VModel.h"
#include "classroom/seat/SeatDnsModule.h"
#include "classroom/seat/SeatLoginPart.h"
#include "classroom/seat/ApplyModule.h"
#include "classroom/seat/ICameraSlave.h"
#include "files/receive/FileReceiveHelper.h"
#include "classroom/seat/FileReceiveModule.h"
#include "classroom/seat/FileUploadModule.h"
#include "core/MenuArgPart.h"
#include "core/MenuConsolePart.h"
#include "classroom/seat/IMonitorSlave.h"
#include "classroom/seat/RcmdModule.h"
#include "classroom/seat/reports/ReportPowerHelper.h"
#include "classroom/seat/reports/ReportScreenHelper.h"
#include "classroom/seat/ResponderResponseModule.h"
#include "classroom/seat/SignInResponseModule.h"
#include "classroom/seat/TrueOrFalseResponseModule.h"
#include "classroom/seat/IVideoLivePresent.h"
#include "classroom/seat/IVideoSyncPresent.h"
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

SeatAgentService::SeatAgentService(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver,
                                   SeatLoginPart *loginPart, MenuConsolePart *consolePart, MenuArgPart *argPart,
                                   FileUploadModule *uploadModule, SeatDnsModule *dnsModule,
                                   FileReceiveModule *receiveModule, SignInResponseModule *signIn, ApplyModule *apply,
                                   ResponderResponseModule *responder, IVideoSyncPresent *videoSync,
                                   VoteResponseModule *vote,
                                   TrueOrFalseResponseModule *trueOrFalse, IMonitorSlave *monitorSlave,
                                   RcmdModule *rcmd, IVideoLivePresent *videoLive, ICameraSlave *cameraSlave,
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
    registerRoutes();
    registerActivityFinishes();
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

std::vector<quint32> SeatAgentService::unreachableRoutes() const
{
    std::vector<quint32> unreachable;
    for (const quint32 code : m_routes.codes()) {
        if (SeatLinkWorker::servesItself(code))
            unreachable.push_back(code);
    }
    return unreachable;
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
    emit activitiesEnded();
    m_monitorSlave->stop();
    updateMonitored();
    m_videoLive->stop();
    m_uploadModule->configAllowUpload(false);
    clearBlackScreen();
    emit blackScreenChanged();
    m_cameraSlave->stop();
}

void SeatAgentService::handle(BasicCommand *command)
{
    // The login's events come from the link itself, with the attempt and status it reached.
    if (command->head.type == LoginResult) {
        if (auto *event = dynamic_cast<LoginResultCmdEvent *>(command))
            onLoginEvent(*event);
        return;
    }
    m_routes.route(command);
}

void SeatAgentService::registerRoutes()
{
    CommandRoutes<> &r = m_routes;
    r.on<BasicInt64Command>(LoginConfirm, this, &SeatAgentService::onLoginConfirmed);
    r.on<BasicStringCommand>(AnnouncementKey, [this](BasicStringCommand *c) {
        m_loginPart->setAnnouncementKey(c->text.toString());
    });
    r.on<BasicIntCommand>(BlackScreen, [this](BasicIntCommand *c) {
        if (c->value != 0)
            setBlackScreen();
        else
            clearBlackScreen();
        emit blackScreenChanged();
    });
    r.on<BasicIntCommand>(AllowExit, [this](BasicIntCommand *c) {
        m_allowExit = c->value != 0;
        emit allowExitChanged();
    });
    r.on<BasicIntCommand>(FilePort, this, &SeatAgentService::onFilePort);
    r.on<BasicStringCommand>(MulticastGroup, [this](BasicStringCommand *c) {
        m_fileReceiver->setMulticastAddress(c->text.toString());
    });
    r.on<SyncVideoStateCommand>(SyncVideoState, [this](SyncVideoStateCommand *c) { m_videoSync->toState(c); });
    r.on<MonitorStateCommand>(MonitorState, this, &SeatAgentService::onMonitorState);
    r.on<BasicIntCommand>(AllowUpload, [this](BasicIntCommand *c) { m_uploadModule->configAllowUpload(c->value != 0); });
    r.on<BasicCommand>(HandsDown, [this](BasicCommand *c) { m_apply->onHandsDown(c->head.number); });
    r.on<BasicCommand>(NameEditAccepted, [this](BasicCommand *c) { m_apply->onNameAnswer(c->head.number, true); });
    r.on<BasicCommand>(NameEditCancel, [this](BasicCommand *c) { m_apply->onNameAnswer(c->head.number, false); });

    r.on<DistributeStageCommand>(DistributeStage, [this](DistributeStageCommand *c) {
        m_fileReceiver->ChangeStage(c->stage, c->head.number, c->count);
    });
    r.on<DistributeAttributeCommand>(DistributeAttribute, this, &SeatAgentService::onDistributeAttribute);
    r.on<DistributeAskCommand>(DistributeAsk, [this](DistributeAskCommand *c) { m_fileReceiver->AnswerAsk(c); });
    r.on<DistributePeerCommand>(DistributePeer, [this](DistributePeerCommand *c) {
        m_fileReceiver->AssignPeer(c->identity, c->address.toString(), c->port);
    });
    r.on<DistributeFileCommand>(DistributeFiles, [this](DistributeFileCommand *c) {
        m_consolePart->jumpFileReceive();
        m_receiveModule->Begin(c->fileIds, c->head.number);
        pauseReports();
    });
    r.on<BasicIntCommand>(VorelindFinish, this, &SeatAgentService::onVorelindFinish);

    // The share's presenter takes 72 over, and 103, 21 and 172 before the lines below, where the
    // program has one (share/seat/SharePresentRoutes); without it a shared screen is not shown.
    r.on<ScreenShareCommand>(ScreenShare, [](ScreenShareCommand *) {});
    r.on<RtpPeerCommand>(RtpPeer, this, &SeatAgentService::onRtpPeer);
    r.on<BasicCommand>(KeyFrameRequest, [this](BasicCommand *c) {
        if (m_monitorSlave->started())
            m_monitorSlave->refreshKeyFrame(c->head.number);
        else if (m_cameraSlave->started())
            m_cameraSlave->refreshKeyFrame(c->head.number);
    });

    r.on<AnswerGeneralCommand>(ResponderOpen, [this](AnswerGeneralCommand *c) {
        m_responder->onRoundOpened(c->head.number, c->recordNumber, c->round, c->pictureId);
    });
    // The responder's own commands count only for the round it runs.
    const auto responder = [this](void (ResponderResponseModule::*apply)(int)) {
        return [this, apply](BasicIntCommand *c) {
            if (c->head.number == m_responder->activityNumber())
                (m_responder->*apply)(c->value);
        };
    };
    r.on<BasicStringCommand>(ResponderQuestion, [this](BasicStringCommand *c) {
        if (c->head.number == m_responder->activityNumber())
            m_responder->setContent(c->text.toString());
    });
    r.on<BasicIntCommand>(ResponderActivate, [this](BasicIntCommand *c) {
        if (c->head.number == m_responder->activityNumber())
            m_responder->onActivate(c->value == 1);
    });
    r.on<BasicIntCommand>(ResponderAnswer, responder(&ResponderResponseModule::onAnswerEcho));
    r.on<BasicIntCommand>(ResponderReply, responder(&ResponderResponseModule::onRank));
    r.on<BasicIntCommand>(ResponderGrade, responder(&ResponderResponseModule::onGrade));

    r.on<AnswerGeneralCommand>(VoteOpen, m_vote, &VoteResponseModule::onRoundOpened);
    r.on<VoteContentCommand>(VoteContent, m_vote, &VoteResponseModule::onContent);
    r.on<BasicInt64Command>(VoteBegin, m_vote, &VoteResponseModule::onBegin);
    r.on<VoteAnswerCommand>(VoteAnswer, m_vote, &VoteResponseModule::onAnswerEcho);
    r.on<BasicIntCommand>(VoteReply, m_vote, &VoteResponseModule::onRank);
    r.on<BasicCommand>(VoteCollect, [this](BasicCommand *) { m_vote->onCollect(m_loginPart->loginConfirmed()); });
    r.on<BasicCommand>(VoteEnd, m_vote, &VoteResponseModule::onEnd);
    r.on<VoteAnswerCommand>(VoteRight, m_vote, &VoteResponseModule::onRightAnswer);

    r.on<AnswerGeneralCommand>(TrueOrFalseOpen, m_trueOrFalse, &TrueOrFalseResponseModule::onRoundOpened);
    r.on<BasicStringCommand>(TrueOrFalseQuestion, m_trueOrFalse, &TrueOrFalseResponseModule::onContent);
    r.on<TrueOfFalseBeginCommand>(TrueOrFalseBegin, m_trueOrFalse, &TrueOrFalseResponseModule::onBegin);
    r.on<BasicIntCommand>(TrueOrFalseAnswer, m_trueOrFalse, &TrueOrFalseResponseModule::onAnswerEcho);
    r.on<BasicIntCommand>(TrueOrFalseReply, m_trueOrFalse, &TrueOrFalseResponseModule::onRank);
    r.on<BasicCommand>(TrueOrFalseCollect, [this](BasicCommand *) {
        m_trueOrFalse->onCollect(m_loginPart->loginConfirmed());
    });
    r.on<BasicCommand>(TrueOrFalseEnd, m_trueOrFalse, &TrueOrFalseResponseModule::onEnd);
    r.on<BasicIntCommand>(TrueOrFalseRight, m_trueOrFalse, &TrueOrFalseResponseModule::onRightAnswer);

    r.on<MonitorResponseCommand>(MonitorResponse, [this](MonitorResponseCommand *c) {
        m_monitorSlave->launch(c, m_linkWorker->remoteIp());
    });
    r.on<BasicCommand>(PowerShutdown, [this](BasicCommand *) {
        qDebug() << "cc Shutdown";
        m_rcmd->launch(true);
    });
    r.on<BasicCommand>(PowerRestart, [this](BasicCommand *) {
        qDebug() << "cc Reboot";
        m_rcmd->launch(false);
    });
    r.on<BasicCommand>(PowerCancel, [this](BasicCommand *) {
        qDebug() << "cc PowerCancel";
        m_rcmd->stop();
    });
    r.on<VideoLiveCommand>(VideoLive, [this](VideoLiveCommand *c) {
        m_videoLive->start(c->head.number, c->payloadSize, c->seatCount);
    });
    r.on<VideoLiveSessionCommand>(VideoLiveSession, m_videoLive, &IVideoLivePresent::launchSession);

    r.on<BasicCommand>(CameraQuery, [this](BasicCommand *c) { m_cameraSlave->queryCameras(c->head.number); });
    r.on<CameraStateCommand>(CameraState, this, &SeatAgentService::onCameraState);
    r.on<BasicCommand>(CameraReportGrant, [this](BasicCommand *) { m_cameraSlave->reportCameras(); });
    r.on<CameraResponseCommand>(CameraResponse, [this](CameraResponseCommand *c) {
        m_cameraSlave->launch(c, m_linkWorker->remoteIp());
    });
    r.on<CameraFocusCommand>(CameraFocus, [this](CameraFocusCommand *c) { m_cameraSlave->applyFocus(c); });
    r.on<BasicCommand>(CameraFocusEnd, [this](BasicCommand *) { m_cameraSlave->clearFocus(); });

    r.on<CoopNameCommand>(CoopName, this, &SeatAgentService::onCoopName);
    r.on<SignInCommand>(SignInStart, [this](SignInCommand *c) {
        m_signIn->Start(c->head.number, c->recordNumber, c->round);
    });
    r.on<BasicIntCommand>(SignInReply, [this](BasicIntCommand *c) {
        if (c->head.number == m_signIn->activityNumber())
            m_signIn->onSignedIn(c->value);
    });
    r.on<BasicCommand>(SignInStop, [this](BasicCommand *) { m_signIn->Stop(); });
}

void SeatAgentService::registerActivityFinishes()
{
    // The question rounds end only for the round they run.
    onActivityFinished(KindResponder, [this](quint32 number) {
        if (number == m_responder->activityNumber())
            m_responder->Finish();
    });
    onActivityFinished(KindVote, [this](quint32 number) {
        if (number == m_vote->activityNumber())
            m_vote->Finish();
    });
    onActivityFinished(KindTrueOrFalse, [this](quint32 number) {
        if (number == m_trueOrFalse->activityNumber())
            m_trueOrFalse->Finish();
    });
    onActivityFinished(KindFileDistribute, [this](quint32) {
        m_receiveModule->End();
        resumeReports();
    });
    onActivityFinished(KindScreenShare, [this](quint32) { resumeReports(); });
    onActivityFinished(KindVideoLive, [this](quint32 number) {
        if (number == m_videoLive->activityNumber())
            m_videoLive->stop();
    });
}

void SeatAgentService::onActivityFinished(int kind, std::function<void(quint32 number)> handler)
{
    m_activityFinishes[kind] = std::move(handler);
}

void SeatAgentService::onLoginConfirmed(BasicInt64Command *clock)
{
    m_loginPart->setLoginConfirmed(true);
    m_screenReporter->start();
    m_powerReporter->start();
    m_vote->onHostClock(clock);
    m_trueOrFalse->onHostClock(clock);
    m_videoSync->onHostClock(clock->value);
    m_uploadModule->relaunchUpload();
}

void SeatAgentService::onFilePort(BasicIntCommand *command)
{
    const quint16 port = quint16(command->value);
    m_loginPart->setFileHost(m_linkWorker->remoteIp(), port);
    m_screenReporter->configure(m_linkWorker->seatRow(), m_linkWorker->seatColumn(),
                                StorageGlobal::instance().receiveContent()->screenReportDir(),
                                AppConst::screenDirName(), m_linkWorker->remoteIp(), port);
}

void SeatAgentService::onDistributeAttribute(DistributeAttributeCommand *file)
{
    const quint32 number = file->head.number;
    const auto *hashes = reinterpret_cast<const char *>(file->hashes.data());
    m_fileReceiver->AppendFile(file->fileId, file->size, QByteArray(hashes, Md5Size),
                               QByteArray(hashes + Md5Size, Sha256Size), file->fileName.toString(), number);
    m_videoSync->onFileAppended(number, file->fileId, m_fileReceiver->failedStock().find(file->fileId) != nullptr);
}

void SeatAgentService::onVorelindFinish(BasicIntCommand *command)
{
    const int kind = command->value;
    qDebug() << "Vorelind_Finish" << kind;
    const auto found = m_activityFinishes.find(kind);
    if (found != m_activityFinishes.end())
        found->second(command->head.number);
}

void SeatAgentService::onMonitorState(MonitorStateCommand *state)
{
    const quint32 number = state->head.number;
    if (state->state < 0) {
        if (m_monitorSlave->started())
            m_monitorSlave->stop();
        m_linkWorker->denyRemoteInput();
        resumeReports();
        updateMonitored();
    } else if (state->state == 0) {
        pauseReports();
        m_monitorSlave->start(state);
        // The teacher's keyboard and mouse reach this seat only for this monitor run; a start that
        // failed (after the module ended the earlier run) leaves the gate shut.
        if (m_monitorSlave->started())
            m_linkWorker->allowRemoteInput(number);
        else
            m_linkWorker->denyRemoteInput();
        updateMonitored();
    } else if (state->state == 1) {
        pauseReports();
    }
}

void SeatAgentService::updateMonitored()
{
    const bool monitored = m_monitorSlave->started();
    if (monitored == m_monitored)
        return;
    m_monitored = monitored;
    emit monitoredChanged();
}

void SeatAgentService::onCameraState(CameraStateCommand *state)
{
    if (state->state < 0) {
        // Also a start that still waits for the seat's camera list ends here.
        m_cameraSlave->changeState(state);
        resumeReports();
    } else if (state->state == 0) {
        pauseReports();
    } else {
        pauseReports();
        m_cameraSlave->changeState(state);
    }
}

void SeatAgentService::onRtpPeer(RtpPeerCommand *peer)
{
    if (m_videoLive->started())
        m_videoLive->assignPeer(peer);
}

void SeatAgentService::onCoopName(CoopNameCommand *coop)
{
    const QString name = coop->name.toString();
    if (m_loginPart->onSeatName(coop->position, name, coop->flag)) {
        log().setMember({coop->position.row, coop->position.column}, name);
    }
    if (coop->flag)
        log().saveTeamChanges();
}

void SeatAgentService::onScreenReported()
{
    const QString name = m_screenReporter->uploadedName();
    if (name.isEmpty())
        return;
    auto *report = new BasicStringCommand;
    report->head.type = ScreenReport;
    report->head.number = 0;
    report->text.setText(name);
    post(report);
}

void SeatAgentService::onPowerReported()
{
    if (m_powerReporter->unchanged() || m_powerReporter->batteryLifePercent() < 0)
        return;
    auto *report = new PowerReportCommand;
    report->head.type = PowerReport;
    report->head.number = 0;
    report->acLine = quint32(m_powerReporter->acLineStatus());
    report->battery = quint32(m_powerReporter->batteryLifePercent());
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
