#pragma once

#include "net/discovery/IDnsHostData.h"
#include "net/link/ISeatClocker.h"
#include "net/wire/SeatPosition.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

class BaseDBModel;
class DbSession;
class ILogClock;
class LogBegin;
class LogItem;
class LogMember;
class LogTeam;
struct SessionTeam;

// The one writer of the session frame (Begin, team, members, End) and of every history entry, and
// the session's host clock. The central uses it for its class session, a seat for the session of
// the central it is logged in to. Every write of several rows runs in one transaction: when any
// statement fails the whole write is rolled back, the state stays as before, and the caller is told.
class LogGlobal : public QObject, public ISeatClocker, public IDnsHostData
{
    Q_OBJECT
public:
    enum LogTypes {
        Begin = 1,
        SignIn = 2,
        SignInActivty = 3,
        Responder = 4,
        ResponderActivty = 5,
        Vote = 6,
        VoteActivty = 7,
        TrueOrFalse = 8,
        TrueOrFalseActivty = 9,
        End = 10
    };
    Q_ENUM(LogTypes)

    static LogGlobal &instance();

    explicit LogGlobal(QObject *parent = nullptr);
    ~LogGlobal() override;

    void setDatabase(const QSqlDatabase &db);
    void setClock(std::unique_ptr<ILogClock> clock);

    void resetSession(int rowCount, int columnCount, int memberCount);
    int setMember(const SeatPosition &position, const QString &name);
    int setTeamName(const QString &name);
    int setUserName(const QString &name);
    // resetSession, setMember for every seat, setTeamName and setUserName from one team.
    void loadTeam(const SessionTeam &team);
    // False when the key could not be stored on the written Begin entry.
    bool setAnnouncement(const QString &key);
    void beginSession(qint64 identity, int row, int column);
    // Writes an entry, and with it the detail rows given (they get the entry's identity, batch and
    // number), in one transaction. Null when nothing was written.
    std::unique_ptr<LogItem> createLogItem(int logType, const QString &fileName, int number,
                                           const QList<BaseDBModel *> &details = QList<BaseDBModel *>());
    // Inserts detail rows of a written entry and updates rows by id, all in one transaction.
    bool writeDetails(const LogItem &entry, const QList<BaseDBModel *> &inserts,
                      const QList<BaseDBModel *> &updates = QList<BaseDBModel *>());
    // False when the End rows could not be written; the change counter is reset either way.
    bool endSession(int collectedCount);
    // False when the pending changes could not be stored; they then stay pending.
    bool saveTeamChanges();

    qint64 identity() override;
    qint64 clockMSecs() override;
    qint64 batch() override;
    int seatFileRevision() override;
    QByteArray seatFileData() override;
    int rowCount() override;
    int columnCount() override;

    int number() const { return m_number; }
    bool cooperation() const { return m_cooperation; }
    QDateTime startTime() const;

signals:
    void created();

private:
    using Body = std::function<bool(DbSession &)>;
    bool transact(const char *tag, const Body &body);
    bool insertBeginRows(DbSession &session);
    bool insertEntry(DbSession &session, int logType, qint64 logTime, LogItem &entry);
    bool insertDetails(DbSession &session, const LogItem &entry, const QList<BaseDBModel *> &rows);
    void forgetBeginRows();
    void keepBeginRows();
    bool writeBegin();
    qint64 nextBatch();
    qint64 uniqueIdentity(QDateTime start);
    bool announcementRecorded(const QString &key);
    qint64 elapsedMSecs() const;

    QSqlDatabase m_db;
    std::unique_ptr<ILogClock> m_clock;
    bool m_cooperation = false;
    int m_number = 0;
    std::atomic<qint64> m_batch{0};
    std::atomic<qint64> m_identity{0};
    std::atomic<qint64> m_startMSecs{0};
    std::atomic<qint64> m_clockStart{0};
    std::atomic_bool m_clockValid{false};
    std::atomic_int m_changeCounter{0};
    QString m_changedTeamName;
    QString m_changedUserName;
    // Guards the team row and the member maps, which the announcer reads from its own thread.
    mutable QMutex m_chartMutex;
    std::unique_ptr<LogTeam> m_team;
    std::unique_ptr<LogBegin> m_begin;
    std::unique_ptr<LogItem> m_beginEntry;
    std::map<SeatPosition, std::unique_ptr<LogMember>> m_members;
    // Members added or renamed and not written yet; they belong to m_members.
    QMap<SeatPosition, LogMember *> m_pendingMembers;
};
