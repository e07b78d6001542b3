#include "history/LogGlobal.h"

#include "core/DbSession.h"
#include "history/ContentKey.h"
#include "history/ILogClock.h"
#include "history/LogBegin.h"
#include "history/LogEnd.h"
#include "history/LogItem.h"
#include "history/LogMember.h"
#include "history/LogTeam.h"
#include "history/SessionTeam.h"
#include "net/wire/SeatComData.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString identityFormat = QStringLiteral("yyyyMMddhhmmsszzz");

class SystemLogClock : public ILogClock
{
public:
    SystemLogClock() { m_elapsed.start(); }
    qint64 wallMSecs() override { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 monotonicMSecs() override { return m_elapsed.elapsed(); }

private:
    QElapsedTimer m_elapsed;
};

qint64 identityOf(const QDateTime &start)
{
    return start.toString(identityFormat).toLongLong();
}

void setKeys(BaseDBModel &row, qint64 identity, qint64 batch, int number)
{
    row.setProperty("identity", identity);
    row.setProperty("batch", batch);
    if (row.metaObject()->indexOfProperty("number") >= 0)
        row.setProperty("number", number);
    row.setIsDeleted(false);
}

bool insertRow(DbSession &session, BaseDBModel &row)
{
    qlonglong id = 0;
    if (!session.insert(row, &id))
        return false;
    row.setId(id);
    return true;
}

} // namespace

LogGlobal &LogGlobal::instance()
{
    static LogGlobal global;
    return global;
}

LogGlobal::LogGlobal(QObject *parent)
    : QObject(parent),
      m_clock(std::make_unique<SystemLogClock>()),
      m_team(std::make_unique<LogTeam>()),
      m_begin(std::make_unique<LogBegin>()),
      m_beginEntry(std::make_unique<LogItem>())
{
}

LogGlobal::~LogGlobal() = default;

void LogGlobal::setDatabase(const QSqlDatabase &db)
{
    m_db = db;
}

void LogGlobal::setClock(std::unique_ptr<ILogClock> clock)
{
    m_clock = std::move(clock);
}

qint64 LogGlobal::elapsedMSecs() const
{
    if (!m_clockValid)
        return 0;
    return m_clock->monotonicMSecs() - m_clockStart;
}

qint64 LogGlobal::identity()
{
    return m_identity;
}

qint64 LogGlobal::clockMSecs()
{
    return m_startMSecs + elapsedMSecs();
}

QDateTime LogGlobal::startTime() const
{
    return QDateTime::fromMSecsSinceEpoch(m_startMSecs);
}

qint64 LogGlobal::batch()
{
    return m_batch;
}

int LogGlobal::seatFileRevision()
{
    return m_changeCounter;
}

int LogGlobal::rowCount()
{
    QMutexLocker lock(&m_chartMutex);
    return m_team->rowCount();
}

int LogGlobal::columnCount()
{
    QMutexLocker lock(&m_chartMutex);
    return m_team->columnCount();
}

QByteArray LogGlobal::seatFileData()
{
    SeatComData chart;
    {
        QMutexLocker lock(&m_chartMutex);
        chart.rowCount = static_cast<quint32>(m_team->rowCount());
        chart.columnCount = static_cast<quint32>(m_team->columnCount());
        chart.teamName.setText(m_team->teamName());
        chart.userName.setText(m_team->userName());
        for (const auto &entry : m_members) {
            const LogMember &member = *entry.second;
            chart.seats.append(SeatData(static_cast<quint32>(member.row()), static_cast<quint32>(member.column()),
                                        member.name()));
        }
    }
    return chart.toByteArray();
}

void LogGlobal::resetSession(int rowCount, int columnCount, int memberCount)
{
    QMutexLocker lock(&m_chartMutex);
    // Fresh rows, so that nothing of the previous session (its announcement, its names) carries over.
    m_team = std::make_unique<LogTeam>();
    m_team->setRowCount(rowCount);
    m_team->setColumnCount(columnCount);
    m_team->setMemberCount(memberCount);
    m_begin = std::make_unique<LogBegin>();
    m_beginEntry = std::make_unique<LogItem>();
    m_changedTeamName.clear();
    m_changedUserName.clear();
    m_startMSecs = 0;
    m_pendingMembers.clear();
    m_members.clear();
}

int LogGlobal::setMember(const SeatPosition &position, const QString &name)
{
    {
        QMutexLocker lock(&m_chartMutex);
        std::unique_ptr<LogMember> &member = m_members[position];
        if (!member) {
            member = std::make_unique<LogMember>();
            member->setRow(position.row);
            member->setColumn(position.column);
        }
        member->setName(name);
        m_pendingMembers.insert(position, member.get());
    }
    return ++m_changeCounter;
}

int LogGlobal::setTeamName(const QString &name)
{
    {
        QMutexLocker lock(&m_chartMutex);
        m_team->setTeamName(name);
    }
    m_changedTeamName = QStringLiteral("teamName");
    return ++m_changeCounter;
}

int LogGlobal::setUserName(const QString &name)
{
    {
        QMutexLocker lock(&m_chartMutex);
        m_team->setUserName(name);
    }
    m_changedUserName = QStringLiteral("userName");
    return ++m_changeCounter;
}

void LogGlobal::loadTeam(const SessionTeam &team)
{
    resetSession(team.rowCount, team.columnCount, team.seats.size());
    for (const SessionSeat &seat : team.seats) {
        SeatPosition position;
        position.row = static_cast<quint8>(seat.row);
        position.column = static_cast<quint8>(seat.column);
        setMember(position, seat.name);
    }
    setTeamName(team.name);
    setUserName(team.userName);
}

bool LogGlobal::transact(const char *tag, const Body &body)
{
    if (!m_db.open()) {
        qWarning() << "log open failed" << tag << m_db.lastError().text();
        return false;
    }
    bool ok = m_db.transaction();
    if (ok) {
        DbSession session(m_db);
        session.setOpenClose(false);
        ok = body(session) && m_db.commit();
        if (!ok) {
            qWarning() << "log write rolled back" << tag << m_db.lastError().text();
            m_db.rollback();
        }
    } else {
        qWarning() << "log transaction failed" << tag << m_db.lastError().text();
    }
    m_db.close();
    return ok;
}

bool LogGlobal::insertEntry(DbSession &session, int logType, qint64 logTime, LogItem &entry)
{
    entry.setBatch(m_batch);
    entry.setNumber(m_number);
    entry.setIdentity(m_identity);
    entry.setCooperation(m_cooperation);
    entry.setLogTime(logTime);
    entry.setEditTime(0);
    entry.setLogType(logType);
    entry.setIsDeleted(false);
    return insertRow(session, entry);
}

bool LogGlobal::insertBeginRows(DbSession &session)
{
    const int number = m_number;
    m_number = m_begin->number();
    const bool entryOk = insertEntry(session, Begin, m_startMSecs, *m_beginEntry);
    m_number = number;
    if (!entryOk || !insertRow(session, *m_begin))
        return false;
    QMutexLocker lock(&m_chartMutex);
    m_team->setIdentity(m_identity);
    m_team->setBatch(m_batch);
    m_team->setIsDeleted(false);
    if (!insertRow(session, *m_team))
        return false;
    for (LogMember *member : qAsConst(m_pendingMembers)) {
        setKeys(*member, m_identity, m_batch, 0);
        if (!insertRow(session, *member))
            return false;
    }
    return true;
}

void LogGlobal::forgetBeginRows()
{
    m_beginEntry->setId(0);
    m_begin->setId(0);
    QMutexLocker lock(&m_chartMutex);
    m_team->setId(0);
    for (LogMember *member : qAsConst(m_pendingMembers))
        member->setId(0);
}

void LogGlobal::keepBeginRows()
{
    m_pendingMembers.clear();
    m_changedTeamName.clear();
    m_changedUserName.clear();
}

bool LogGlobal::writeBegin()
{
    const bool ok = transact("begin", [this](DbSession &session) { return insertBeginRows(session); });
    if (ok)
        keepBeginRows();
    else
        forgetBeginRows();
    return ok;
}

bool LogGlobal::announcementRecorded(const QString &key)
{
    LogItem probe;
    DbSession session(m_db);
    return session.selectOne(probe,
                             QStringLiteral(" and identity = :identity and isDeleted = :isDeleted and fileName = :fileName"
                                            " and fileExist = :fileExist and cooperation = :cooperation"
                                            " and logType = :logType"),
                             {{QStringLiteral(":identity"), m_identity.load()},
                              {QStringLiteral(":isDeleted"), false},
                              {QStringLiteral(":fileName"), key},
                              {QStringLiteral(":fileExist"), true},
                              {QStringLiteral(":cooperation"), true},
                              {QStringLiteral(":logType"), static_cast<int>(Begin)}});
}

bool LogGlobal::setAnnouncement(const QString &key)
{
    const QString checkedKey = ContentKey::checked(key, "log announcement");
    const qint64 t = m_startMSecs > 0 ? clockMSecs() : 0;
    m_beginEntry->setFileName(checkedKey);
    m_beginEntry->setFileExist(!checkedKey.isEmpty());
    m_beginEntry->setEditTime(t);
    if (m_beginEntry->id() > 0) {
        DbSession session(m_db);
        const bool ok = session.update(*m_beginEntry, {QStringLiteral("fileExist"), QStringLiteral("fileName"),
                                                       QStringLiteral("editTime")});
        if (!ok)
            qWarning() << "log announcement update failed";
        return ok;
    }
    if (t > 0 && m_cooperation && !checkedKey.isEmpty() && !announcementRecorded(checkedKey))
        return writeBegin();
    return true;
}

qint64 LogGlobal::nextBatch()
{
    LogItem last;
    DbSession session(m_db);
    if (session.selectOne(last, QStringLiteral("  order by [batch] desc,[number] desc LIMIT 1"), DbBinds()))
        return last.batch() + 1;
    return 1;
}

qint64 LogGlobal::uniqueIdentity(QDateTime start)
{
    if (!m_db.open()) {
        qWarning() << "log open failed" << m_db.lastError().text();
        return identityOf(start);
    }
    qint64 candidate = identityOf(start);
    {
        DbSession session(m_db);
        session.setOpenClose(false);
        const QString table = LogItem().tableName();
        while (session.count(table, QStringLiteral(" and identity = :identity"),
                             {{QStringLiteral(":identity"), candidate}}) > 0) {
            start = start.addMSecs(1);
            candidate = identityOf(start);
        }
    }
    m_db.close();
    m_startMSecs = start.toMSecsSinceEpoch();
    return candidate;
}

void LogGlobal::beginSession(qint64 identity, int row, int column)
{
    QDateTime start;
    if (identity != 0) {
        start = QDateTime::fromString(QString::number(identity), identityFormat);
        if (!start.isValid())
            qWarning() << "log identity is not a time";
    } else {
        start = QDateTime::fromMSecsSinceEpoch(m_clock->wallMSecs());
    }
    m_number = 1;
    m_cooperation = row != 0 || column != 0;
    m_begin->setRow(row);
    m_begin->setColumn(column);
    m_batch = nextBatch();
    m_startMSecs = start.isValid() ? start.toMSecsSinceEpoch() : 0;
    if (m_cooperation)
        m_identity = identity;
    else
        m_identity = uniqueIdentity(start);
    m_clockStart = m_clock->monotonicMSecs();
    m_clockValid = true;
    m_begin->setIdentity(m_identity);
    m_begin->setNumber(1);
    m_begin->setBatch(m_batch);
}

bool LogGlobal::insertDetails(DbSession &session, const LogItem &entry, const QList<BaseDBModel *> &rows)
{
    for (BaseDBModel *row : rows) {
        setKeys(*row, entry.identity(), entry.batch(), entry.number());
        if (!insertRow(session, *row))
            return false;
    }
    return true;
}

std::unique_ptr<LogItem> LogGlobal::createLogItem(int logType, const QString &fileName, int number,
                                                  const QList<BaseDBModel *> &details)
{
    const bool beginWritten = m_beginEntry->id() > 0;
    const int previousNumber = m_number;
    auto entry = std::make_unique<LogItem>();
    entry->setFileExist(!fileName.isEmpty());
    entry->setFileName(fileName);
    const bool ok = transact("entry", [&](DbSession &session) {
        if (!beginWritten && !insertBeginRows(session))
            return false;
        m_number = number != 0 ? number : m_number + 1;
        return insertEntry(session, logType, clockMSecs(), *entry) && insertDetails(session, *entry, details);
    });
    if (!ok) {
        m_number = previousNumber;
        if (!beginWritten)
            forgetBeginRows();
        for (BaseDBModel *row : details)
            row->setId(0);
        return nullptr;
    }
    if (!beginWritten)
        keepBeginRows();
    return entry;
}

bool LogGlobal::writeDetails(const LogItem &entry, const QList<BaseDBModel *> &inserts,
                             const QList<BaseDBModel *> &updates)
{
    if (entry.id() <= 0) {
        qWarning() << "log details without entry";
        return false;
    }
    const bool ok = transact("details", [&](DbSession &session) {
        if (!insertDetails(session, entry, inserts))
            return false;
        for (BaseDBModel *row : updates) {
            if (row->id() <= 0 || !session.update(*row))
                return false;
        }
        return true;
    });
    if (!ok) {
        for (BaseDBModel *row : inserts)
            row->setId(0);
    }
    return ok;
}

bool LogGlobal::endSession(int collectedCount)
{
    bool ok = true;
    const bool beginWritten = m_beginEntry->id() > 0;
    if (m_number > 1 || collectedCount > 0 || beginWritten) {
        const int previousNumber = m_number;
        ok = transact("end", [&](DbSession &session) {
            if (!beginWritten && !insertBeginRows(session))
                return false;
            ++m_number;
            const qint64 t = clockMSecs();
            LogItem endEntry;
            if (!insertEntry(session, End, t, endEntry))
                return false;
            LogEnd end;
            end.setCollectedCount(collectedCount);
            end.setDuration(t - m_startMSecs);
            return insertDetails(session, endEntry, {&end});
        });
        if (ok) {
            if (!beginWritten)
                keepBeginRows();
            emit created();
        } else {
            m_number = previousNumber;
            if (!beginWritten)
                forgetBeginRows();
        }
    }
    m_changeCounter = 0;
    return ok;
}

bool LogGlobal::saveTeamChanges()
{
    if (m_begin->id() <= 0)
        return true;
    QList<LogMember *> inserted;
    const bool ok = transact("team", [&](DbSession &session) {
        QMutexLocker lock(&m_chartMutex);
        for (LogMember *member : qAsConst(m_pendingMembers)) {
            if (member->id() > 0) {
                if (!session.update(*member, {QStringLiteral("name")}))
                    return false;
                continue;
            }
            // A seat that first appeared after the Begin rows were written gets its row now.
            setKeys(*member, m_identity, m_batch, 0);
            if (!insertRow(session, *member))
                return false;
            inserted.append(member);
        }
        QStringList columns;
        if (!m_changedTeamName.isEmpty())
            columns << m_changedTeamName;
        if (!m_changedUserName.isEmpty())
            columns << m_changedUserName;
        return columns.isEmpty() || session.update(*m_team, columns);
    });
    if (!ok) {
        for (LogMember *member : inserted)
            member->setId(0);
        return false;
    }
    keepBeginRows();
    return true;
}
