#include "classroom/central/roster/SeatHost_PageVModel.h"

#include "classroom/central/roster/CentralRecordQuery.h"
#include "classroom/central/roster/CentralSeat_VModel.h"
#include "classroom/central/roster/CentralTeamDBModel.h"
#include "classroom/central/roster/MemberPart.h"
#include "classroom/central/session/NetHostPart.h"
#include "classroom/central/session/SeatDispatchService.h"
#include "core/AesCrypto.h"
#include "core/AppSettings.h"
#include "core/DbSession.h"
#include "core/MenuArgPart.h"
#include "core/StorageGlobal.h"
#include "history/HistoryDBModel.h"
#include "history/HistoryHelper.h"
#include "net/wire/WireConst.h"

#include <QDebug>
#include <QDir>

#include <memory>

namespace {

const QString ScreenDirName = QStringLiteral("Screen");

QString encrypted(const QString &plain)
{
    QString cipher;
    if (plain.isEmpty() || !AesCrypto().encryptZero(plain, cipher, AppSettings::settingsKey()))
        return QString();
    return cipher;
}

bool decrypted(const QString &cipher, QString &plain)
{
    return !cipher.isEmpty() && AesCrypto().decryptZero(cipher, plain, AppSettings::settingsKey())
           && !plain.isEmpty();
}

template<typename T>
QVariantList variantsOf(const QList<T *> &rows)
{
    QVariantList list;
    for (T *row : rows)
        list << QVariant::fromValue(row);
    return list;
}

HistoryDBModel *findRow(const QList<HistoryDBModel *> &rows, qlonglong id)
{
    for (HistoryDBModel *row : rows)
        if (row->id() == id)
            return row;
    return nullptr;
}

} // namespace

SeatHost_PageVModel::SeatHost_PageVModel(QObject *parent) : QObject(parent) {}

SeatHost_PageVModel::~SeatHost_PageVModel()
{
    qDeleteAll(m_passwords);
    qDeleteAll(m_users);
}

QVariantList SeatHost_PageVModel::passwords() const
{
    return variantsOf(m_passwords);
}

QVariantList SeatHost_PageVModel::users() const
{
    return variantsOf(m_users);
}

QSqlDatabase SeatHost_PageVModel::database() const
{
    return m_db.isValid() ? m_db : StorageGlobal::instance().database();
}

void SeatHost_PageVModel::componentLoad()
{
    if (!m_parts.complete())
        m_parts = CentralParts::fromEngine(this);
    loadList(passwordList());
    loadList(userList());
}

// ---- tick marks ----

void SeatHost_PageVModel::setAllChecked(bool value)
{
    if (m_allChildrenChecked == value)
        return;
    m_allChildrenChecked = value;
    emit allChildrenCheckedChanged();
}

void SeatHost_PageVModel::setAnyChecked(bool value)
{
    if (m_anyChildChecked == value)
        return;
    m_anyChildChecked = value;
    emit anyChildCheckedChanged();
}

void SeatHost_PageVModel::updateAllCheck()
{
    const QList<CentralSeat_VModel *> seats = m_parts.roster ? m_parts.roster->seatList() : QList<CentralSeat_VModel *>();
    if (m_allChildrenChecked) {
        setAllChecked(false);
        setAnyChecked(false);
        for (CentralSeat_VModel *seat : seats)
            if (seat->selected())
                seat->setSelected(false);
    } else if (!seats.isEmpty()) {
        setAllChecked(true);
        setAnyChecked(true);
        for (CentralSeat_VModel *seat : seats)
            seat->setSelected(true);
    } else {
        setAnyChecked(false);
    }
}

void SeatHost_PageVModel::updateAllCheckStatus()
{
    const QList<CentralSeat_VModel *> seats = m_parts.roster ? m_parts.roster->seatList() : QList<CentralSeat_VModel *>();
    bool all = !seats.isEmpty();
    bool any = false;
    for (CentralSeat_VModel *seat : seats) {
        all = all && seat->selected();
        any = any || seat->selected();
    }
    setAllChecked(all);
    setAnyChecked(any);
}

QList<CentralSeat_VModel *> SeatHost_PageVModel::targetedSeats() const
{
    if (!m_parts.roster)
        return {};
    const QList<CentralSeat_VModel *> seats = m_parts.roster->seatList();
    if (!m_anyChildChecked)
        return seats;
    QList<CentralSeat_VModel *> ticked;
    for (CentralSeat_VModel *seat : seats)
        if (seat->selected())
            ticked << seat;
    return ticked;
}

// ---- loading a team ----

void SeatHost_PageVModel::emptyScreenFolder() const
{
    const QString folder = QDir::cleanPath(m_parts.netHost->rootFolder() + QLatin1Char('/') + ScreenDirName);
    QDir(folder).removeRecursively();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
}

// Why no card is chosen: the list is still being made, it found none, or none was picked.
QString SeatHost_PageVModel::missingNetCardText() const
{
    if (m_parts.netHost->netCardQuerying())
        return QStringLiteral("正在查找网卡，请稍候再上课");
    if (m_parts.netHost->netCardList().isEmpty())
        return QStringLiteral("未找到网卡：本机没有可用的网络连接，学生无法连接");
    return QStringLiteral("未选择网卡");
}

bool SeatHost_PageVModel::loadTeam(qlonglong teamId)
{
    if (!m_parts.complete())
        return false;
    if (m_parts.sessionRunning() && m_parts.roster->team()->id() == teamId)
        return true;
    // Everything that would make the new session refuse to start is looked at before the running
    // one is stopped, so a refused load leaves the class as it was.
    if (!m_parts.netHost->selectedNetCard()) {
        emit notify(missingNetCardText(), NoticeWarning);
        return false;
    }
    if (m_parts.menuArg->logining() && !m_parts.sessionRunning()) {
        emit notify(QStringLiteral("本机已作为座位登录"), NoticeWarning);
        return false;
    }

    QSqlDatabase db = database();
    if (!db.open()) {
        qWarning() << "loadTeam: database not open";
        return false;
    }
    DbSession session(db);
    session.setOpenClose(false);
    CentralTeamDBModel team;
    team.setId(teamId);
    const bool found = teamId > 0 && session.selectById(team) && !team.isDeleted();
    QList<CentralSeat_VModel *> tiles;
    QString announcementKey;
    if (found) {
        tiles = selectRecords<CentralSeat_VModel>(
            session, QStringLiteral(" and isDeleted = :isDeleted and teamId = :teamId  order by [row] ,[column]"),
            {{QStringLiteral(":isDeleted"), false}, {QStringLiteral(":teamId"), teamId}});
        HistoryDBModel announcement;
        if (session.selectOne(announcement, QStringLiteral(" and isDeleted = :isDeleted and flag = :flag and type = :type"),
                              {{QStringLiteral(":isDeleted"), false},
                               {QStringLiteral(":flag"), true},
                               {QStringLiteral(":type"), HistoryAnnouncementType}}))
            announcementKey = announcement.content();
    }
    db.close();
    if (!found) {
        emit notify(QStringLiteral("未找到该班级"), NoticeWarning);
        return false;
    }

    m_parts.session->stop();
    emptyScreenFolder();
    const bool started = m_parts.session->start(tiles, &team, announcementKey);
    if (!started)
        qDeleteAll(tiles);
    setAllChecked(false);
    setAnyChecked(false);
    return started;
}

// ---- orders to seats ----

void SeatHost_PageVModel::logout()
{
    for (CentralSeat_VModel *seat : targetedSeats())
        m_parts.roster->logout(seat);
}

void SeatHost_PageVModel::sendPower(CentralSeat_VModel *seat, quint32 code, int state)
{
    if (!seat || !m_parts.roster)
        return;
    m_parts.roster->sendPowerCancel(seat);
    if (code == WireConst::PowerCancel) {
        seat->setPowerState(CentralSeat_VModel::PowerNone);
        seat->powerStop();
        return;
    }
    const bool taken = code == WireConst::PowerShutdown ? m_parts.roster->sendShutdown(seat)
                                                        : m_parts.roster->sendReboot(seat);
    if (!taken)
        return;
    seat->setPowerState(state);
    seat->powerStart();
}

void SeatHost_PageVModel::shutdown()
{
    for (CentralSeat_VModel *seat : targetedSeats())
        shutdown(seat);
}

void SeatHost_PageVModel::reboot()
{
    for (CentralSeat_VModel *seat : targetedSeats())
        reboot(seat);
}

void SeatHost_PageVModel::powerCancel()
{
    for (CentralSeat_VModel *seat : targetedSeats())
        powerCancel(seat);
}

void SeatHost_PageVModel::shutdown(CentralSeat_VModel *seat)
{
    sendPower(seat, WireConst::PowerShutdown, CentralSeat_VModel::PowerShuttingDown);
}

void SeatHost_PageVModel::reboot(CentralSeat_VModel *seat)
{
    sendPower(seat, WireConst::PowerRestart, CentralSeat_VModel::PowerRestarting);
}

void SeatHost_PageVModel::powerCancel(CentralSeat_VModel *seat)
{
    sendPower(seat, WireConst::PowerCancel, CentralSeat_VModel::PowerNone);
}

// ---- passwords and user names ----

SeatHost_PageVModel::TextList SeatHost_PageVModel::passwordList()
{
    return {m_passwords, HistoryPasswordType, true, &SeatHost_PageVModel::passwordsChanged,
            &SeatHost_PageVModel::configPassword};
}

SeatHost_PageVModel::TextList SeatHost_PageVModel::userList()
{
    return {m_users, HistoryUserType, false, &SeatHost_PageVModel::usersChanged,
            &SeatHost_PageVModel::configUserName};
}

void SeatHost_PageVModel::configPassword(const QString &text)
{
    if (m_parts.roster)
        m_parts.roster->configPassword(text);
}

void SeatHost_PageVModel::configUserName(const QString &text)
{
    if (m_parts.roster)
        m_parts.roster->configUserName(text);
}

void SeatHost_PageVModel::loadList(const TextList &list)
{
    qDeleteAll(list.rows);
    list.rows.clear();
    HistoryHelper helper;
    helper.setDatabase(database());
    helper.loadByType(list.type, list.rows, true);
    if (list.encrypted) {
        // The list holds the plain text; a row that does not decrypt is left out of it.
        for (int i = list.rows.size() - 1; i >= 0; --i) {
            QString plain;
            if (decrypted(list.rows.at(i)->content(), plain))
                list.rows.at(i)->setContent(plain);
            else
                delete list.rows.takeAt(i);
        }
    }
    emit(this->*list.changed)();
}

void SeatHost_PageVModel::moveFirst(const TextList &list, HistoryDBModel *row)
{
    list.rows.removeOne(row);
    row->setNumber(list.rows.isEmpty() ? 1 : list.rows.first()->number() + 1);
    DbSession(database()).update(*row, {QStringLiteral("number")});
    list.rows.prepend(row);
    emit(this->*list.changed)();
}

void SeatHost_PageVModel::addText(const TextList &list, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        HistoryDBModel *same = nullptr;
        for (HistoryDBModel *row : list.rows)
            if (row->content() == trimmed)
                same = row;
        if (same) {
            if (same != list.rows.first())
                moveFirst(list, same);
        } else {
            auto row = std::make_unique<HistoryDBModel>();
            row->setType(list.type);
            row->setNumber(list.rows.isEmpty() ? 1 : list.rows.first()->number() + 1);
            row->setContent(list.encrypted ? encrypted(trimmed) : trimmed);
            HistoryHelper helper;
            helper.setDatabase(database());
            if (helper.save(*row) == 0)
                qWarning() << "history text not stored" << list.type;
            row->setContent(trimmed);
            list.rows.prepend(row.release());
            emit(this->*list.changed)();
        }
    }
    (this->*list.apply)(trimmed);
}

void SeatHost_PageVModel::selectText(const TextList &list, qlonglong id)
{
    HistoryDBModel *row = findRow(list.rows, id);
    if (!row || row == list.rows.first())
        return;
    moveFirst(list, row);
    (this->*list.apply)(row->content());
}

void SeatHost_PageVModel::deleteText(const TextList &list, qlonglong id)
{
    HistoryDBModel *row = findRow(list.rows, id);
    if (!row)
        return;
    list.rows.removeOne(row);
    row->setIsDeleted(true);
    DbSession(database()).update(*row, {QStringLiteral("isDeleted")});
    delete row;
    emit(this->*list.changed)();
}

void SeatHost_PageVModel::addPassword(const QString &text) { addText(passwordList(), text); }
void SeatHost_PageVModel::selectPassword(qlonglong id) { selectText(passwordList(), id); }
void SeatHost_PageVModel::deletePassword(qlonglong id) { deleteText(passwordList(), id); }
void SeatHost_PageVModel::addUser(const QString &text) { addText(userList(), text); }
void SeatHost_PageVModel::selectUser(qlonglong id) { selectText(userList(), id); }
void SeatHost_PageVModel::deleteUser(qlonglong id) { deleteText(userList(), id); }
