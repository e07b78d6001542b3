#include "classroom/central/roster/MemberPart.h"

#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/InfoHandsUp_VModel.h"
#include "classroom/central/roster/InfoNameEdit_VModel.h"
#include "classroom/central/roster/MonitorCamera_VModel.h"
#include "core/ConfigHelper.h"
#include "core/DbSession.h"
#include "core/StorageGlobal.h"
#include "history/LogGlobal.h"
#include "net/wire/ActivityCommands.h"
#include "net/link/SeatHostWorker.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QSqlDatabase>

int MemberPart::qmlTypeId = 0;

namespace {

using Keys = ConfigHelper::CentralInfoTypes;

// A stored switch counts only when it is not empty; then exactly the integer 1 means on.
void readSwitch(ConfigHelper &config, Keys key, bool &field)
{
    const QString text = config.read(key);
    if (!text.isEmpty())
        field = text.toInt() == 1;
}

QString switchText(bool flag)
{
    return QStringLiteral("%1").arg(flag ? 1 : 0);
}

} // namespace

MemberPart::MemberPart(SeatHostWorker *seatHost, QObject *parent)
    : QObject(parent), m_seatHost(seatHost), m_log(&LogGlobal::instance())
{
}

MemberPart::~MemberPart()
{
    deleteSeats();
}

QVariantList MemberPart::seats() const
{
    QVariantList list;
    for (CentralSeat_VModel *seat : m_seats)
        list << QVariant::fromValue(seat);
    return list;
}

void MemberPart::loadSettings()
{
    if (m_loaded)
        return;
    m_loaded = true;
    auto config = ConfigHelper::of<Keys>();
    config->beginEncrypt();
    m_password = config->read(Keys::Password);
    config->endEncrypt();
    m_userName = config->read(Keys::UserName);
    readSwitch(*config, Keys::ShowPassword, m_showPassword);
    readSwitch(*config, Keys::ShowScreen, m_showScreen);
    readSwitch(*config, Keys::BlackScreen, m_blackScreen);
    readSwitch(*config, Keys::AllowExit, m_allowExit);
    readSwitch(*config, Keys::AllowUpload, m_allowUpload);
    readSwitch(*config, Keys::Tile, m_tile);
}

QString MemberPart::password()
{
    loadSettings();
    return m_password;
}

QString MemberPart::userName()
{
    loadSettings();
    return m_userName;
}

bool MemberPart::showScreen()
{
    loadSettings();
    return m_showScreen;
}

bool MemberPart::showPassword()
{
    loadSettings();
    return m_showPassword;
}

bool MemberPart::blackScreen()
{
    loadSettings();
    return m_blackScreen;
}

bool MemberPart::allowExit()
{
    loadSettings();
    return m_allowExit;
}

bool MemberPart::allowUpload()
{
    loadSettings();
    return m_allowUpload;
}

bool MemberPart::tile()
{
    loadSettings();
    return m_tile;
}

bool MemberPart::sessionRunning() const
{
    return m_seatHost && m_seatHost->isSessionRunning();
}

qint64 MemberPart::hostClock() const
{
    return m_log->clockMSecs();
}

int MemberPart::revision() const
{
    return m_log->seatFileRevision();
}

// ---- requests and logout ----

bool MemberPart::postDirect(CentralSeat_VModel *seat, quint32 code, quint32 number)
{
    if (!seat)
        return false;
    auto *command = new BasicCommand;
    command->head.type = code;
    command->head.number = number;
    if (command->write() && seat->direct().post(command))
        return true;
    delete command;
    return false;
}

void MemberPart::cancelHandsup(CentralSeat_VModel *seat)
{
    if (!seat || !seat->handsUp())
        return;
    seat->setHandsUp(false);
    int number = 0;
    if (InfoHandsUp_VModel *open = seat->openHandsUp()) {
        number = open->cmdNumber();
        open->setCancelTime(hostClock());
        open->setStatus(2);
    }
    postDirect(seat, WireConst::HandsDown, quint32(number));
}

void MemberPart::ignoreNameEdit(CentralSeat_VModel *seat)
{
    if (!seat || !seat->nameEdit())
        return;
    seat->setNameEdit(false);
    int number = 0;
    if (InfoNameEdit_VModel *open = seat->openNameEdit()) {
        number = open->cmdNumber();
        open->setCancelTime(hostClock());
        open->setStatus(2);
    }
    postDirect(seat, WireConst::NameEditCancel, quint32(number));
}

int MemberPart::logout(CentralSeat_VModel *seat)
{
    if (!seat)
        return 0;
    const int link = seat->context().channelId();
    if (link <= 0)
        return link;
    postDirect(seat, WireConst::LoggedOut, 0);
    if (m_seatHost)
        emit m_seatHost->toDisconnect(link);
    return 0;
}

// ---- settings ----

bool MemberPart::changeSwitch(bool &field, bool flag, void (MemberPart::*changed)())
{
    loadSettings();
    if (field == flag)
        return false;
    field = flag;
    emit(this->*changed)();
    return true;
}

void MemberPart::configPassword(const QString &password)
{
    loadSettings();
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
    if (m_seatHost)
        m_seatHost->setPassword(password);
    auto config = ConfigHelper::of<Keys>();
    config->beginEncrypt();
    config->write(Keys::Password, password, true);
    config->endEncrypt();
}

void MemberPart::configUserName(const QString &userName)
{
    loadSettings();
    if (m_userName == userName)
        return;
    m_userName = userName;
    emit userNameChanged();
    if (sessionRunning()) {
        m_log->setUserName(userName);
        m_log->saveTeamChanges();
        sendUserName(userName, true);
    }
    ConfigHelper::of<Keys>()->write(Keys::UserName, userName, true);
}

void MemberPart::configShowPassword(bool flag)
{
    if (changeSwitch(m_showPassword, flag, &MemberPart::showPasswordChanged))
        ConfigHelper::of<Keys>()->write(Keys::ShowPassword, switchText(flag), true);
}

void MemberPart::configShowScreen(bool flag)
{
    if (changeSwitch(m_showScreen, flag, &MemberPart::showScreenChanged))
        ConfigHelper::of<Keys>()->write(Keys::ShowScreen, switchText(flag), true);
}

void MemberPart::configBlackScreen(bool flag)
{
    if (!changeSwitch(m_blackScreen, flag, &MemberPart::blackScreenChanged))
        return;
    if (sessionRunning())
        sendBlackScreen(flag);
    ConfigHelper::of<Keys>()->write(Keys::BlackScreen, switchText(flag), true);
}

void MemberPart::configAllowExit(bool flag)
{
    if (!changeSwitch(m_allowExit, flag, &MemberPart::allowExitChanged))
        return;
    if (sessionRunning())
        sendAllowExit(flag);
    ConfigHelper::of<Keys>()->write(Keys::AllowExit, switchText(flag), true);
}

void MemberPart::configAllowUpload(bool flag)
{
    if (!changeSwitch(m_allowUpload, flag, &MemberPart::allowUploadChanged))
        return;
    if (sessionRunning()) {
        sendAllowUpload(flag);
        if (m_uploadBatch)
            m_uploadBatch(flag ? m_log->identity() : 0);
    }
    ConfigHelper::of<Keys>()->write(Keys::AllowUpload, switchText(flag), true);
}

void MemberPart::configTile(bool flag)
{
    if (changeSwitch(m_tile, flag, &MemberPart::tileChanged))
        ConfigHelper::of<Keys>()->write(Keys::Tile, switchText(flag), true);
}

// ---- roster ----

void MemberPart::deleteSeats()
{
    qDeleteAll(m_seats);
    m_seats.clear();
    m_index.clear();
}

void MemberPart::setSeats(const QList<CentralSeat_VModel *> &seats)
{
    deleteSeats();
    m_seats = seats;
    emit seatsChanged();
    for (CentralSeat_VModel *seat : m_seats) {
        const quint16 key = seat->position().seatValue();
        m_index.insert(key, seat);
        m_log->setMember(seat->position(), seat->name());
        sendSeatName(key, seat->name(), false);
    }
    emit seatCountChanged();
}

CentralSeat_VModel *MemberPart::seatAt(int row, int column) const
{
    return m_index.value(SeatPosition(quint8(row), quint8(column)).seatValue(), nullptr);
}

void MemberPart::clearSeats()
{
    deleteSeats();
    emit seatsChanged();
    emit seatCountChanged();
}

std::vector<std::unique_ptr<CentralSeat_VModel>> MemberPart::takeSeats()
{
    std::vector<std::unique_ptr<CentralSeat_VModel>> taken;
    for (CentralSeat_VModel *seat : m_seats)
        taken.emplace_back(seat);
    m_seats.clear();
    m_index.clear();
    emit seatsChanged();
    emit seatCountChanged();
    return taken;
}

void MemberPart::saveLastSeen()
{
    QList<CentralSeat_VModel *> changed;
    for (CentralSeat_VModel *seat : m_seats) {
        if (seat->hasLastSeenChange()) {
            seat->copyLastSeen();
            changed << seat;
        }
    }
    if (changed.isEmpty())
        return;
    QSqlDatabase db = m_db.isValid() ? m_db : StorageGlobal::instance().database();
    DbSession session(db);
    session.setOpenClose(false);
    if (!db.open()) {
        qDebug() << "saveLastSeen open failed";
        return;
    }
    db.transaction();
    bool ok = true;
    const QStringList columns{QStringLiteral("lastIp"), QStringLiteral("lastMac"), QStringLiteral("lastApplyName")};
    for (CentralSeat_VModel *seat : changed)
        ok = session.update(*seat, columns) && ok;
    if (!ok || !db.commit()) {
        db.rollback();
        qDebug() << "saveLastSeen failed";
    }
    db.close();
}

void MemberPart::applyTeam(const QString &teamName, const QList<CentralSeatDBModel *> &seats)
{
    bool teamRenamed = false;
    if (m_team.name() != teamName) {
        m_team.setName(teamName);
        teamRenamed = true;
    }
    QList<CentralSeat_VModel *> renamed;
    for (CentralSeatDBModel *edited : seats) {
        CentralSeat_VModel *tile = seatAt(edited->row(), edited->column());
        if (!tile)
            continue;
        if (tile->name() != edited->name()) {
            tile->setName(edited->name());
            renamed << tile;
        }
        if (tile->ipBind() != edited->ipBind())
            tile->setIpBind(edited->ipBind());
        if (tile->ipLimit() != edited->ipLimit())
            tile->setIpLimit(edited->ipLimit());
        if (tile->macBind() != edited->macBind())
            tile->setMacBind(edited->macBind());
        if (tile->macLimit() != edited->macLimit())
            tile->setMacLimit(edited->macLimit());
    }
    for (int i = 0; i < renamed.size(); ++i) {
        CentralSeat_VModel *tile = renamed.at(i);
        m_log->setMember(tile->position(), tile->name());
        sendSeatName(tile->position().seatValue(), tile->name(), i == renamed.size() - 1 && !teamRenamed);
    }
    if (teamRenamed) {
        m_log->setTeamName(teamName);
        sendTeamName(teamName, true);
    }
    if (teamRenamed || !renamed.isEmpty())
        m_log->saveTeamChanges();
}

// ---- fan-out ----

void MemberPart::sendCoopName(quint16 seatKey, const QString &name, bool flag, bool toCoopQueue)
{
    const int current = revision();
    for (CentralSeat_VModel *seat : m_seats) {
        auto *command = new CoopNameCommand;
        command->head.type = WireConst::CoopName;
        command->position.setSeatValue(seatKey);
        command->name.setText(name);
        command->revision = current;
        command->flag = flag;
        if (!command->write()) {
            delete command;
            continue;
        }
        if (toCoopQueue)
            seat->coopName().post(command);
        else
            seat->state().post(command);
    }
}

// Seat names share code 181, so the state queue (newest command per code) would keep only the
// last of them for a seat that is away; the coop-name box keeps the newest name of each position.
void MemberPart::sendSeatName(quint16 seatKey, const QString &name, bool flag)
{
    sendCoopName(seatKey, name, flag, true);
}

void MemberPart::sendTeamName(const QString &name, bool flag)
{
    sendCoopName(0xFFFF, name, flag, true);
}

void MemberPart::sendUserName(const QString &name, bool flag)
{
    sendCoopName(0, name, flag, false);
}

void MemberPart::sendIntToAll(quint32 code, int value)
{
    for (CentralSeat_VModel *seat : m_seats) {
        auto *command = new BasicIntCommand;
        command->head.type = code;
        command->value = value;
        if (command->write())
            seat->state().post(command);
        else
            delete command;
    }
}

void MemberPart::sendTextToAll(quint32 code, const QString &text)
{
    for (CentralSeat_VModel *seat : m_seats) {
        auto *command = new BasicStringCommand;
        command->head.type = code;
        command->text.setText(text);
        if (command->write())
            seat->state().post(command);
        else
            delete command;
    }
}

void MemberPart::sendAnnouncement(const QString &key)
{
    sendTextToAll(WireConst::AnnouncementKey, key);
}

void MemberPart::sendBlackScreen(bool flag)
{
    sendIntToAll(WireConst::BlackScreen, flag ? 1 : 0);
}

void MemberPart::sendAllowExit(bool flag)
{
    sendIntToAll(WireConst::AllowExit, flag ? 1 : 0);
}

void MemberPart::sendFilePort(quint16 port)
{
    sendIntToAll(WireConst::FilePort, port);
}

void MemberPart::sendMulticastGroup(const QString &group)
{
    sendTextToAll(WireConst::MulticastGroup, group);
}

void MemberPart::sendAllowUpload(bool flag)
{
    sendIntToAll(WireConst::AllowUpload, flag ? 1 : 0);
}

void MemberPart::sendCameraQuery()
{
    for (CentralSeat_VModel *seat : m_seats) {
        MonitorCamera_VModel *camera = seat->monitorCamera();
        if (camera->cameraQueryNumber() != 0)
            continue;
        camera->setCameraQueryNumber(1);
        camera->setCameraQueryCompleted(false);
        auto *command = new BasicCommand;
        command->head.type = WireConst::CameraQuery;
        command->head.number = 1;
        if (command->write())
            seat->state().post(command);
        else
            delete command;
    }
}

bool MemberPart::sendShutdown(CentralSeat_VModel *seat)
{
    return seat && postDirect(seat, WireConst::PowerShutdown, 0);
}

bool MemberPart::sendReboot(CentralSeat_VModel *seat)
{
    return seat && postDirect(seat, WireConst::PowerRestart, 0);
}

bool MemberPart::sendPowerCancel(CentralSeat_VModel *seat)
{
    return seat && postDirect(seat, WireConst::PowerCancel, 0);
}
