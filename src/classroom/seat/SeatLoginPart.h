#pragma once

#include "net/wire/SeatPosition.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <array>
#include <memory>

class AnnouncementHelper;
class CoopSeat_VModel;
class DnsParsed_VModel;
class FtpDownloadWorker;
class HistoryDBModel;
class HistoryHelper;
class ISeatLoginPage;
class LogGlobal;

// Where this PC sits in which class: the login inputs remembered between runs, the login's
// progress, the chosen central's seat chart and the class announcement on the seat.
class SeatLoginPart : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showSeat READ showSeat WRITE setShowSeat NOTIFY showSeatChanged)
    Q_PROPERTY(QVariantList seats READ seats NOTIFY seatsChanged)
    Q_PROPERTY(int loginCount READ loginCount WRITE setLoginCount NOTIFY loginCountChanged)
    Q_PROPERTY(int loginStatus READ loginStatus WRITE setLoginStatus NOTIFY loginStatusChanged)
    Q_PROPERTY(bool loginConfirmed READ loginConfirmed WRITE setLoginConfirmed NOTIFY loginConfirmedChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(int column READ column WRITE setColumn NOTIFY columnChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool anySeat READ anySeat WRITE setAnySeat NOTIFY anySeatChanged)
    Q_PROPERTY(QString seatKey READ seatKey NOTIFY seatKeyChanged)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString teamName READ teamName NOTIFY teamNameChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged)
    Q_PROPERTY(int columnCount READ columnCount NOTIFY columnCountChanged)
    Q_PROPERTY(QString announcementKey READ announcementKey NOTIFY announcementKeyChanged)
    Q_PROPERTY(bool announcementLatest READ announcementLatest NOTIFY announcementLatestChanged)
public:
    static constexpr int ChartBitmapSize = 13;
    static constexpr int MaxGridSide = 10;
    static constexpr int RememberedCharts = 10;
    static constexpr int DownloadRetryMs = 60000;
    static constexpr int HistorySeatKeyType = 4;

    // The folder "FtpClient" of the data catalog, the database and the session writer are taken
    // from the process's storage unless set before first use.
    explicit SeatLoginPart(QObject *parent = nullptr);
    ~SeatLoginPart() override;

    void setStorage(const QString &ftpClientDir, const QSqlDatabase &db, LogGlobal *log);

    bool showSeat() const { return m_showSeat; }
    void setShowSeat(bool v);
    QVariantList seats() const;
    int loginCount() const { return m_loginCount; }
    void setLoginCount(int v);
    int loginStatus() const { return m_loginStatus; }
    void setLoginStatus(int v);
    bool loginConfirmed() const { return m_loginConfirmed; }
    void setLoginConfirmed(bool v);
    int row() const { return m_row; }
    void setRow(int v);
    int column() const { return m_column; }
    void setColumn(int v);
    QString password() const { return m_password; }
    void setPassword(const QString &v);
    bool anySeat() const { return m_anySeat; }
    void setAnySeat(bool v);
    QString seatKey() const { return m_seatKey; }
    QString name() const { return m_name; }
    QString teamName() const { return m_teamName; }
    QString userName() const { return m_userName; }
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    QString announcementKey() const { return m_announcementKey; }
    bool announcementLatest() const { return m_announcementLatest; }

    void setLoginPage(ISeatLoginPage *page) { m_page = page; }
    void loadLoginInfo();
    void loadSeatKey();
    void loadAnnouncementInfo();
    void saveLoginInfo();
    void saveSeatKey();
    void loadSeatFile(const QString &key);
    void setGrid(int rows, int columns);
    void refreshOccupancy(const DnsParsed_VModel &host);
    void setAnnouncementKey(const QString &key);
    bool onSeatName(const SeatPosition &position, const QString &name, bool flag);
    void setFileHost(const QString &address, quint16 port);
    void clearFileHost();
    quint16 ftpPort() const { return m_filePort; }
    // The central's address for the file link, learned with the port.
    QString fileAddress() const { return m_fileAddress; }
    int seatCount() const { return m_seats.size(); }

    // The 13-byte bitmap of the loaded chart's seats.
    QByteArray chartBitmap() const;
    bool isDownloading() const { return m_download != nullptr; }
    bool isRetryPending() const { return m_retryTimer.isActive(); }
    QString waitingAnnouncementKey() const { return m_waitingKey; }

    Q_INVOKABLE void clearLoginInfo();
    Q_INVOKABLE void clearAnnouncement();
    Q_INVOKABLE void makeAnnouncementRead();

signals:
    void showSeatChanged();
    void seatsChanged();
    void loginCountChanged();
    void loginStatusChanged();
    void loginConfirmedChanged();
    void rowChanged();
    void columnChanged();
    void passwordChanged();
    void anySeatChanged();
    void seatKeyChanged();
    void nameChanged();
    void teamNameChanged();
    void userNameChanged();
    void rowCountChanged();
    void columnCountChanged();
    void announcementKeyChanged();
    void announcementLatestChanged();

public slots:
    void onDownloadFinished();
    void onDownloadTick();

private:
    QString ftpClientDir();
    LogGlobal &log();
    HistoryHelper &history();
    void clearChart();
    bool fitsGrid(int row, int column) const;
    int chartBit(int row, int column) const;
    void addSeat(int row, int column, const QString &name);
    void setSeatKeyValue(const QString &key);
    void writeChart();
    bool loadRememberedCharts();
    void removeChartFiles(const QString &key);
    void stopDownload();
    void applyAnnouncementKey(const QString &key);
    void releaseAnnouncementFile(const QString &key);
    bool localFileComplete(const QString &subFolder, const QString &key);

    bool m_showSeat = false;
    QList<CoopSeat_VModel *> m_seats;
    QMap<quint16, CoopSeat_VModel *> m_seatMap;
    std::array<uchar, ChartBitmapSize> m_bitmap{};
    int m_loginCount = 0;
    int m_loginStatus = 0;
    bool m_loginConfirmed = false;
    int m_row = 1;
    int m_column = 1;
    QString m_password;
    bool m_anySeat = false;
    QString m_seatKey;
    QString m_name;
    QString m_teamName;
    QString m_userName;
    int m_rowCount = 0;
    int m_columnCount = 0;
    QString m_announcementKey;
    bool m_announcementLatest = false;

    QString m_fileAddress;
    quint16 m_filePort = 0;
    QString m_waitingKey;
    FtpDownloadWorker *m_download = nullptr;
    QTimer m_retryTimer;

    bool m_chartsLoaded = false;
    QList<HistoryDBModel *> m_charts;
    ISeatLoginPage *m_page = nullptr;
    std::unique_ptr<AnnouncementHelper> m_announcements;
    bool m_announcementsBound = false;
    std::unique_ptr<HistoryHelper> m_history;
    QString m_ftpClientDir;
    QSqlDatabase m_db;
    bool m_dbSet = false;
    LogGlobal *m_log = nullptr;
};
