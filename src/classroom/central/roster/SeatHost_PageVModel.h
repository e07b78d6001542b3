#pragma once

#include "classroom/central/session/CentralParts.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class CentralSeat_VModel;
class HistoryDBModel;

// The seat-map page: loads a team into seat tiles and starts the class session for it, keeps the
// tick marks of the map, sends power orders and logouts to the ticked seats (all seats when none
// is ticked) or to one seat, and keeps the two short lists of the passwords and user names the
// teacher has used (History types 2 and 3; passwords stored encrypted).
class SeatHost_PageVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool allChildrenChecked READ allChildrenChecked NOTIFY allChildrenCheckedChanged)
    Q_PROPERTY(bool anyChildChecked READ anyChildChecked NOTIFY anyChildCheckedChanged)
    Q_PROPERTY(QVariantList passwords READ passwords NOTIFY passwordsChanged)
    Q_PROPERTY(QVariantList users READ users NOTIFY usersChanged)
public:
    static constexpr int HistoryPasswordType = 2;
    static constexpr int HistoryUserType = 3;
    static constexpr int HistoryAnnouncementType = 1;
    // Notice types of the page's notice window.
    static constexpr int NoticeWarning = 2;

    explicit SeatHost_PageVModel(QObject *parent = nullptr);
    ~SeatHost_PageVModel() override;

    // Outside QML (tests, drivers): the services and the database to use instead of the engine's
    // singletons and the storage's database.
    void setParts(const CentralParts &parts) { m_parts = parts; }
    void setDatabase(const QSqlDatabase &db) { m_db = db; }

    bool allChildrenChecked() const { return m_allChildrenChecked; }
    bool anyChildChecked() const { return m_anyChildChecked; }
    QVariantList passwords() const;
    QVariantList users() const;

    Q_INVOKABLE void componentLoad();
    Q_INVOKABLE void updateAllCheck();
    Q_INVOKABLE void updateAllCheckStatus();
    // Stops the running session and starts one for the team; true when the new session started.
    // Refused before anything stops when the team cannot be read, no network card is chosen or
    // the seat role holds this instance. Loading the team that runs already is a success.
    Q_INVOKABLE bool loadTeam(qlonglong teamId);
    Q_INVOKABLE void logout();
    Q_INVOKABLE void shutdown();
    Q_INVOKABLE void reboot();
    Q_INVOKABLE void powerCancel();
    Q_INVOKABLE void shutdown(CentralSeat_VModel *seat);
    Q_INVOKABLE void reboot(CentralSeat_VModel *seat);
    Q_INVOKABLE void powerCancel(CentralSeat_VModel *seat);
    Q_INVOKABLE void addPassword(const QString &text);
    Q_INVOKABLE void selectPassword(qlonglong id);
    Q_INVOKABLE void deletePassword(qlonglong id);
    Q_INVOKABLE void addUser(const QString &text);
    Q_INVOKABLE void selectUser(qlonglong id);
    Q_INVOKABLE void deleteUser(qlonglong id);

    const QList<HistoryDBModel *> &passwordRows() const { return m_passwords; }
    const QList<HistoryDBModel *> &userRows() const { return m_users; }

signals:
    void allChildrenCheckedChanged();
    void anyChildCheckedChanged();
    void passwordsChanged();
    void usersChanged();
    void notify(const QString &msg, int type);

private:
    // One of the two History lists with what differs between them.
    struct TextList
    {
        QList<HistoryDBModel *> &rows;
        int type;
        bool encrypted;
        void (SeatHost_PageVModel::*changed)();
        void (SeatHost_PageVModel::*apply)(const QString &text);
    };
    TextList passwordList();
    TextList userList();
    void loadList(const TextList &list);
    void addText(const TextList &list, const QString &text);
    void selectText(const TextList &list, qlonglong id);
    void deleteText(const TextList &list, qlonglong id);
    void moveFirst(const TextList &list, HistoryDBModel *row);
    void configPassword(const QString &text);
    void configUserName(const QString &text);

    QList<CentralSeat_VModel *> targetedSeats() const;
    void sendPower(CentralSeat_VModel *seat, quint32 code, int state);
    void setAllChecked(bool value);
    void setAnyChecked(bool value);
    QSqlDatabase database() const;
    void emptyScreenFolder() const;
    QString missingNetCardText() const;

    bool m_allChildrenChecked = false;
    bool m_anyChildChecked = false;
    QList<HistoryDBModel *> m_passwords;
    QList<HistoryDBModel *> m_users;
    CentralParts m_parts;
    QSqlDatabase m_db;
};
