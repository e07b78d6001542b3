#pragma once

#include "classroom/central/roster/CentralTeamDBModel.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class BasicCommand;
class CentralSeatDBModel;
class CentralSeat_VModel;
class LogGlobal;
class SeatHostWorker;

// The roster of the running central session: the loaded team, its seat tiles (owned while the
// session runs), the seat-login password, the user name the seats show and six class-wide
// switches kept in the settings group "Central". It fans the control-link commands out to every
// seat or to one seat.
class MemberPart : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CentralTeamDBModel *team READ team NOTIFY teamChanged)
    Q_PROPERTY(QVariantList seats READ seats NOTIFY seatsChanged)
    Q_PROPERTY(int seatCount READ seatCount NOTIFY seatCountChanged)
    Q_PROPERTY(QString password READ password NOTIFY passwordChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)
    Q_PROPERTY(bool showScreen READ showScreen NOTIFY showScreenChanged)
    Q_PROPERTY(bool showPassword READ showPassword NOTIFY showPasswordChanged)
    Q_PROPERTY(bool blackScreen READ blackScreen NOTIFY blackScreenChanged)
    Q_PROPERTY(bool allowExit READ allowExit NOTIFY allowExitChanged)
    Q_PROPERTY(bool allowUpload READ allowUpload NOTIFY allowUploadChanged)
    Q_PROPERTY(bool tile READ tile NOTIFY tileChanged)
public:
    static int qmlTypeId;

    // Where switching uploads on or off hands the session identity (0 when off) to the file host.
    using UploadBatchSink = std::function<void(qint64)>;

    explicit MemberPart(SeatHostWorker *seatHost, QObject *parent = nullptr);
    ~MemberPart() override;

    // The session writer the roster records members and names in (the process's by default).
    void setLog(LogGlobal *log) { m_log = log; }
    LogGlobal *log() const { return m_log; }
    // The database the seats' last logins are written to (the storage's by default).
    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    void setUploadBatchSink(UploadBatchSink sink) { m_uploadBatch = std::move(sink); }

    CentralTeamDBModel *team() { return &m_team; }
    QVariantList seats() const;
    int seatCount() const { return m_seats.size(); }

    QString password();
    QString userName();
    bool showScreen();
    bool showPassword();
    bool blackScreen();
    bool allowExit();
    bool allowUpload();
    bool tile();
    void loadSettings();

    Q_INVOKABLE void cancelHandsup(CentralSeat_VModel *seat);
    Q_INVOKABLE void ignoreNameEdit(CentralSeat_VModel *seat);
    Q_INVOKABLE int logout(CentralSeat_VModel *seat);
    Q_INVOKABLE void configPassword(const QString &password);
    Q_INVOKABLE void configUserName(const QString &userName);
    Q_INVOKABLE void configShowPassword(bool flag);
    Q_INVOKABLE void configShowScreen(bool flag);
    Q_INVOKABLE void configBlackScreen(bool flag);
    Q_INVOKABLE void configAllowExit(bool flag);
    Q_INVOKABLE void configAllowUpload(bool flag);
    Q_INVOKABLE void configTile(bool flag);

    // Takes the tiles as the roster of a starting session and tells every seat every seat's name.
    void setSeats(const QList<CentralSeat_VModel *> &seats);
    QList<CentralSeat_VModel *> seatList() const { return m_seats; }
    CentralSeat_VModel *seatAt(int row, int column) const;
    void clearSeats();
    // Lets the tiles go without freeing them: the caller owns them from now on.
    std::vector<std::unique_ptr<CentralSeat_VModel>> takeSeats();
    void saveLastSeen();
    // An edited team that the running session shows: names go to the seats, bindings take effect
    // at the next login.
    void applyTeam(const QString &teamName, const QList<CentralSeatDBModel *> &seats);

    void sendSeatName(quint16 seatKey, const QString &name, bool flag);
    void sendTeamName(const QString &name, bool flag);
    void sendUserName(const QString &name, bool flag);
    void sendAnnouncement(const QString &key);
    void sendBlackScreen(bool flag);
    void sendAllowExit(bool flag);
    void sendFilePort(quint16 port);
    void sendMulticastGroup(const QString &group);
    void sendAllowUpload(bool flag);
    void sendCameraQuery();
    bool sendShutdown(CentralSeat_VModel *seat);
    bool sendReboot(CentralSeat_VModel *seat);
    bool sendPowerCancel(CentralSeat_VModel *seat);
    // A header-only reply or order to one seat's direct queue; deleted and false when the seat
    // is away.
    bool postDirect(CentralSeat_VModel *seat, quint32 code, quint32 number);

signals:
    void teamChanged();
    void seatsChanged();
    void seatCountChanged();
    void passwordChanged();
    void passwordMaskedChanged();
    void userNameChanged();
    void showScreenChanged();
    void showPasswordChanged();
    void blackScreenChanged();
    void allowExitChanged();
    void allowUploadChanged();
    void tileChanged();
    void editTeamIdChanged();

private:
    bool sessionRunning() const;
    qint64 hostClock() const;
    int revision() const;
    void sendIntToAll(quint32 code, int value);
    void sendTextToAll(quint32 code, const QString &text);
    void sendCoopName(quint16 seatKey, const QString &name, bool flag, bool toCoopQueue);
    // Stores the switch, tells the views and writes the settings file; false when unchanged.
    bool changeSwitch(bool &field, bool flag, void (MemberPart::*changed)());
    void deleteSeats();

    SeatHostWorker *m_seatHost;
    LogGlobal *m_log;
    UploadBatchSink m_uploadBatch;
    QMap<quint16, CentralSeat_VModel *> m_index;
    QList<CentralSeat_VModel *> m_seats;
    CentralTeamDBModel m_team;
    QString m_password;
    QString m_userName;
    bool m_showScreen = true;
    bool m_showPassword = true;
    bool m_blackScreen = false;
    bool m_allowExit = true;
    bool m_allowUpload = false;
    bool m_tile = false;
    bool m_loaded = false;
    QSqlDatabase m_db;
};
