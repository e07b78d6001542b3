#include "classroom/central/session/SeatDispatchService.h"

#include "classroom/central/roster/CameraDevice_VModel.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/CentralTeamDBModel.h"
#include "classroom/central/session/ILinkLogPage.h"
#include "classroom/central/session/ISessionActivity.h"
#include "classroom/central/roster/InfoHandsUp_VModel.h"
#include "classroom/central/roster/InfoNameEdit_VModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/roster/MonitorCamera_VModel.h"
#include "classroom/central/session/NetCardIp_VModel.h"
#include "classroom/central/session/NetHostPart.h"
#include "classroom/central/collection/FileCollectionModule.h"
#include "files/distribute/central/FileDistributeHelper.h"
#include "core/AppConst.h"
#include "core/MenuArgPart.h"
#include "history/LogGlobal.h"
#include "net/wire/ActivityCommands.h"
#include "net/wire/CameraCommands.h"
#include "net/wire/DistributeCommands.h"
#include "net/wire/LoginCommand.h"
#include "net/wire/MonitorCommands.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"
#include "classroom/central/roster/ScreenReportPicture.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

int SeatDispatchService::qmlTypeId = 0;

namespace {

const QString ScreenDirName = QStringLiteral("Screen");
constexpr int RefusalLogEvery = 100;

// A screen report names a file the seat uploaded into the file host's "Screen" folder: only a
// plain ".jpg" file name is taken, so the tile never points at (or later deletes) anything else.
bool isPlainScreenName(const QString &name)
{
    return !name.isEmpty() && name.endsWith(QLatin1String(".jpg")) && name != QLatin1String(".jpg")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String("..")) && !name.contains(QChar(0)) && !name.contains(QLatin1Char('%'));
}

// Deletes a report file with the file host's resume record of its upload (or the folder grows a
// record for every picture a seat ever sent).
void removeScreenFile(const QString &folder, const QString &path)
{
    if (!path.startsWith(folder + QLatin1Char('/')) || !QFile::exists(path))
        return;
    QFile::remove(path);
    QFile::remove(folder + QLatin1Char('/') + AppConst::fileMetaDirName() + QLatin1Char('/') + QFileInfo(path).fileName());
}

} // namespace

SeatDispatchService::SeatDispatchService(FileDistributeHelper *distributionSender, MemberPart *roster,
                                         NetHostPart *netHost, MenuArgPart *menuArg, SeatHostWorker *seatHost,
                                         FileCollectionModule *collection, QObject *parent)
    : QObject(parent),
      m_distributionSender(distributionSender),
      m_roster(roster),
      m_seatHost(seatHost),
      m_collection(collection),
      m_netHost(netHost),
      m_menuArg(menuArg),
      m_log(&LogGlobal::instance())
{
    m_seatHost->setDispatch(this);
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &SeatDispatchService::onDispathTick);
    registerRoutes();
    connect(this, &SeatDispatchService::immediateInstructed, this, &SeatDispatchService::onDispathTick,
            Qt::QueuedConnection);
    connect(m_seatHost, &QThread::finished, this, &SeatDispatchService::freeRetiredSeats, Qt::QueuedConnection);
    // Every round of an activity begins and ends with the link's activity kind.
    connect(m_seatHost, &SeatHostWorker::vorelindChanged, this, &SeatDispatchService::settle);
}

void SeatDispatchService::addActivity(ISessionActivity &activity)
{
    activity.takeRoutes(m_routes);
    m_activities.push_back(&activity);
}

SeatDispatchService::~SeatDispatchService()
{
    m_timer.disconnect();
    stop();
    if (!m_retiredSeats.empty()) {
        // As the link worker's own destructor does: wait for its thread rather than free under it.
        m_seatHost->wait();
        freeRetiredSeats();
    }
    m_seatHost->setDispatch(nullptr);
}

void SeatDispatchService::freeRetiredSeats()
{
    if (m_retiredSeats.empty() || m_seatHost->isRunning())
        return;
    // The link worker still names their boxes; no session of it runs now.
    m_seatHost->clearSeats();
    m_retiredSeats.clear();
}

void SeatDispatchService::setLinkLogPage(ILinkLogPage *page)
{
    m_linkLog = page;
    m_linkLogObject = dynamic_cast<QObject *>(page);
    m_linkLogWatched = !m_linkLogObject.isNull();
}

ILinkLogPage *SeatDispatchService::linkLog() const
{
    if (m_linkLogWatched && m_linkLogObject.isNull())
        return nullptr;
    return m_linkLog;
}

QString SeatDispatchService::requestedName(const QString &text)
{
    return text.trimmed().left(RequestedNameLimit).trimmed();
}

qint64 SeatDispatchService::hostClock() const
{
    return m_log->clockMSecs();
}

QString SeatDispatchService::screenFolder() const
{
    return QDir::cleanPath(m_netHost->rootFolder() + QLatin1Char('/') + ScreenDirName);
}

// ---- start and stop ----

bool SeatDispatchService::start(const QList<CentralSeat_VModel *> &seats, CentralTeamDBModel *team,
                                const QString &announcementKey)
{
    if (m_started || m_menuArg->logining() || !team)
        return false;
    NetCardIp_VModel *card = m_netHost->selectedNetCard();
    if (!card)
        return false;
    const QString address = card->ip();

    m_started = true;
    emit startedChanged();
    m_netHost->start();
    m_roster->setSeats(seats);
    m_log->resetSession(team->rowCount(), team->columnCount(), team->memberCount());
    for (CentralSeat_VModel *tile : seats) {
        tile->setParent(this);
        m_seatHost->addSeat(tile->position(), tile, &tile->context(), &tile->direct(), &tile->vorelind(),
                            &tile->state(), &tile->coopName(), &tile->signIn());
        m_collection->addSeat(tile);
        m_log->setMember(tile->position(), tile->name());
    }
    m_log->setTeamName(team->name());
    m_log->setUserName(m_roster->userName());

    CentralTeamDBModel *own = m_roster->team();
    own->setName(team->name());
    own->setId(team->id());
    own->setColumnCount(team->columnCount());
    own->setRowCount(team->rowCount());

    m_roster->sendTeamName(team->name(), false);
    m_roster->sendUserName(m_roster->userName(), true);
    m_seatHost->setPassword(m_roster->password());
    if (!announcementKey.isEmpty()) {
        m_roster->sendAnnouncement(announcementKey);
        m_log->setAnnouncement(announcementKey);
    }
    m_roster->sendAllowExit(m_roster->allowExit());
    m_roster->sendMulticastGroup(m_distributionSender->multicastGroup());
    m_roster->sendFilePort(m_netHost->dnsFilePort());
    m_roster->sendCameraQuery();

    m_log->beginSession(0, 0, 0);
    m_collection->configure(m_roster->allowUpload(), m_log->identity(), m_log->batch());
    m_roster->sendAllowUpload(m_roster->allowUpload());
    if (ILinkLogPage *page = linkLog())
        page->sessionStarted(m_log->identity());

    m_distributionSender->setLocalAddress(address);
    for (ISessionActivity *activity : m_activities)
        activity->sessionBegun(address);
    m_menuArg->setLogining(true);
    m_instructPending = false;
    // Refused only while the thread of the last session has not ended yet (its stop timed out).
    if (!m_seatHost->start(address, quint8(team->rowCount()), quint8(team->columnCount()), m_log, m_netHost))
        qWarning() << "seat link server still ending: no seat can log in to this session";
    settle();
    return true;
}

void SeatDispatchService::stop()
{
    if (!m_started)
        return;
    m_started = false;
    emit startedChanged();
    m_collection->stop();
    m_log->endSession(m_collection->collectedCount());
    m_timer.stop();
    m_asleep = false;
    for (ISessionActivity *activity : m_activities)
        activity->sessionEnded();
    qDebug() << "SeatDispatchService stop a";
    // The activities ended their rounds above (the question activities their pictures' too); a
    // round still running would keep tiles that the roster is about to let go.
    m_distributionSender->end();
    qDebug() << "SeatDispatchService stop b";
    const bool linksEnded = m_seatHost->stop();
    m_roster->saveLastSeen();
    onDispathTick();
    m_seatHost->clearSeats();
    m_roster->team()->setId(0);
    if (linksEnded) {
        m_roster->clearSeats();
    } else {
        // A connection thread outlived the stop bound and may still reach the tiles' boxes.
        qWarning() << "seat tiles kept until the seat links have ended";
        for (auto &tile : m_roster->takeSeats())
            m_retiredSeats.push_back(std::move(tile));
    }
    qDebug() << "SeatDispatchService stop c";
    m_netHost->stop();
    qDebug() << "SeatDispatchService stop d";
    m_menuArg->setLogining(false);
}

// ---- tick ----

void SeatDispatchService::dispatch()
{
    onDispathTick();
}

void SeatDispatchService::instruct()
{
    if (m_instructPending.exchange(true))
        return;
    emit immediateInstructed();
}

void SeatDispatchService::commandQueued()
{
    // Pairs with the fence in settle(): either this thread sees the tick asleep, or the tick,
    // about to sleep, sees this command in its ring.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_asleep.load(std::memory_order_relaxed))
        instruct();
}

bool SeatDispatchService::needsPeriod() const
{
    // A running distribution reads the seats' reports and progress from their link contexts on
    // every tick; the link queues nothing for those.
    if (m_distributionSender->stage() != 0)
        return true;
    for (const ISessionActivity *activity : m_activities) {
        if (activity->needsTicks())
            return true;
    }
    return false;
}

bool SeatDispatchService::commandWaiting() const
{
    for (CentralSeat_VModel *tile : m_roster->seatList()) {
        if (!tile->context().inbound().isEmpty())
            return true;
    }
    return false;
}

void SeatDispatchService::settle()
{
    if (!m_started)
        return;
    if (needsPeriod()) {
        m_asleep.store(false, std::memory_order_relaxed);
        // A running period keeps its phase.
        if (!m_timer.isActive())
            m_timer.start();
        return;
    }
    m_timer.stop();
    m_asleep.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // A command pushed while this tick drained the rings, before the link could see it asleep.
    if (commandWaiting())
        instruct();
}

void SeatDispatchService::onDispathTick()
{
    m_instructPending = false;
    ++m_ticks;
    bool progressSeen = false;
    bool newlyReported = false;
    const QList<CentralSeat_VModel *> seats = m_roster->seatList();
    for (CentralSeat_VModel *tile : seats) {
        while (BasicCommand *popped = tile->context().inbound().pop()) {
            std::unique_ptr<BasicCommand> command(popped);
            m_routes.route(tile, command.get());
        }
        m_distributionSender->updateSeat(tile, &progressSeen, &newlyReported);
    }
    m_distributionSender->checkCompleted(false, newlyReported, progressSeen);
    for (ISessionActivity *activity : m_activities)
        activity->sessionTick();
    settle();
}

void SeatDispatchService::registerRoutes()
{
    using namespace WireConst;
    CommandRoutes<CentralSeat_VModel *> &r = m_routes;
    r.on<LoginCmdEvent>(Login, this, &SeatDispatchService::onLogin);
    r.on<BasicCommand>(LoggedOut, this, &SeatDispatchService::onOffline);
    r.on<BasicCommand>(HandsUp, this, &SeatDispatchService::onHandsUp);
    r.on<BasicCommand>(HandsDown, [this](CentralSeat_VModel *tile, BasicCommand *) { onHandsDown(tile); });
    r.on<BasicStringCommand>(NameEditRequest, this, &SeatDispatchService::onNameEdit);
    r.on<BasicCommand>(NameEditCancel, [this](CentralSeat_VModel *tile, BasicCommand *) { onNameEditCancel(tile); });
    r.on<BasicStringCommand>(ScreenReport, this, &SeatDispatchService::onScreenReport);
    r.on<PowerReportCommand>(PowerReport, [](CentralSeat_VModel *tile, PowerReportCommand *power) {
        tile->setBatteryReported(true);
        tile->setAcLineStatus(int(power->acLine));
        tile->setBatteryLifePercent(int(power->battery));
    });
    r.on<DistributeReportCommand>(DistributeReport, [this](CentralSeat_VModel *tile, DistributeReportCommand *report) {
        m_distributionSender->handleReport(tile, report);
    });
    r.on<CameraReportCommand>(CameraReport, this, &SeatDispatchService::onCameraReport);
}

void SeatDispatchService::onLogin(CentralSeat_VModel *tile, LoginCmdEvent *login)
{
    if (!tile->online()) {
        tile->setOnline(true);
        tile->setScreenUrl(QString());
    }
    tile->setIp(login->peerAddress);
    tile->setSystemType(login->systemType);
    tile->setMac(login->mac.toString());
    if (ILinkLogPage *page = linkLog())
        page->seatOnline(tile->row(), tile->column(), login->time);
}

void SeatDispatchService::onOffline(CentralSeat_VModel *tile, BasicCommand *command)
{
    tile->setOnline(false);
    tile->setScreenReported(false);
    tile->setBatteryReported(false);
    tile->setHandsUp(false);
    if (InfoHandsUp_VModel *open = tile->openHandsUp()) {
        open->setCancelTime(hostClock());
        open->setStatus(3);
    }
    tile->setNameEdit(false);
    if (InfoNameEdit_VModel *open = tile->openNameEdit()) {
        open->setCancelTime(hostClock());
        open->setStatus(4);
    }
    if (ILinkLogPage *page = linkLog())
        page->seatOffline(tile->row(), tile->column(), command->time);
    MonitorCamera_VModel *camera = tile->monitorCamera();
    if (!camera->cameraList().isEmpty()) {
        camera->clearCameras();
        emit camera->camerasChanged();
        camera->setCameraQueryCompleted(false);
    }
    m_distributionSender->seatOffline(tile, command);
}

void SeatDispatchService::onHandsUp(CentralSeat_VModel *tile, BasicCommand *command)
{
    const int number = int(command->head.number);
    tile->setHandsUp(true);
    tile->setHandsUpNumber(number);
    auto *item = new InfoHandsUp_VModel;
    item->setCmdNumber(number);
    item->setCreateTime(hostClock());
    tile->pushHandsUp(item);
    emit tile->logHandsUpChanged();
}

void SeatDispatchService::onHandsDown(CentralSeat_VModel *tile)
{
    tile->setHandsUp(false);
    if (InfoHandsUp_VModel *open = tile->openHandsUp()) {
        open->setCancelTime(hostClock());
        open->setStatus(1);
    }
}

void SeatDispatchService::onNameEdit(CentralSeat_VModel *tile, BasicStringCommand *command)
{
    const int number = int(command->head.number);
    // The name reaches every seat's chart if accepted: bounded before it is kept anywhere.
    const QString name = requestedName(command->text.toString());
    tile->setNameEdit(true);
    tile->setNameEditContent(name);
    tile->setNameEditNumber(number);
    auto *item = new InfoNameEdit_VModel;
    item->setCmdNumber(number);
    item->setCreateTime(hostClock());
    item->setNameContent(name);
    tile->pushNameEdit(item);
    emit tile->logNameEditChanged();
}

void SeatDispatchService::onNameEditCancel(CentralSeat_VModel *tile)
{
    tile->setNameEdit(false);
    if (InfoNameEdit_VModel *open = tile->openNameEdit()) {
        open->setCancelTime(hostClock());
        open->setStatus(1);
    }
}

void SeatDispatchService::onScreenReport(CentralSeat_VModel *tile, BasicStringCommand *command)
{
    const QString name = command->text.toString();
    const QString folder = screenFolder();
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (!isPlainScreenName(name) || !path.startsWith(folder + QLatin1Char('/'))) {
        if (m_refusedScreenReports++ % RefusalLogEvery == 0)
            qWarning() << "screen report name refused" << tile->row() << tile->column() << "count"
                       << m_refusedScreenReports;
        return;
    }
    // Only the header is read here; the tile decodes the picture at its own size, off this thread.
    if (!ScreenReportPicture::headerSize(path).isValid()) {
        if (m_refusedScreenReports++ % RefusalLogEvery == 0)
            qWarning() << "screen report picture refused" << tile->row() << tile->column() << "count"
                       << m_refusedScreenReports;
        removeScreenFile(folder, path);
        return;
    }
    const QString old = tile->screenUrl();
    if (!old.isEmpty()) {
        tile->setScreenUrl(QString());
        removeScreenFile(folder, old);
    }
    tile->setScreenReported(true);
    tile->setScreenUrl(QDir::toNativeSeparators(path));
}

void SeatDispatchService::onCameraReport(CentralSeat_VModel *tile, CameraReportCommand *report)
{
    MonitorCamera_VModel *camera = tile->monitorCamera();
    if (int(report->head.number) != camera->cameraQueryNumber())
        return;
    camera->clearCameras();
    for (size_t i = 0; i < report->names.size(); ++i) {
        auto *device = new CameraDevice_VModel;
        device->setName(report->names[i].toString());
        device->setPosition(i < report->positions.size() ? report->positions[i] : 0);
        device->setRank(int(i));
        device->updateDisplayName(camera->cameraMonitorIndex());
        camera->appendCamera(device);
    }
    emit camera->camerasChanged();
    const int count = camera->cameraList().size();
    if (camera->cameraIndex() > 0 && camera->cameraIndex() >= count)
        camera->setCameraIndex(count - 1);
    camera->setCameraQueryCompleted(true);
}
