#include "classroom/seat/SeatAgentService.h"

#include "classroom/seat/DnsParsed_VModel.h"
#include "classroom/seat/FileReceiveModule.h"
#include "classroom/seat/FileUploadModule.h"
#include "classroom/seat/ISeatActivity.h"
#include "classroom/seat/SeatDnsModule.h"
#include "classroom/seat/SeatLoginPart.h"
#include "classroom/seat/reports/ReportPowerHelper.h"
#include "classroom/seat/reports/ReportScreenHelper.h"
#include "core/AppConst.h"
#include "core/MenuArgPart.h"
#include "core/StorageGlobal.h"
#include "files/receive/FileReceiveHelper.h"
#include "history/ContentKey.h"
#include "history/LogGlobal.h"
#include "net/link/LoginResultCmdEvent.h"
#include "net/link/SeatLinkWorker.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/HexConvert.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

using namespace WireConst;

SeatAgentService::SeatAgentService(SeatLinkWorker *linkWorker, FileReceiveHelper *fileReceiver,
                                   SeatLoginPart *loginPart, MenuArgPart *argPart, FileUploadModule *uploadModule,
                                   SeatDnsModule *dnsModule, FileReceiveModule *receiveModule, QObject *parent)
    : QObject(parent),
      m_linkWorker(linkWorker),
      m_loginPart(loginPart),
      m_screenReporter(std::make_unique<ReportScreenHelper>()),
      m_powerReporter(std::make_unique<ReportPowerHelper>()),
      m_fileReceiver(fileReceiver),
      m_argPart(argPart),
      m_uploadModule(uploadModule),
      m_dnsModule(dnsModule),
      m_receiveModule(receiveModule)
{
    m_dispatchTimer.setInterval(DispatchIntervalMs);
    connect(&m_dispatchTimer, &QTimer::timeout, this, &SeatAgentService::onDispathTick);
    connect(m_screenReporter.get(), &QThread::finished, this, &SeatAgentService::onScreenReported);
    connect(m_powerReporter.get(), &QThread::finished, this, &SeatAgentService::onPowerReported);
    registerRoutes();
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

void SeatAgentService::addActivity(ISeatActivity &activity)
{
    activity.takeRoutes(*this);
    m_activities.push_back(&activity);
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

void SeatAgentService::setMonitored(bool monitored)
{
    if (monitored == m_monitored)
        return;
    m_monitored = monitored;
    emit monitoredChanged();
}

bool SeatAgentService::loginConfirmed() const
{
    return m_loginPart->loginConfirmed();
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
            for (ISeatActivity *activity : m_activities)
                activity->loggedIn(m_linkWorker->localAddress());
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
    m_loginPart->clearFileHost();
    for (ISeatActivity *activity : m_activities)
        activity->tearDown();
    emit activitiesEnded();
    m_uploadModule->configAllowUpload(false);
    clearBlackScreen();
    emit blackScreenChanged();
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
    r.on<BasicIntCommand>(AllowUpload, [this](BasicIntCommand *c) { m_uploadModule->configAllowUpload(c->value != 0); });
    r.on<BasicIntCommand>(VorelindFinish, this, &SeatAgentService::onVorelindFinish);
    r.on<CoopNameCommand>(CoopName, this, &SeatAgentService::onCoopName);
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
    for (ISeatActivity *activity : m_activities)
        activity->loginConfirmed(clock);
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

void SeatAgentService::onVorelindFinish(BasicIntCommand *command)
{
    const int kind = command->value;
    qDebug() << "Vorelind_Finish" << kind;
    const auto found = m_activityFinishes.find(kind);
    if (found != m_activityFinishes.end())
        found->second(command->head.number);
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
