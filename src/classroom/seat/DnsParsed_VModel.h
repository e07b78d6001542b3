#pragma once

#include "net/wire/SeatPosition.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <limits>

// One central heard on the network, as the seat's host list shows it.
class DnsParsed_VModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString deviceName READ deviceName WRITE setDeviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(ushort ftpPort READ ftpPort WRITE setFtpPort NOTIFY ftpPortChanged)
    Q_PROPERTY(ushort seatPort READ seatPort WRITE setSeatPort NOTIFY seatPortChanged)
    Q_PROPERTY(uchar rowCount READ rowCount WRITE setRowCount NOTIFY rowCountChanged)
    Q_PROPERTY(uchar columnCount READ columnCount WRITE setColumnCount NOTIFY columnCountChanged)
    Q_PROPERTY(bool requirePassword READ requirePassword WRITE setRequirePassword NOTIFY requirePasswordChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool isOverTime READ isOverTime WRITE setIsOverTime NOTIFY isOverTimeChanged)
    Q_PROPERTY(qlonglong lastTickTime READ lastTickTime WRITE setLastTickTime NOTIFY lastTickTimeChanged)
    Q_PROPERTY(qlonglong lastActiveTime READ lastActiveTime WRITE setLastActiveTime NOTIFY lastActiveTimeChanged)
    Q_PROPERTY(QString serverIp READ serverIp WRITE setServerIp NOTIFY serverIpChanged)
    Q_PROPERTY(QString seatFileName READ seatFileName WRITE setSeatFileName NOTIFY seatFileNameChanged)
    Q_PROPERTY(QString versionStr READ versionStr WRITE setVersionStr NOTIFY versionStrChanged)
    Q_PROPERTY(QString uuid READ uuid WRITE setUuid NOTIFY uuidChanged)
public:
    // The list roles; each key names the property it reads.
    enum class DnsParsedType {
        deviceName = 1,
        ftpPort,
        seatPort,
        rowCount,
        columnCount,
        requirePassword,
        isActive,
        isOverTime,
        lastTickTime,
        lastActiveTime,
        serverIp,
        seatFileName,
        versionStr,
        uuid,
    };
    Q_ENUM(DnsParsedType)

    static constexpr qlonglong ActiveForever = std::numeric_limits<qlonglong>::max();
    static constexpr int SeatBitmapSize = 13;

    explicit DnsParsed_VModel(QObject *parent = nullptr) : QObject(parent) {}

    QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString &v) { m_deviceName = v; emit deviceNameChanged(); }
    ushort ftpPort() const { return m_ftpPort; }
    void setFtpPort(ushort v) { m_ftpPort = v; emit ftpPortChanged(); }
    ushort seatPort() const { return m_seatPort; }
    void setSeatPort(ushort v) { m_seatPort = v; emit seatPortChanged(); }
    uchar rowCount() const { return m_rowCount; }
    void setRowCount(uchar v) { m_rowCount = v; emit rowCountChanged(); }
    uchar columnCount() const { return m_columnCount; }
    void setColumnCount(uchar v) { m_columnCount = v; emit columnCountChanged(); }
    bool requirePassword() const { return m_requirePassword; }
    void setRequirePassword(bool v) { m_requirePassword = v; emit requirePasswordChanged(); }
    bool isActive() const { return m_isActive; }
    void setIsActive(bool v) { m_isActive = v; emit isActiveChanged(); }
    bool isOverTime() const { return m_isOverTime; }
    void setIsOverTime(bool v) { m_isOverTime = v; emit isOverTimeChanged(); }
    qlonglong lastTickTime() const { return m_lastTickTime; }
    void setLastTickTime(qlonglong v) { m_lastTickTime = v; emit lastTickTimeChanged(); }
    qlonglong lastActiveTime() const { return m_lastActiveTime; }
    void setLastActiveTime(qlonglong v) { m_lastActiveTime = v; emit lastActiveTimeChanged(); }
    QString serverIp() const { return m_serverIp; }
    void setServerIp(const QString &v) { m_serverIp = v; emit serverIpChanged(); }
    QString seatFileName() const { return m_seatFileName; }
    void setSeatFileName(const QString &v) { m_seatFileName = v; emit seatFileNameChanged(); }
    QString versionStr() const { return m_versionStr; }
    void setVersionStr(const QString &v) { m_versionStr = v; emit versionStrChanged(); }
    QString uuid() const { return m_uuid; }
    void setUuid(const QString &v) { m_uuid = v; emit uuidChanged(); }

    // The entry's identity in the host list: one per central identity and address.
    QString entryKey() const { return m_uuid + QLatin1Char('|') + m_serverIp; }

    std::array<quint16, 4> versions{};
    QByteArray keyBytes() const { return m_keyBytes; }
    // 48 bytes (MD5 then SHA-256); seatFileName follows them.
    void setKeyBytes(const QByteArray &bytes)
    {
        m_keyBytes = bytes.left(48).leftJustified(48, '\0');
        setSeatFileName(QString::fromLatin1(m_keyBytes.toHex()));
    }
    QByteArray seatBitmap() const { return m_seatBitmap; }
    void setSeatBitmap(const QByteArray &bitmap) { m_seatBitmap = bitmap.left(SeatBitmapSize).leftJustified(SeatBitmapSize, '\0'); }
    QList<SeatPosition> occupiedSeats() const { return m_occupied; }
    void setOccupiedSeats(const QList<SeatPosition> &seats) { m_occupied = seats; }
    int index = 0;

signals:
    void deviceNameChanged();
    void ftpPortChanged();
    void seatPortChanged();
    void rowCountChanged();
    void columnCountChanged();
    void requirePasswordChanged();
    void isActiveChanged();
    void isOverTimeChanged();
    void lastTickTimeChanged();
    void lastActiveTimeChanged();
    void serverIpChanged();
    void seatFileNameChanged();
    void versionStrChanged();
    void uuidChanged();

private:
    QString m_deviceName;
    ushort m_ftpPort = 0;
    ushort m_seatPort = 0;
    uchar m_rowCount = 0;
    uchar m_columnCount = 0;
    bool m_requirePassword = false;
    bool m_isActive = false;
    bool m_isOverTime = false;
    qlonglong m_lastTickTime = 0;
    qlonglong m_lastActiveTime = 0;
    QString m_serverIp;
    QString m_seatFileName;
    QString m_versionStr;
    QString m_uuid;
    QByteArray m_keyBytes = QByteArray(48, '\0');
    QByteArray m_seatBitmap = QByteArray(SeatBitmapSize, '\0');
    QList<SeatPosition> m_occupied;
};
